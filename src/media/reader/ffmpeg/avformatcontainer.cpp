/*
 * Opens a media file with a libavformat demuxer chosen by file type, wraps its video and audio
 * streams, and works out the encoding, aspect ratio and frame count. Two format contexts read the
 * same file: m_context delivers the packets in order, while m_probe, opened when first needed, is
 * moved about to count frames and find key frames. readPacket and seek hand packets to the wrapped
 * stream with the same index and free the rest. Frame positions, encoding and frame rate all come
 * from the first video stream. Opening and closing contexts happens under the global FFmpeg lock,
 * and the streams must be deleted before the context whose AVStreams they use.
 */
#include "media/reader/ffmpeg/avformatcontainer.h"

#include "media/reader/ffmpeg/avcodecdecoder.h"

#include "media/encodings.h"
#include "media/reader/ffmpeg/avformataudiostream.h"
#include "media/reader/ffmpeg/avformatprotocolhandler.h"
#include "media/reader/ffmpeg/avformatvideostream.h"
#include "media/reader/ffmpeg/ffmpeglock.h"
#include "media/reader/mpeg2pictureinfo.h"
#include "media/reader/readnotes.h"
#include "util/rational.h"
#include "media/picture.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace Media {

namespace {

// Narrower than AvCodecDecoder::packingOf: YUV444P, for one, has a packing there but is
// PackingInvalid here, and workOutEncoding then refuses the file.
PixelPacking packingOfFormat(int format)
{
    switch (format) {
    // Motion JPEG's formats are the same layouts; their full range is the
    // container's colour range.
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return PackingYuv420p;
    case AV_PIX_FMT_YUYV422: return PackingYuv422;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: return PackingYuv422p;
    case AV_PIX_FMT_YUV411P: return PackingYuv411p;
    case AV_PIX_FMT_UYVY422: return PackingUyvy422;
    case AV_PIX_FMT_BGRA: return PackingBgra;
    case AV_PIX_FMT_YUV422P10LE: return PackingYuv422p10;
    default: return PackingInvalid;
    }
}

// The YUVJ formats differ from their plain twins only in range, which packingOfFormat loses;
// colorRangeOf gets it back through this.
bool isFullRangeFormat(int format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P;
}

//! 2 limited, 1 full, 0 unknown: what the stream says, else what a JPEG
//! format means.
qint32 colorRangeOf(const AVCodecParameters *parameters)
{
    switch (parameters->color_range) {
    case AVCOL_RANGE_MPEG: return 2;
    case AVCOL_RANGE_JPEG: return 1;
    default: return isFullRangeFormat(parameters->format) ? 1 : 0;
    }
}

// Takes the encoding by value, so the shared definition it came from keeps its own geometry.
Encoding withGeometry(Encoding encoding, const FrameSize &size)
{
    encoding.setGeometry(FrameGeometry(size), false);
    return encoding;
}

} // namespace

AvFormatContainer::AvFormatContainer(const OpenSpec &spec)
    : Container(spec)
{
}

// close takes no lock itself, so the lock is taken here for all of it.
AvFormatContainer::~AvFormatContainer()
{
    QMutexLocker lock(ffmpeg_global_init_lock());
    close();
}

void AvFormatContainer::close()
{
    // The streams go first: they point to AVStreams that avformat_close_input frees.
    for (AvFormatVideoStream *stream : m_videoStreams)
        delete stream;
    for (AvFormatAudioStream *stream : m_audioStreams)
        delete stream;
    m_videoStreams.clear();
    m_audioStreams.clear();
    closeSecondReader(m_probe);
    if (m_context) {
        // With custom I/O, avformat_close_input leaves pb alone and sets m_context to null, so the
        // pointer is saved beforehand and freed afterwards.
        AVIOContext *io = m_context->pb;
        avformat_close_input(&m_context);
        AvFormatProtocolHandler::freeContext(io);
    }
}

// The demuxer follows from the file type alone, without letting FFmpeg guess from the content. An
// empty name means that the type is not handled here, and open then fails.
QString AvFormatContainer::demuxerFor(const Util::FileType &type)
{
    if (type == Util::FileType::avi())
        return QStringLiteral("avi");
    if (type == Util::FileType::dv())
        return QStringLiteral("dv");
    if (type == Util::FileType::wmv())
        return QStringLiteral("asf");
    if (type == Util::FileType::flv())
        return QStringLiteral("flv");
    if (type == Util::FileType::mxfOpSonyCustom())
        return QStringLiteral("mxf");
    return QString();
}

QString AvFormatContainer::errorString(int error)
{
    char text[64] = "no error";
    av_strerror(error, text, sizeof text);
    return QString::fromLatin1(text);
}

// Holds the global lock throughout, which covers the second reader that countFrames opens. After a
// failure the context and streams made so far stay until the destructor closes them.
bool AvFormatContainer::initialize()
{
    QMutexLocker lock(ffmpeg_global_init_lock());
    if (!open())
        return false;
    if (m_videoStreams.empty()) {
        qWarning() << "AvFormatContainer: no video streams found";
        return false;
    }
    m_videoStreams.front()->findOrigin();
    m_frameCount = countFrames();
    m_encoding = workOutEncoding();
    if (m_encoding.isNull())
        return false;
    // A file without usable audio still opens; only missing video is an error.
    if (!m_audioStreams.empty())
        m_audioEncoding = m_audioStreams.front()->encoding();
    return true;
}

bool AvFormatContainer::open()
{
    const QString demuxer = demuxerFor(m_spec.fileType());
    if (demuxer.isEmpty()) {
        qWarning() << "AvFormatContainer: unhandled container type" << m_spec.fileType().name();
        return false;
    }
    const AVInputFormat *format = av_find_input_format(demuxer.toLatin1().constData());
    if (!format)
        return false;
    // Stays 0 when the program's own opener gave no I/O context, so a message is printed only for
    // errors FFmpeg reported.
    int error = 0;
    m_context = openReader(m_spec.primary(), format, &error);
    if (!m_context) {
        if (error != 0)
            qWarning() << "AvFormatContainer: av_open_input_file:" << errorString(error);
        return false;
    }
    const int found = avformat_find_stream_info(m_context, nullptr);
    if (found < 0) {
        qWarning() << "AvFormatContainer: av_find_stream_info" << errorString(found);
        return false;
    }
    wrapStreams();
    return true;
}

// Needs the stream information to be complete, since the codec parameters decide which streams are
// kept. Streams left out here have no wrapper, and findStream returns null for their packets.
void AvFormatContainer::wrapStreams()
{
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        AVStream *stream = m_context->streams[i];
        // The location uses the stream's index in the file, not its position in m_videoStreams or
        // m_audioStreams, which differs as soon as a stream is left out.
        const TrackLocation location(m_spec.primary(), int(i));
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
                break; // a cover picture, not a track
            // Either an index or a duration is enough; a stream with neither gives nothing to
            // position by.
            if (avformat_index_get_entries_count(stream) <= 0 && stream->duration <= 0) {
                qWarning() << "AvFormatContainer: no video stream index entries";
                break;
            }
            auto *video = new AvFormatVideoStream(this, stream);
            video->setLocation(location);
            m_videoStreams.push_back(video);
            m_colorRange = colorRangeOf(stream->codecpar);
            break;
        }
        case AVMEDIA_TYPE_AUDIO: {
            auto *audio = new AvFormatAudioStream(this, stream);
            audio->setLocation(location);
            // Asked of the finished object so that the same rules hold as for later callers; the
            // streams kept are owned by the list and deleted in close.
            if (audio->encoding() == AudioEncoding::unknown() || audio->channelCount() < 1 || audio->sampleRate() < 1)
                delete audio;
            else
                m_audioStreams.push_back(audio);
            break;
        }
        default: break;
        }
    }
}

// Sets m_aspectRatio on the way and returns a null Encoding if the pictures cannot be read, which
// makes initialize fail. DV and MPEG-2 are first looked up among known encodings, and any other
// codec, or a failed lookup, falls back to one built from the codec id.
Encoding AvFormatContainer::workOutEncoding()
{
    const AVCodecParameters *parameters = m_videoStreams.front()->codecParameters();
    const FrameSize size(parameters->width, parameters->height);
    if (parameters->width < 1 || parameters->height < 1 || parameters->width > Picture::MaxDimension
        || parameters->height > Picture::MaxDimension) {
        qWarning() << "AvFormatContainer: unusable frame size" << parameters->width << parameters->height;
        return Encoding();
    }
    const AVRational sar = parameters->sample_aspect_ratio;
    // Sample aspect times frame size gives the display aspect: 720 x 576 with samples of 16:15 is
    // 11520:8640, or 4:3. The products are made in 64 bits.
    const Rational ratio(qint64(sar.num) * parameters->width, qint64(sar.den) * parameters->height);
    m_aspectRatio = AspectRatio(ratio.numerator(), ratio.denominator(), AspectRatio::DisplayAspectRatio);
    const PixelPacking packing = packingOfFormat(parameters->format);
    if (packing == PackingInvalid) {
        qWarning().noquote() << "AvFormatContainer: not handling pix_fmt" << parameters->format
                             << AvCodecDecoder::formatName(parameters->format);
        ReadNotes::note(QCoreApplication::translate("ReadNotes", "The pixel format %1 of the pictures is not read")
                            .arg(AvCodecDecoder::formatName(parameters->format)));
        return Encoding();
    }
    Encoding encoding;
    if (parameters->codec_id == AV_CODEC_ID_DVVIDEO)
        encoding = dvEncoding(size, packing);
    else if (parameters->codec_id == AV_CODEC_ID_MPEG2VIDEO)
        encoding = xdcamEncoding(size, packing);
    if (encoding.isNull())
        encoding = encodingTypeFromAvCodecId(parameters->codec_id, size, packing);
    // Done last so that it applies whichever way the encoding was found.
    encoding.setColorRange(m_colorRange);
    return encoding;
}

// The first entry with the same frame size and packing wins, so the order of the table matters:
// the specific formats stand before the misc_dv ones. A null result makes workOutEncoding use the
// fallback.
Encoding AvFormatContainer::dvEncoding(const FrameSize &size, PixelPacking packing) const
{
    static Encoding (*const table[])() = {
        &Encodings::dv25_ntsc,         &Encodings::dv50_ntsc,       &Encodings::dv100_ntsc_1080i,
        &Encodings::dv100_ntsc_1080p,  &Encodings::dv100_ntsc_720p, &Encodings::dv25_pal_consumer,
        &Encodings::dv25_pal_pro,      &Encodings::dv50_pal,        &Encodings::dv100_pal_1080i,
        &Encodings::dv100_pal_1080p,   &Encodings::dv100_pal_720p,  &Encodings::misc_dv,
        &Encodings::misc_dv_100,       &Encodings::dvcprohd_720p,
    };
    for (auto make : table) {
        const Encoding encoding = make();
        if (encoding.frameSize() == size && encoding.pixelPacking() == packing)
            return encoding;
    }
    qWarning() << "AvFormatContainer: no dv encoding known for"
               << QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) << int(packing);
    return Encoding();
}

// MPEG-2 needs a look into the first packet, because the codec parameters used here do not say
// whether the pictures are progressive. An empty or unreadable packet gives a null encoding and so
// the fallback.
Encoding AvFormatContainer::xdcamEncoding(const FrameSize &size, PixelPacking packing)
{
    // The first packet stays buffered: decoding later starts with it.
    const Mem::Section first = m_videoStreams.front()->getData();
    if (Stream::isEmpty(first))
        return Encoding();
    const Mpeg2::PictureInfo picture(first);
    if (!picture.isValid())
        return Encoding();
    // Matched against the table's dominance: 1 for progressive and 3 for interlaced. An entry
    // whose dominance is not set can never match.
    const qint32 dominance = picture.progressive ? 1 : 3;
    static Encoding (*const table[])() = {
        &Encodings::xdcam_hd_ex_sp_420_cbr_1080i, &Encodings::xdcam_hd_ex_sp_420_cbr_1080p,
        &Encodings::xdcam_ex_hq_420_vbr_1080i,    &Encodings::xdcam_ex_hq_420_vbr_1080p,
        &Encodings::xdcam_ex_hq_420_vbr_720p,
    };
    for (auto make : table) {
        const Encoding encoding = make();
        if (encoding.frameSize() == size && encoding.pixelPacking() == packing && encoding.dominance().first
            && encoding.dominance().second == dominance)
            return encoding;
    }
    qWarning() << "AvFormatContainer: no mpeg2 encoding known for"
               << QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) << int(packing);
    return Encoding();
}

// The fallback by codec id. The families in the switch take a ready encoding and only change its
// geometry; the others copy the general libavcodec one with a family and name of their own.
Encoding AvFormatContainer::encodingTypeFromAvCodecId(int codecId, const FrameSize &size, PixelPacking packing)
{
    switch (codecId) {
    case AV_CODEC_ID_MPEG4: return withGeometry(Encodings::mpeg4_proxy(), size);
    case AV_CODEC_ID_RAWVIDEO: return withGeometry(Encodings::quicktime_uncompressed(), size);
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
    case AV_CODEC_ID_WMV3: return withGeometry(Encodings::misc_wmv(), size);
    case AV_CODEC_ID_SVQ3: return withGeometry(Encodings::misc_svq3(), size);
    case AV_CODEC_ID_DVVIDEO: return withGeometry(Encodings::misc_dv(), size);
    default: break;
    }
    // A codec that is neither H.264 nor HEVC keeps these values: it gets a warning, but still an
    // Encoding with the real size and packing.
    Encoding::Family family = 26;
    QString name = QStringLiteral("Unknown");
    if (codecId == AV_CODEC_ID_H264) {
        family = 19;
        name = QStringLiteral("H.264");
    } else if (codecId == AV_CODEC_ID_HEVC) {
        family = 47;
        name = QStringLiteral("HEVC/H.265");
    } else {
        qWarning() << "encodingTypeFromAvCodecId: unsupported codec:" << codecId;
    }
    const Encoding base = Encodings::misc_avcodec();
    return Encoding(base.id(), family, base.internalName(), name, FrameGeometry(size), packing, std::nullopt,
                    base.fourcc1(), std::nullopt);
}

// Any index outside the list gives null; the container keeps ownership of the stream returned.
VideoStream *AvFormatContainer::videoStream(int index)
{
    return index >= 0 && index < videoStreamCount() ? m_videoStreams[size_t(index)] : nullptr;
}

AudioStream *AvFormatContainer::audioStream(int index)
{
    return index >= 0 && index < audioStreamCount() ? m_audioStreams[size_t(index)] : nullptr;
}

int AvFormatContainer::frameCount() const
{
    if (m_videoStreams.empty())
        return 0;
    // A negative m_frameCount means that countFrames could not tell, and the stream's own figure
    // is used.
    return m_frameCount >= 0 ? m_frameCount : m_videoStreams.front()->frameCount();
}

// Counts by seeking to the last key frame and reading to the end of the file, then adding 1 to the
// highest frame number met. With a time base of 1/25 and a duration of 50 the seek goes to 50, the
// last packet is frame 49 and the count is 50. Returns -1 if any step fails.
int AvFormatContainer::countFrames()
{
    AvFormatVideoStream *video = m_videoStreams.front();
    const AVStream *stream = video->avStream();
    qint64 end = AV_NOPTS_VALUE;
    if (stream->duration > 0)
        end = (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time) + stream->duration;
    else if (m_context->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
        end = av_rescale_q(m_context->duration, AV_TIME_BASE_Q, stream->time_base);
    // A negative end or one beyond 2^52 ticks is not believed.
    if (end == AV_NOPTS_VALUE || end < 0 || end > (qint64(1) << 52))
        return -1;
    // The second reader of the file (the key frame probe's), so that the
    // packets of every stream still come from the start in the container's own.
    if (!m_probe)
        m_probe = openSecondReader();
    AVFormatContext *context = m_probe;
    if (!context)
        return -1;
    int count = -1;
    const int index = video->index();
    if (av_seek_frame(context, index, end, AVSEEK_FLAG_BACKWARD) >= 0) {
        qint64 last = -1;
        AVPacket *packet = av_packet_alloc();
        while (packet && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == index) {
                const qint64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                // The highest number is kept, not the last one read, because packets come in
                // decoding order and a reordered picture may follow one shown later.
                if (ts != AV_NOPTS_VALUE)
                    last = qMax(last, video->frameOfTimestamp(ts));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Strictly below the int limit, so that adding 1 cannot overflow.
        if (last >= 0 && last < std::numeric_limits<int>::max())
            count = int(last + 1);
    }
    return count;
}

// Gives a context whose pb must be freed separately after closing, as close and closeSecondReader
// do. Returns null on failure; error is written only if avformat_open_input itself failed, and may
// be null.
AVFormatContext *AvFormatContainer::openReader(const QUrl &url, const AVInputFormat *format, int *error)
{
    // Every scheme, "file" too, is read through the program's opener:
    // FFmpeg itself opens nothing, and may open nothing further (a demuxer
    // that names another file gets only local files).
    AVIOContext *io = AvFormatProtocolHandler::create(url);
    AVFormatContext *context = io ? avformat_alloc_context() : nullptr;
    if (!context) {
        AvFormatProtocolHandler::freeContext(io);
        return nullptr;
    }
    context->pb = io;
    // Tells libavformat that pb belongs to the caller, so closing the context does not free it.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Only a name for the demuxer, as the bytes come through pb.
    const QByteArray name = url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toEncoded();
    const int opened = avformat_open_input(&context, name.constData(), format, &options);
    av_dict_free(&options);
    if (opened != 0) {
        if (error)
            *error = opened;
        // FFmpeg freed the format context, not the custom I/O.
        AvFormatProtocolHandler::freeContext(io);
        return nullptr;
    }
    return context;
}

// The caller holds the global lock. It returns null rather than a reader with too few streams,
// because callers address its packets by the stream index of m_context.
AVFormatContext *AvFormatContainer::openSecondReader() const
{
    AVFormatContext *context = m_context ? openReader(m_spec.primary(), m_context->iformat, nullptr) : nullptr;
    if (!context)
        return nullptr;
    // Some demuxers (Flash video) find their streams only by reading: this
    // reader reads until it has as many as the container's (every use seeks
    // first). A stream-info pass would read, and hold, a whole file of tiny
    // packets once more; the container's own pass found the codecs already.
    if (context->nb_streams < m_context->nb_streams) {
        AVPacket *packet = av_packet_alloc();
        // If the container has two streams and this reader starts with none, packets are read and
        // thrown away until both have turned up or the file ends.
        while (packet && context->nb_streams < m_context->nb_streams && av_read_frame(context, packet) >= 0)
            av_packet_unref(packet);
        av_packet_free(&packet);
    }
    if (context->nb_streams < m_context->nb_streams) {
        closeSecondReader(context);
        return nullptr;
    }
    return context;
}

// Takes the pointer by reference and leaves it null, so a second call does nothing.
void AvFormatContainer::closeSecondReader(AVFormatContext *&context)
{
    if (!context)
        return;
    AVIOContext *io = context->pb;
    avformat_close_input(&context);
    AvFormatProtocolHandler::freeContext(io);
}

// Replaces decimal roundings by the exact broadcast rates, so that equal rates compare equal:
// 1199/50 (23.98) and 2997/125 (23.976) become 24000/1001, and 2997/100 becomes 30000/1001. An
// unknown rate gives a default FrameRate.
FrameRate AvFormatContainer::frameRate() const
{
    if (m_videoStreams.empty())
        return FrameRate();
    const QPair<int, int> r = m_videoStreams.front()->rate();
    if (r.first <= 0)
        return FrameRate();
    Rational rate(r.first, r.second);
    if (rate == Rational(1199, 50) || rate == Rational(2997, 125))
        rate = Rational(24000, 1001);
    else if (rate == Rational(2997, 100))
        rate = Rational(30000, 1001);
    else if (rate == Rational(5994, 100))
        rate = Rational(60000, 1001);
    // Drop-frame counting goes with 29.97 and 59.94 only; 23.976 stays non-drop.
    const bool drop = rate == Rational(30000, 1001) || rate == Rational(60000, 1001);
    return FrameRate(rate.numerator(), rate.denominator(), drop);
}

// An assumed group length, used only when no key frame could be found by probing.
int AvFormatContainer::gopLength() const
{
    return frameRate() == FrameRate(8) ? 12 : 15;
}

// Seeks the second reader back from frame, then reads forward to the first key frame numbered from
// or higher. With key frames at 0, 12 and 24, probeKeyFrame(15, 0) gives 12 and probeKeyFrame(15,
// 15) gives 24. Returns -1 if none turns up. The container's own reading position does not move.
int AvFormatContainer::probeKeyFrame(int frame, int from) const
{
    if (m_videoStreams.empty())
        return -1;
    if (!m_probe) {
        // Only opening needs the lock; the reader is then kept for later calls.
        QMutexLocker lock(ffmpeg_global_init_lock());
        m_probe = openSecondReader();
        if (!m_probe)
            return -1;
    }
    const AvFormatVideoStream *video = m_videoStreams.front();
    const int index = video->index();
    if (av_seek_frame(m_probe, index, video->timestampOfFrame(frame), AVSEEK_FLAG_BACKWARD) < 0)
        return -1;
    AVPacket *packet = av_packet_alloc();
    int found = -1;
    // Bounded: a file whose key frames are further apart than this is
    // positioned by whole groups of pictures instead.
    for (int read = 0; packet && read < 5000 && av_read_frame(m_probe, packet) >= 0; ++read) {
        // Flag and time stamp are read before the unref below, which clears the packet.
        const bool key = packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY);
        const qint64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        av_packet_unref(packet);
        if (!key || ts == AV_NOPTS_VALUE)
            continue;
        const qint64 at = video->frameOfTimestamp(ts);
        if (at >= from && at <= std::numeric_limits<int>::max()) {
            found = int(at);
            break;
        }
    }
    av_packet_free(&packet);
    return found;
}

// Finds the frame at which decoding has to start so that the given frame comes out right. Key
// frames are looked for in the file first; if probing fails, the answer is computed from
// gopLength.
std::optional<int> AvFormatContainer::gopStartToDecode(int frame) const
{
    // The demuxer's backward seek lands on a key frame at or before its
    // target (or, with a coarse index, after it): step back until it is
    // at or before the frame.
    for (int back = 0;; back = back ? back * 2 : 16) {
        const int target = qMax(0, frame - back);
        const int key = probeKeyFrame(target, 0);
        if (key < 0)
            break;
        if (key <= frame)
            return key;
        // Even from the start the first key frame found lies after the frame, so there is nothing
        // better than 0.
        if (target == 0)
            return 0;
    }
    const int g = gopLength();
    // Rounds down to a whole group: with groups of 15, frame 47 gives 45.
    const int base = g * (frame / g);
    // In this family the first two frames of a group start from the group before: with groups of
    // 15, frame 46 gives 30 and frame 47 gives 45. The very first group has none before it.
    if (m_encoding.family() == 14 && base != 0 && frame % g < 2) {
        const int previous = base - g;
        if (previous < 0)
            return std::nullopt;
        return previous;
    }
    return base;
}

// The counterpart for going forward: the next key frame at or after the frame, or the frame count
// if there is none before the end.
int AvFormatContainer::gopStartAtOrAfter(int frame) const
{
    int start = probeKeyFrame(frame, frame);
    if (start < 0) {
        const int g = gopLength();
        // Rounds up to a whole group: with groups of 15, frame 31 gives 45 and 30 stays 30. Worked
        // out in 64 bits and capped, since a frame near the int limit would overflow.
        start = int(qMin<qint64>(std::numeric_limits<int>::max(), qint64(g) * ((qint64(frame) + g - 1) / g)));
    }
    return qMin(start, frameCount());
}

// Moves the demuxer, empties the way for new packets in every stream and reads on until a key
// frame at or after the frame is queued. A frame between key frames is not reached: with key
// frames at 48 and 60, asking for 50 goes on at 60. To show 50, seek to 48, which gopStartToDecode
// gives, and decode from there.
bool AvFormatContainer::seek(int frame)
{
    if (!m_context || m_videoStreams.empty())
        return false;
    // The demuxer's backward seek lands on the last key frame for any time
    // past the end: a frame the file does not hold is refused here, before
    // anything moves.
    const int count = frameCount();
    // A count of 0 means unknown, and then only negative frames are refused.
    if (frame < 0 || (count > 0 && frame >= count)) {
        qWarning() << "failed to seek to" << frame << "the file holds" << count << "frames";
        return false;
    }
    AvFormatVideoStream *video = m_videoStreams.front();
    const qint64 timestamp = video->timestampOfFrame(frame);
    // Backward: the demuxer lands on the key frame at or before the time
    // stamp, never on the frame after it.
    const int result = av_seek_frame(m_context, video->index(), timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        qWarning() << "failed to seek to" << frame << "error code" << result;
        return false;
    }
    m_seekFrame = frame;
    // The streams are reset only after the demuxer has moved, so a refused or failed seek leaves
    // their packets alone. It must come before the loop below, which already pushes new ones.
    for (AvFormatVideoStream *stream : m_videoStreams)
        stream->resetTo(frame);
    for (AvFormatAudioStream *stream : m_audioStreams)
        stream->resetTo(frame);
    // Video packets before the frame (the demuxer's seek may land earlier
    // than asked when the frame is not a key frame) are left out, so the
    // next video packet is the frame's, or the next key frame's.
    for (;;) {
        AVPacket *packet = av_packet_alloc();
        // The end of the file counts as success, even if no video packet was queued.
        if (!packet || av_read_frame(m_context, packet) < 0) {
            av_packet_free(&packet);
            return true;
        }
        AvFormatStream *stream = findStream(packet->stream_index);
        if (stream == video) {
            const qint64 at = video->frameOfTimestamp(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
            // Decoding starts on a key frame, never on a picture whose
            // references were left behind.
            if (at < frame || !(packet->flags & AV_PKT_FLAG_KEY)) {
                av_packet_free(&packet);
                continue;
            }
            if (at != frame)
                qWarning() << "AvFormatContainer::seek: asked for frame" << frame << "the file goes on at" << at;
            stream->push(packet);
            return true;
        }
        // Packets of other streams met on the way are kept, or their data would be missing after
        // the seek. push takes the packet over; one without a wrapped stream is freed here.
        if (stream)
            stream->push(packet);
        else
            av_packet_free(&packet);
    }
}

bool AvFormatContainer::seekAudio(qint64)
{
    qWarning() << "TODO AvFormatContainer::seekAudio";
    return false;
}

// Compares the index in the file, as carried by packets. Null means a stream that wrapStreams did
// not keep.
AvFormatStream *AvFormatContainer::findStream(int index) const
{
    for (AvFormatVideoStream *stream : m_videoStreams) {
        if (stream->index() == index)
            return stream;
    }
    for (AvFormatAudioStream *stream : m_audioStreams) {
        if (stream->index() == index)
            return stream;
    }
    return nullptr;
}

// Moves one packet from the file to its stream. True does not mean that a particular stream got
// data, as the packet may belong to another stream or to none, so a caller waiting for one stream
// has to repeat the call. False comes at the end of the file and on errors alike.
bool AvFormatContainer::readPacket()
{
    if (!m_context)
        return false;
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    if (av_read_frame(m_context, packet) < 0) {
        av_packet_free(&packet);
        return false;
    }
    if (AvFormatStream *stream = findStream(packet->stream_index))
        stream->push(packet);
    else
        av_packet_free(&packet);
    return true;
}

} // namespace Media
