#pragma once

#include <QVector>

#include <cstdint>

namespace Binary {
class Reader;
}

namespace Media {

//! One palette colour together with its luma and chroma, which the reader that
//! fills a palette computes once so the per-pixel work is a lookup.
struct ColorEntry
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    uint8_t y = 0;
    uint8_t cb = 0;
    uint8_t cr = 0;

    static ColorEntry fromRgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    bool operator==(const ColorEntry &o) const
    {
        return r == o.r && g == o.g && b == o.b && a == o.a && y == o.y && cb == o.cb && cr == o.cr;
    }
};

//! The palette of an indexed-colour picture.
class ColorTable
{
public:
    ColorTable() = default;
    ColorTable(int depth, const QVector<ColorEntry> &entries) : m_depth(depth), m_entries(entries) {}

    //! The palette QuickTime assumes for a sample description's bit depth
    //! when the description stores none: colour tables for 1, 2, 4 and 8
    //! bits, gray ramps for 34, 36 and 40 (2, 4 and 8-bit gray); an empty
    //! table for every other depth. Its depth field is the bit depth.
    static ColorTable defaultFor(int depth);
    //! A QuickTime colour table (seed, flags, size, then size + 1 entries of
    //! index, red, green, blue as 16-bit values of which the low bytes count)
    //! read at the reader's position; the reader is not moved. The depth field
    //! is 0, the other two hold the seed and the flags; each entry's extra
    //! byte holds the low byte of its index.
    static ColorTable read(const Binary::Reader &reader);

    int depth() const { return m_depth; }
    int field2() const { return m_field2; }
    int field3() const { return m_field3; }
    void setFields(int depth, int field2, int field3)
    {
        m_depth = depth;
        m_field2 = field2;
        m_field3 = field3;
    }

    const QVector<ColorEntry> &entries() const { return m_entries; }
    void setEntries(const QVector<ColorEntry> &entries) { m_entries = entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return m_entries.size(); }

    bool operator==(const ColorTable &o) const
    {
        return m_depth == o.m_depth && m_field2 == o.m_field2 && m_field3 == o.m_field3 && m_entries == o.m_entries;
    }

private:
    int m_depth = 0;
    int m_field2 = 0;
    int m_field3 = 0;
    QVector<ColorEntry> m_entries;
};

} // namespace Media
