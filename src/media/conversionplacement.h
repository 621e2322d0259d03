#pragma once

#include "media/frameformat.h"

namespace Media {

class Picture;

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
    //! True when both areas lie inside their frames (a conversion reads and
    //! writes nothing else).
    bool isInside() const;
};

} // namespace Media
