#pragma once

#include <QtGlobal>

namespace Media {

//! Where each plane of a picture lies in one buffer, for a codec fourcc, a
//! size and a stride. Strides, offsets and sizes are in bytes.
struct PlaneLayout
{
    quint32 width = 0;
    quint32 height = 0;
    quint32 fourcc = 0;
    quint32 planeCount = 0;
    qint32 stride[4] = {};
    quint32 offset[4] = {};
    quint32 totalSize = 0;
    quint32 lines[4] = {};
    quint32 pixels[4] = {};
};

//! A fourcc from its four characters, the first in the low byte.
constexpr quint32 fourccCode(const char (&text)[5])
{
    return quint32(uchar(text[0])) | quint32(uchar(text[1])) << 8 | quint32(uchar(text[2])) << 16
           | quint32(uchar(text[3])) << 24;
}

//! One row of the fourcc table: chroma format (0 grey, 1 4:2:0, 2 4:2:2,
//! 3 4:4:4, 4 to 7 the sub-sampled forms) and horizontal granularity.
struct FourCcInfo
{
    quint32 fourcc;
    int chromaFormat;
    int granularity;
};

//! The 140 fourccs the codec layer knows.
const FourCcInfo *fourCcInfo(quint32 fourcc);

//! Lays out a picture of that fourcc and size; stride 0 takes the default.
//! 0 when the layout was computed, 1 when refused (a zero size, an odd
//! height for 4:2:0, a width that is not a multiple of the fourcc's
//! granularity, an unknown fourcc, or a buffer of 4 GiB or more).
int planeLayoutFor(PlaneLayout &layout, quint32 width, quint32 height, quint32 fourcc, qint32 stride);

//! The byte offset of pixel (x, y) in each plane of the fourcc's layout with
//! plane 0's stride s, each counted from its plane's start. 0 when computed,
//! 1 for a fourcc without byte-addressable pixels (grouped layouts such as
//! "v210", "Y411", "IMC1") or an unknown one.
int planeOffsetsFor(quint32 offsets[4], quint32 x, quint32 y, quint32 fourcc, qint32 stride);

} // namespace Media
