// fuzz-libs: kelm_media_reader_mxf kelm_media_reader
// Reads arbitrary bytes as an MXF file: the partitions and their packs, the
// primer, the header metadata's local sets and the index table segments,
// first as the metadata reader does, then as the OP1a container opens a
// clip and reads the packets its index points to.
#include "fuzz_audioreader.h"
#include "media/reader/mxf/mxfcontainer.h"
#include "media/reader/mxf/reader.h"
#include "media/reader/videostream.h"

// The "fuzz:" URL and the quiet message handler of the reader targets.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return FuzzAudioReader::initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QByteArray &input = FuzzAudioReader::input();
    input = QByteArray(reinterpret_cast<const char *>(bytes), int(size));

    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    Mxf::Reader reader(&buffer);
    if (reader.open()) {
        reader.videoDescriptors();
        reader.audioDescriptors();
        reader.taggedValues();
    }

    Media::OpenSpec spec;
    spec.setPrimary(QUrl(QStringLiteral("fuzz:input")));
    spec.setFileType(Util::FileType::mxf());
    std::unique_ptr<Media::Container> container = Media::MxfContainer::create(spec);
    if (!container || !container->initialize())
        return 0;
    // A few packets are enough to reach the index and the packet readers.
    if (Media::VideoStream *video = container->videoStreamCount() > 0 ? container->videoStream(0) : nullptr) {
        for (int i = 0; i < 4; ++i) {
            const Mem::Section packet = video->getData();
            if (packet.isNull())
                break;
            video->consume(int(packet.size()));
        }
        container->seek(container->frameCount() - 1);
        container->gopStartToDecode(container->frameCount() / 2);
    }
    return 0;
}
