/*
 * Opens a media file through the caller's own file functions, lets libavformat find the best video
 * stream, and fills the caller's record with picture size, field order on request and an
 * intra-only flag. The flag is a sample taken from the first few video packets, not from the whole
 * file. Success means a video stream was found, even if its size was left out.
 */
#include "media/reader/codec/importprobe.h"

#include "media/reader/codec/demuxavinput.h"

#include <QDebug>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Media {

namespace {
// Pictures looked at to tell an intra-only stream.
constexpr int IntraProbePictures = 8;
// Packets read at most while looking for them.
constexpr int IntraProbePackets = 400;
constexpr int MaxDimension = 65536;
} // namespace

std::unique_ptr<ImportProbeRecord> ImportProbe::create(CodecCallbacks *)
{
    return std::make_unique<ImportProbeRecord>();
}

int ImportProbe::run(ImportProbeRecord &record)
{
    if (!record.useFunctions || !record.open || !record.read || !record.seek) {
        qWarning() << "ImportProbe: no file functions";
        return 1;
    }
    void *handle = record.open(record.context);
    if (!handle)
        return 1;
    int result = 1;
    {
        if (record.seek(record.context, handle, 0) != 0)
            qWarning() << "ImportProbe: failed to seek to the start";
        // The inner scope destroys the input before close() runs, as it works on the handle that
        // close() gives up.
        DemuxAvInput input(record.read, record.seek, record.context, handle, record.fileSize);
        if (input.open("ImportProbe", nullptr)) {
            AVFormatContext *format = input.context();
            const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (video >= 0) {
                const AVCodecParameters *parameters = format->streams[video]->codecpar;
                // A size outside 1 to 65536 is not copied, so the record keeps what it held, and
                // the probe goes on.
                if (parameters->width > 0 && parameters->width <= MaxDimension && parameters->height > 0
                    && parameters->height <= MaxDimension) {
                    record.width = parameters->width;
                    record.height = parameters->height;
                }
                // An unknown field order counts as not progressive, since only
                // AV_FIELD_PROGRESSIVE gives 1.
                if (record.probeFieldOrder)
                    record.progressive = parameters->field_order == AV_FIELD_PROGRESSIVE ? 1 : 0;
                int pictures = 0, keys = 0;
                AVPacket *packet = av_packet_alloc();
                for (int read = 0; packet && read < IntraProbePackets && pictures < IntraProbePictures; ++read) {
                    if (av_read_frame(format, packet) < 0)
                        break;
                    // Packets of other streams count against the 400 but not towards the 8
                    // pictures.
                    if (packet->stream_index == video) {
                        ++pictures;
                        if (packet->flags & AV_PKT_FLAG_KEY)
                            ++keys;
                    }
                    av_packet_unref(packet);
                }
                av_packet_free(&packet);
                // One picture proves nothing, so at least two are needed: 8 key pictures of 8 give
                // 1, 7 of 8 give 0, and 1 of 1 gives 0.
                record.intraOnly = pictures > 1 && keys == pictures ? 1 : 0;
                result = 0;
            }
        }
    }
    if (record.close)
        record.close(record.context, handle);
    return result;
}

} // namespace Media
