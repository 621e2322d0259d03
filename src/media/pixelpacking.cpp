/*
 * Looks up the text and bit depth of a pixel packing in one table indexed by the packing's number.
 */
#include "media/pixelpacking.h"

namespace Media {

namespace {

struct PackingRow
{
    const char *name; // nullptr: the value has no text
    int bits;
};

// The row's position is the PixelPacking value, 0 to 38, so rows may only be added at the end and
// in step with the enum.
const PackingRow packingRows[] = {
    {"invalid", 8},   {"yuv411", 8},     {"yuv411p", 8},        {"yuv420", 8},
    {"yuv420p", 8},   {"yuv422", 8},     {"yuv422_10", 10},     {"yuvmatrox422_10", 10},
    {"yuv422p", 8},   {"yuv422p10", 10}, {"yuv444", 8},         {"yuv444p", 8},
    {"yuv444p10", 10}, {"yuv444p12", 12}, {"rgb", 8},           {"rgb555le", 5},
    {"rgba", 8},      {"rgb_studio", 8}, {"rgba_studio", 8},    {"uyvy422", 8},
    {"uyvy10", 10},   {"rgbaja10", 10},  {"argb", 8},           {"bgra", 8},
    {"rgbpal8", 8},   {"mono", 1},       {"bayer", 8},          {"bgr", 8},
    {nullptr, 10},    {"argb16", 16},    {"rgb16", 16},         {"rgb16p", 16},
    {"rgb12p", 12},   {"yuv422_12", 12}, {"yuv444_12", 12},     {"yuv444_10", 10},
    {"yuv4444_fl32", 32}, {nullptr, 10}, {nullptr, 12},
};

const PackingRow *row(int packing)
{
    if (packing < 0 || packing >= int(sizeof(packingRows) / sizeof(packingRows[0])))
        return nullptr;
    return &packingRows[packing];
}

} // namespace

QString pixelPackingName(int packing)
{
    const PackingRow *r = row(packing);
    // Unnamed rows and numbers outside the table read alike here; value 0 has a text of its own,
    // "invalid".
    return QString::fromLatin1(r && r->name ? r->name : "error");
}

int pixelPackingBitDepth(int packing)
{
    const PackingRow *r = row(packing);
    // Rows without text still have a depth: 37 gives 10.
    return r ? r->bits : 8;
}

QString bitDepthName(int depth)
{
    // Depths not listed have no text, so the table's 32 gives "?-bit".
    switch (depth) {
    case 1:
    case 5:
    case 8:
    case 10:
    case 12:
    case 16:
        return QStringLiteral("%1-bit").arg(depth);
    default:
        return QStringLiteral("?-bit");
    }
}

} // namespace Media
