// fuzz-libs: kelm_media_reader_ffmpeg kelm_media_reader_codec kelm_media_reader
// Damaged files through the FFmpeg container (the I/O adapter over the URL
// opener, the demuxers, the streams' packet buffers and seeks) and the first
// packets through the FFmpeg video decoder. The first byte picks the file
// type; the rest is the file. Nothing may crash, hang or leak.
#include "media/reader/audiostream.h"
#include "media/reader/ffmpeg/avcodecdecoder.h"
#include "media/reader/ffmpeg/avformatcontainer.h"
#include "media/reader/ffmpeg/avformatprotocolhandler.h"
#include "media/reader/urlopener.h"
#include "media/reader/videostream.h"

#include <QBuffer>

#include <cstdint>

namespace {

//! Serves the fuzz input for every URL.
class InputOpener : public Media::UrlOpener
{
public:
    std::unique_ptr<QIODevice> open(const QUrl &) override
    {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    QByteArray bytes;
};

constexpr int MaxPackets = 40;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static InputOpener opener;
    Media::AvFormatProtocolHandler::setUrlOpener(&opener);
    opener.bytes = QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    static const Util::FileType types[] = {Util::FileType::avi(), Util::FileType::dv(), Util::FileType::wmv(),
                                           Util::FileType::flv(), Util::FileType::mxfOpSonyCustom()};
    Media::OpenSpec spec;
    spec.setPrimary(QUrl(QStringLiteral("file:///fuzz/input")));
    spec.setFileType(types[data[0] % 5]);
    Media::AvFormatContainer container(spec);
    if (!container.initialize())
        return 0;
    Media::AvCodecDecoder decoder(container.encoding(), container.videoStream(0)->codecParameters(),
                                  container.colorTable());
    const bool decoding = decoder.initialize() == Media::VideoDecoder::Ready;
    Media::VideoStream *video = container.videoStream(0);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < MaxPackets; ++i) {
            const Mem::Section packet = video->getData();
            if (Media::Stream::isEmpty(packet))
                break;
            if (decoding && i < 4) {
                int used = 0, lost = 0;
                decoder.decode(packet, used, lost);
                if (decoder.hasPicture())
                    decoder.takePicture();
            }
            video->consume(int(packet.size()));
        }
        if (container.audioStreamCount() > 0) {
            const Mem::Section audio = container.audioStream(0)->getData();
            if (!Media::Stream::isEmpty(audio))
                container.audioStream(0)->consume(int(audio.size()));
        }
        const int frames = container.frameCount();
        const int target = frames > 0 ? int(data[size - 1]) % frames : 0;
        if (const std::optional<int> start = container.gopStartToDecode(target))
            container.seek(*start);
        container.gopStartAtOrAfter(target);
        decoder.reset();
    }
    return 0;
}
