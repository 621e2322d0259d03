#pragma once

// Pictures and settings for the player tests.

#include "media/colormatrix.h"
#include "media/ownedpicture.h"

#include <QColor>
#include <QVector>

#include <functional>

namespace PlayerTestSupport {

//! A 4:4:4 planar picture whose Y'CbCr at (x, y) comes from f.
inline Media::OwnedPicture yuvPicture(int width, int height, const std::function<QVector<int>(int, int)> &f)
{
    Media::OwnedPicture owned(Media::PackingYuv444p, 1, 1, Media::FrameGeometry::fromSize(width, height),
                              Media::ColorTable());
    Media::Picture &p = owned.picture();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QVector<int> v = f(x, y);
            for (int plane = 0; plane < 3; ++plane)
                p.plane(plane).data().data()[y * p.plane(plane).stride() + x] = uint8_t(v[plane]);
        }
    }
    return owned;
}

//! The RGB that the system's own fixed-point equations give for Y'CbCr.
inline QColor expectedRgb(const QVector<int> &yuv, Media::YcbcrMatrix matrix)
{
    const Media::ColorMatrix::Coefficients &m = Media::ColorMatrix::coefficients(matrix);
    return QColor(Media::ColorMatrix::yuvToR(m, yuv[0], yuv[1], yuv[2]),
                  Media::ColorMatrix::yuvToG(m, yuv[0], yuv[1], yuv[2]),
                  Media::ColorMatrix::yuvToB(m, yuv[0], yuv[1], yuv[2]));
}

inline bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace PlayerTestSupport
