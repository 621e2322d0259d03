#pragma once

#include "media/frameformat.h"
#include "media/picture.h"
#include "media/pictureconverter.h"

#include <cstdint>

namespace Media {

//! Where a source's active area goes in a destination: two frame formats
//! whose display rectangles are the source and destination areas.
class ConversionPlacement
{
public:
    ConversionPlacement(const Picture &source, const Picture &destination);

    FrameFormat destination;
    FrameFormat source;

    //! Destination lines above and below the destination area.
    int topLines() const { return destination.displayRect().top(); }
    int bottomLines() const { return destination.height() - 1 - destination.displayRect().bottom(); }
};

// Conversions without scaling into 4:4:4 or uyvy10 (destination first).
void convertTo444P(Picture &destination, const Picture &source, bool fullFrame);
void convertTo444P_10(Picture &destination, const Picture &source, bool fullFrame);
void convertToUYV422_10(Picture &destination, const Picture &source);

//! Places the source's active area into the destination's, scaling when the
//! sizes differ and filling the margins with black.
void scaleAndConvert(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
void scaleAndConvert(Picture &destination, const Picture &source);

void convertFromYuv444p(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
void convertFromYuv444p10(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
void convertFromYUV422_10(Picture &destination, const Picture &source, PictureConverter::Holder &holder);
void convertFromYUV422P(Picture &destination, const Picture &source, PictureConverter::Holder &holder);

//! `yuvmatrox422_10` to `uyvy10` over the source format's display area, with
//! separately stored fields and black destination lines above the area.
void transferPackedToPacked(const FrameFormat &sourceFormat, const FrameFormat &destFormat, int sourceStride,
                            int destStride, const uint8_t *source, uint8_t *dest);

} // namespace Media
