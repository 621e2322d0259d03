// fuzz-libs: kelm_media_reader_codec kelm_media_reader
// Damaged program, transport and raw video streams through the MPEG-2
// container: the demultiplexer's packet path (file access over the URL
// opener, access units into the buffer streams, time stamps of pictures
// without their own, the picture count of a raw stream), the GOP index,
// seeks and frame dropping. The first byte picks the file type; the rest is
// the file. Nothing may crash, hang or leak.
#include "media/reader/audiostream.h"
#include "media/reader/codec/mpeg2container.h"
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
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    QByteArray *bytes = nullptr;
};

constexpr int MaxPackets = 60;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QByteArray input;
    static bool installed = false;
    if (!installed) {
        auto *opener = new InputOpener;
        opener->bytes = &input;
        Media::UrlOpener::setInstance(opener);
        installed = true;
    }
    input = QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    Media::OpenSpec spec;
    spec.setPrimary(QUrl(QStringLiteral("file:///fuzz/input")));
    const int type = data[0] % 3;
    spec.setFileType(type == 1   ? Util::FileType::mpegTs()
                     : type == 2 ? Util::FileType::mpegRaw()
                                 : Util::FileType::mpegPs());
    Media::Mpeg2Container container(spec);
    if (!container.initialize())
        return 0;
    for (int round = 0; round < 2; ++round) {
        if (Media::VideoStream *video = container.videoStream(0)) {
            for (int i = 0; i < MaxPackets; ++i) {
                const Mem::Section packet = video->getData();
                if (Media::Stream::isEmpty(packet))
                    break;
                video->consume(int(packet.size()));
            }
        }
        for (int a = 0; a < container.audioStreamCount(); ++a) {
            const Mem::Section audio = container.audioStream(a)->getData();
            if (!Media::Stream::isEmpty(audio))
                container.audioStream(a)->consume(int(audio.size()));
        }
        const int frames = container.frameCount();
        const int target = frames > 0 ? int(data[size - 1]) % frames : 0;
        if (const std::optional<int> start = container.gopStartToDecode(target))
            container.seek(*start);
        else
            container.seek(target);
        container.gopStartAtOrAfter(target);
        if (Media::VideoStream *video = container.videoStream(0)) {
            if (round == 1)
                video->rewind();
        }
    }
    return 0;
}
