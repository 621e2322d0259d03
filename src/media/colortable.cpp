#include "media/colortable.h"

#include "media/colormatrix.h"

namespace Media {

ColorEntry ColorEntry::fromRgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    ColorEntry e;
    e.r = r;
    e.g = g;
    e.b = b;
    e.a = a;
    e.y = ColorMatrix::rgbToY(r, g, b);
    e.cb = ColorMatrix::rgbToCb(r, g, b);
    e.cr = ColorMatrix::rgbToCr(r, g, b);
    return e;
}

} // namespace Media
