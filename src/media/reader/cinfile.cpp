/*
 * Checks that a Cineon header describes a layout the shared 10-bit reader can handle, then lets
 * that reader do the work. The byte order must be settled before any multi-byte field is read.
 */
#include "media/reader/cinfile.h"

#include <QIODevice>
#include <QtEndian>

namespace Cineon {

namespace {

enum Offset {
    ImageDataOffset = 4,
    Orientation = 192,
    BitsPerPixel = 198,
    PixelsPerLine = 200,
    LinesPerImage = 204,
    Interleave = 680,
    Packing = 681,
    EndOfLinePadding = 684,
};

} // namespace

quint32 CINFile::width() const
{
    return u32(PixelsPerLine);
}

quint32 CINFile::height() const
{
    return u32(LinesPerImage);
}

quint64 CINFile::bytesPerLine() const
{
    const quint32 padding = u32(EndOfLinePadding);
    return quint64(width()) * 4 + (padding < 4 ? padding : 0);
}

quint8 CINFile::bitDepth() const
{
    return u8(BitsPerPixel);
}

std::array<quint8, 3> CINFile::componentShifts() const
{
    // Packing 6 puts the two spare bits at the top of the word; packing 5 leaves them at the
    // bottom, so its shifts are 2 higher.
    if (u8(Packing) == 6)
        return {20, 10, 0};
    return {22, 12, 2};
}

Media::OwnedPicture CINFile::load()
{
    if (!readHeader("CINFile::load:", EndOfLinePadding + 4))
        return Media::OwnedPicture();
    m_byteSwap = qFromLittleEndian<quint32>(m_header.constData()) != Magic;
    const quint8 packing = u8(Packing);
    // The seek is part of the test and leaves the device at the image data.
    if (width() == 0 || height() == 0 || u8(Orientation) > 1 || (packing != 5 && packing != 6)
        || u8(Interleave) != 0 || !m_device->seek(u32(ImageDataOffset)) || bitDepth() != 10)
        return Media::OwnedPicture();
    return read10BitRGB(PrintingDensity);
}

} // namespace Cineon
