#pragma once

#include <QVector>

#include <cstdint>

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
