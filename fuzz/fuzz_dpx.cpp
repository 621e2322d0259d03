// fuzz-libs: kelm_media_reader
// Reads arbitrary bytes as a DPX or Cineon still: whatever the headers claim,
// the reader must refuse or return a picture no larger than the file allows.
#include "media/reader/cineonimage.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QByteArray data(reinterpret_cast<const char *>(bytes), int(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const Media::ImageFileInfo info = Cineon::loadImage(buffer);
    if (info.isNull())
        return 0;
    const Media::FrameSize frame = info.picture.picture().frameSize();
    // Every pixel comes from at least 8 bits of the file (16-byte groups of
    // six for CbYCrY), so a picture cannot hold more pixels than bytes.
    if (qint64(frame.width()) * frame.height() > qint64(size) || info.encoding.isNull())
        __builtin_trap();
    return 0;
}
