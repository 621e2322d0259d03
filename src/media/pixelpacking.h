#pragma once

#include <QString>

namespace Media {

//! Layout of decoded pixels. The numbers are stored in records and streams.
enum PixelPacking : qint32 {
    PackingInvalid = 0,
    PackingYuv411 = 1,
    PackingYuv411p = 2,
    PackingYuv420 = 3,
    PackingYuv420p = 4,
    PackingYuv422 = 5,
    PackingYuv422_10 = 6,
    PackingYuvMatrox422_10 = 7,
    PackingYuv422p = 8,
    PackingYuv422p10 = 9,
    PackingYuv444 = 10,
    PackingYuv444p = 11,
    PackingYuv444p10 = 12,
    PackingYuv444p12 = 13,
    PackingRgb = 14,
    PackingRgb555le = 15,
    PackingRgba = 16,
    PackingRgbStudio = 17,
    PackingRgbaStudio = 18,
    PackingUyvy422 = 19,
    PackingUyvy10 = 20,
    PackingRgbAja10 = 21,
    PackingArgb = 22,
    PackingBgra = 23,
    PackingRgbPal8 = 24,
    PackingMono = 25,
    PackingBayer = 26,
    PackingBgr = 27,
    PackingUnnamed28 = 28,
    PackingArgb16 = 29,
    PackingRgb16 = 30,
    PackingRgb16p = 31,
    PackingRgb12p = 32,
    PackingYuv422_12 = 33,
    PackingYuv444_12 = 34,
    PackingYuv444_10 = 35,
    PackingYuv4444_fl32 = 36,
    //! 4:4:4 packed in 6 bytes a pixel, 10 and 12 significant bits; no text.
    PackingYuv444Packed10 = 37,
    PackingYuv444Packed12 = 38,
};

//! The packing's text ("yuv422p"); "error" for values without one.
QString pixelPackingName(int packing);
//! Bits per component of a packing; 8 for values outside the table.
int pixelPackingBitDepth(int packing);
//! "8-bit", "10-bit" ... for the depths the system shows; "?-bit" otherwise.
QString bitDepthName(int depth);

} // namespace Media
