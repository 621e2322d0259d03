#pragma once

// Pictures with known contents for the picture tests.

#include "media/ownedpicture.h"

#include <functional>

namespace PictureFixtures {

using Media::OwnedPicture;

inline OwnedPicture make(Media::PixelPacking packing, int width, int height, int dominance = 1,
                         int physicalDominance = 0)
{
    return OwnedPicture(packing, dominance, physicalDominance, Media::FrameGeometry::fromSize(width, height),
                        Media::ColorTable());
}

//! Fills every byte of a plane from f(line, byteInLine).
inline void fill(const Media::Plane &plane, const std::function<uint8_t(int, int)> &f)
{
    uchar *d = plane.data().data();
    for (int line = 0; line < plane.lineCount(); ++line)
        for (int x = 0; x < plane.stride(); ++x)
            d[line * plane.stride() + x] = f(line, x);
}

inline uint8_t at(const Media::Plane &plane, int line, int byte)
{
    return plane.data().constData()[line * plane.stride() + byte];
}

} // namespace PictureFixtures
