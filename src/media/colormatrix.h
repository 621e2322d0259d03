#pragma once

#include <cstdint>

// The fixed-point matrices between full-range RGB and studio-range 8-bit
// Y'CbCr (coefficients times 1024, arithmetic right shifts). Standard
// definition material uses ITU-R BT.601, high definition and larger BT.709.

namespace Media {

enum class YcbcrMatrix : int8_t { Bt601, Bt709 };

//! BT.709 for pictures wider than 1024 or taller than 576 lines (HD, UHD),
//! BT.601 for standard definition and smaller. Sizes are those of the active
//! picture: a PAL frame with its 608 stored lines is still standard definition.
inline YcbcrMatrix ycbcrMatrixForSize(int width, int height)
{
    return width > 1024 || height > 576 ? YcbcrMatrix::Bt709 : YcbcrMatrix::Bt601;
}

namespace ColorMatrix {

struct Coefficients
{
    // RGB to Y'CbCr.
    int yr, yg, yb;
    int cbr, cbg, cbb;
    int crr, crg, crb;
    // Y'CbCr to RGB; the offsets fold in Y - 16 and C - 128.
    int ky;
    int rcr, rOffset;
    int gcb, gcr, gOffset;
    int bcb, bOffset;
    // Y'CbCr to studio-range RGB (levels kept): Cr and Cb factors.
    int studioRcr, studioGcr, studioGcb, studioBcb;
};

constexpr Coefficients Bt601{263, 516, 100,  -152,    -298, 450, 450, -377, -73, 1192, 1634,
                             -228224, 400, 832, 138624, 2066, -283520, 1404, 715, 344, 1773};
constexpr Coefficients Bt709{187, 629, 63,  -103,   -347, 450, 450, -409, -41, 1192, 1836,
                             -254080, 218, 546, 78720, 2163, -295936, 1577, 469, 188, 1858};

inline const Coefficients &coefficients(YcbcrMatrix matrix)
{
    return matrix == YcbcrMatrix::Bt709 ? Bt709 : Bt601;
}

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline uint8_t rgbToY(const Coefficients &m, int r, int g, int b)
{
    return uint8_t(((m.yr * r + m.yg * g + m.yb * b) >> 10) + 16);
}

inline uint8_t rgbToCb(const Coefficients &m, int r, int g, int b)
{
    return uint8_t(((m.cbr * r + m.cbg * g + m.cbb * b) >> 10) + 128);
}

inline uint8_t rgbToCr(const Coefficients &m, int r, int g, int b)
{
    return uint8_t(((m.crr * r + m.crg * g + m.crb * b) >> 10) + 128);
}

inline int yuvToR(const Coefficients &m, int y, int, int cr)
{
    return clamp255((m.ky * y + m.rcr * cr + m.rOffset) >> 10);
}

inline int yuvToG(const Coefficients &m, int y, int cb, int cr)
{
    return clamp255((m.ky * y - m.gcb * cb - m.gcr * cr + m.gOffset) >> 10);
}

inline int yuvToB(const Coefficients &m, int y, int cb, int)
{
    return clamp255((m.ky * y + m.bcb * cb + m.bOffset) >> 10);
}

// The BT.601 forms.

inline uint8_t rgbToY(int r, int g, int b)
{
    return rgbToY(Bt601, r, g, b);
}

inline uint8_t rgbToCb(int r, int g, int b)
{
    return rgbToCb(Bt601, r, g, b);
}

inline uint8_t rgbToCr(int r, int g, int b)
{
    return rgbToCr(Bt601, r, g, b);
}

inline int yuvToR(int y, int cb, int cr)
{
    return yuvToR(Bt601, y, cb, cr);
}

inline int yuvToG(int y, int cb, int cr)
{
    return yuvToG(Bt601, y, cb, cr);
}

inline int yuvToB(int y, int cb, int cr)
{
    return yuvToB(Bt601, y, cb, cr);
}

} // namespace ColorMatrix
} // namespace Media
