#pragma once

#include "media/conversionplacement.h"
#include "media/frameformat.h"
#include "media/picture.h"
#include "media/pictureconverter.h"

#include <cstdint>

namespace Media {

// Conversions between pictures (destination first). Each returns false, with a
// warning, when it could not convert (no route for the pair of packings,
// planes that do not hold the areas); the destination is then not converted.

// Conversions without scaling into 4:4:4 or uyvy10.
bool convertTo444P(Picture &destination, const Picture &source, bool fullFrame);
bool convertTo444P_10(Picture &destination, const Picture &source, bool fullFrame);
bool convertToUYV422_10(Picture &destination, const Picture &source);

//! Places the source's active area into the destination's, scaling when the
//! sizes differ and filling the margins with black.
bool scaleAndConvert(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
bool scaleAndConvert(Picture &destination, const Picture &source);

bool convertFromYuv444p(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
bool convertFromYuv444p10(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
bool convertFromYUV422_10(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
bool convertFromYUV422P(Picture &destination, const Picture &source, PictureConverter::Holder &holder);

//! `yuvmatrox422_10` to `uyvy10` over the source format's display area, with
//! separately stored fields and black destination lines above the area.
void transferPackedToPacked(const FrameFormat &sourceFormat, const FrameFormat &destFormat, int sourceStride,
                            int destStride, const uint8_t *source, uint8_t *dest);

} // namespace Media
