// Reads arbitrary bytes as a picture through the one bounded loader, the way
// a server thumbnail or a card icon is read, and as a PNG decoded row by row
// straight into a small size: whatever the header declares, the result is at
// most the size asked for and the decode ends.
#include "util/imageutils.h"
#include "util/pngscaledread.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QSize fit(96, 54);
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    const QImage picture = Util::pictureFromData(data, fit);
    if (!picture.isNull() && (picture.width() > fit.width() || picture.height() > fit.height()))
        __builtin_trap();

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const Util::PngHeader header = Util::peekPngHeader(&buffer);
    if (!header.isValid() || header.interlaced
        || qint64(header.width) * header.height > Util::MaxDeclaredPixels)
        return 0;
    const QSize shown = QSize(header.width, header.height).boundedTo(fit);
    QString error;
    const QImage scaled = Util::readPngScaled(&buffer, header, shown, &error);
    if (!scaled.isNull() && scaled.size() != shown)
        __builtin_trap();
    return 0;
}
