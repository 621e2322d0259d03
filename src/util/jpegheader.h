#pragma once

#include <QSize>

class QIODevice;

namespace Util {

//! What a JPEG's frame header and first scan declare, as far as the memory of
//! a decode goes.
struct JpegHeader
{
    int width = 0;
    int height = 0;
    static constexpr int MaxComponents = 10;
    //! The frame's components, with the sampling factors of each.
    int components = 0;
    int horizontal[MaxComponents] = {};
    int vertical[MaxComponents] = {};
    //! Progressive, or its first scan leaves components out, or its scans were
    //! not reached: libjpeg then keeps the coefficients of the whole picture,
    //! at its declared size whatever size it decodes to.
    bool wholeCoefficients = false;
    //! A JPEG whose frame header lies beyond the bytes peeked.
    bool frameUnread = false;

    bool isValid() const { return width > 0 && height > 0 && components > 0; }
    //! The bytes those coefficients take (0 when the decode keeps none whole):
    //! two a coefficient, 64 to a block, blocks padded as libjpeg pads them.
    //! Of a frame unread, as many as the most components of `declared` take.
    qint64 coefficientBytes(const QSize &declared) const;
};

//! The header of the JPEG the device's next bytes begin, peeked (nothing is
//! read) from its first bytes; an invalid header when they begin no JPEG or
//! declare no sound frame within them.
JpegHeader peekJpegHeader(QIODevice *device);

} // namespace Util
