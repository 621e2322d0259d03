#pragma once

#include <cstdint>

// The fixed-point BT.601 studio-range matrices every 8-bit colour conversion of
// the pixel code uses (coefficients times 1024, arithmetic right shifts).

namespace Media {
namespace ColorMatrix {

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline uint8_t rgbToY(int r, int g, int b)
{
    return uint8_t(((263 * r + 516 * g + 100 * b) >> 10) + 16);
}

inline uint8_t rgbToCb(int r, int g, int b)
{
    return uint8_t(((-152 * r - 298 * g + 450 * b) >> 10) + 128);
}

inline uint8_t rgbToCr(int r, int g, int b)
{
    return uint8_t(((450 * r - 377 * g - 73 * b) >> 10) + 128);
}

inline int yuvToR(int y, int, int cr)
{
    return clamp255((1192 * y + 1634 * cr - 228224) >> 10);
}

inline int yuvToG(int y, int cb, int cr)
{
    return clamp255((1192 * y - 400 * cb - 832 * cr + 138624) >> 10);
}

inline int yuvToB(int y, int cb, int)
{
    return clamp255((1192 * y + 2066 * cb - 283520) >> 10);
}

} // namespace ColorMatrix
} // namespace Media
