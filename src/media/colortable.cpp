/*
 * Makes palettes for indexed pictures, either built in for a given depth or parsed from a stored
 * colour table. Both ways pass each colour through ColorEntry::fromRgb, so luma and chroma always
 * accompany the RGB values. The position of an entry in the list is its palette index, which makes
 * the order of the tables and loops here part of the result.
 */
#include "media/colortable.h"

#include "media/colormatrix.h"
#include "util/binaryreader.h"

#include <QDebug>

namespace Media {

// Uses the three-argument matrix forms, which are BT.601 whatever the picture size. Black gives Y
// 16, Cb 128, Cr 128.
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

namespace {

// Values are 0xRRGGBB; the uint8_t casts cut away the higher bytes after each shift. The alpha of
// these entries is 0, whereas grays() stores 255.
QVector<ColorEntry> colours(std::initializer_list<quint32> rgb)
{
    QVector<ColorEntry> entries;
    entries.reserve(int(rgb.size()));
    for (const quint32 value : rgb)
        entries.append(ColorEntry::fromRgb(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 0));
    return entries;
}

// Runs from white down to black. The count must be at least 2, or the step divides by zero, and
// count - 1 must divide 255 for the last level to reach 0: 4 entries step by 85 and give 255, 170,
// 85, 0.
QVector<ColorEntry> grays(int count)
{
    QVector<ColorEntry> entries;
    const int step = 255 / (count - 1);
    for (int i = 0; i < count; ++i) {
        const uint8_t level = uint8_t(255 - i * step);
        entries.append(ColorEntry::fromRgb(level, level, level, 255));
    }
    return entries;
}

// The 256-colour system palette: the 6 x 6 x 6 cube (its black left out),
// then ramps of ten reds, greens, blues and grays between the cube's steps,
// then black.
QVector<ColorEntry> systemPalette()
{
    static const uint8_t cube[] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    static const uint8_t ramp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    QVector<ColorEntry> entries;
    entries.reserve(256);
    for (const uint8_t r : cube) {
        for (const uint8_t g : cube) {
            for (const uint8_t b : cube) {
                // Black is skipped here and appended last, so the sizes add up to 215 + 4 * 10 + 1
                // = 256 and black lands at index 255.
                if (r || g || b)
                    entries.append(ColorEntry::fromRgb(r, g, b, 0));
            }
        }
    }
    for (const uint8_t v : ramp)
        entries.append(ColorEntry::fromRgb(v, 0, 0, 0));
    for (const uint8_t v : ramp)
        entries.append(ColorEntry::fromRgb(0, v, 0, 0));
    for (const uint8_t v : ramp)
        entries.append(ColorEntry::fromRgb(0, 0, v, 0));
    for (const uint8_t v : ramp)
        entries.append(ColorEntry::fromRgb(v, v, v, 0));
    entries.append(ColorEntry::fromRgb(0, 0, 0, 0));
    return entries;
}

} // namespace

ColorTable ColorTable::defaultFor(int depth)
{
    QVector<ColorEntry> entries;
    switch (depth) {
    case 1:
        entries = colours({0xFFFFFF, 0x000000});
        break;
    case 2:
        entries = colours({0x93655E, 0xFFFFFF, 0xDFD0AB, 0x000000});
        break;
    case 4:
        entries = colours({0xFFFBFF, 0xEFD9BB, 0xE8C9B1, 0x93655E, 0xFCDEE8, 0x9D8891, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                           0x474837, 0x7A5E55, 0xDFD0AB, 0xFFFBF9, 0xE8CAC5, 0x8A7C77, 0x000000});
        break;
    case 8:
        entries = systemPalette();
        break;
    case 34:
        entries = grays(4);
        break;
    case 36:
        entries = grays(16);
        break;
    case 40:
        entries = grays(256);
        break;
    default:
        return ColorTable();
    }
    qDebug() << "pallete for " << depth;
    return ColorTable(depth, entries);
}

ColorTable ColorTable::read(const Binary::Reader &source)
{
    // Works on a copy, which is what keeps the caller's reader where it was.
    Binary::Reader reader(source);
    ColorTable table;
    const Binary::Result<quint32> seed = reader.readUInt32();
    const Binary::Result<quint16> flags = reader.readUInt16();
    const Binary::Result<quint16> size = reader.readUInt16();
    // Set before the check, so a table returned early for a short header still carries these
    // fields, with no entries.
    table.setFields(0, int(seed.value), flags.value);
    if (!seed.ok || !flags.ok || !size.ok)
        return table;
    // The stored size is the last index, read as signed: 255 means 256 entries, and 0xFFFF becomes
    // -1, a count of 0 and an empty table.
    const int count = int(qint16(size.value)) + 1;
    if (count < 1)
        return table;
    // Each entry is 8 bytes: a table cannot hold more entries than its bytes.
    const QByteArray bytes = reader.readBytes(int(qMin<qint64>(qint64(count) * 8, reader.bytesLeft() / 8 * 8)));
    QVector<ColorEntry> entries;
    entries.reserve(bytes.size() / 8);
    for (int i = 0; i + 8 <= bytes.size(); i += 8) {
        // Takes the second byte of a 16-bit field, the low one in big-endian order. Field 2 of the
        // entry at byte 16 is read from byte 21.
        const auto low = [&bytes, i](int field) { return uint8_t(bytes.at(i + 2 * field + 1)); };
        // Entries keep their stored order; the index in field 0 is recorded as alpha and does not
        // place the colour.
        entries.append(ColorEntry::fromRgb(low(1), low(2), low(3), low(0)));
    }
    table.setEntries(entries);
    return table;
}

} // namespace Media
