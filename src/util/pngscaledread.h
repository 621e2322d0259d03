#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace Util {

//! What a PNG's first chunk (IHDR) declares.
struct PngHeader
{
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;

    bool isValid() const { return width > 0 && height > 0; }
    //! The bytes a pixel takes when Qt decodes the picture whole: 16-bit
    //! samples come out as 64-bit pixels, all others as 32-bit ones at most.
    int wholeBytesPerPixel() const { return bitDepth == 16 ? 8 : 4; }
};

//! The header of the PNG the device's next bytes begin, peeked (nothing is
//! read); an invalid header when they begin no PNG or declare no valid one.
PngHeader peekPngHeader(QIODevice *device);

//! Decodes the non-interlaced PNG the device's next bytes begin row by row,
//! each row averaged straight into a picture of `size` (no larger than the
//! declared size): what it holds is one row of the declared width and the
//! result, whatever the declared size and depth. RGB32, or ARGB32 when the
//! picture has transparency. A null image with the reason in `error` when the
//! bytes do not decode.
QImage readPngScaled(QIODevice *device, const PngHeader &header, const QSize &size, QString *error);

} // namespace Util
