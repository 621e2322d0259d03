/*
 * Works out how many bytes the lines, planes and frames of a pixel packing take. One static table
 * maps each packing to its layout object; it is built in one go and then only read, and
 * forPacking() wraps an entry in a Packing handle. Packed layouts multiply the width by a ratio of
 * bytes per pixel, planar ones divide width and height by sampling steps per plane, and the null
 * layout entered for PackingInvalid ends the process when asked.
 */
#include "media/packingimpl.h"
#include "media/packing.h"

#include <QDebug>

#include <map>
#include <memory>

namespace Media {

namespace {

// Keeps a negative width or height from turning into a huge unsigned size.
quint32 nonNegative(qint64 value)
{
    return value > 0 ? quint32(value) : 0;
}

struct Layouts
{
    std::map<int, std::unique_ptr<PackingImpl>> byPacking;

    Layouts()
    {
        // Bytes per pixel as a fraction, then the line alignment in bytes, 0 for none. The largest
        // ratio is the 16 of PackingYuv4444_fl32; OwnedPicture's size check counts on that, so a
        // wider entry needs a change there.
        struct Packed { PixelPacking packing; int numerator; int denominator; int alignment; };
        static const Packed packed[] = {
            {PackingYuv411, 5, 4, 0},          {PackingYuv420, 5, 4, 0},    {PackingYuv422, 2, 1, 0},
            {PackingYuvMatrox422_10, 40, 16, 128}, {PackingYuv444, 3, 1, 0}, {PackingRgb, 3, 1, 0},
            {PackingRgb555le, 2, 1, 0},        {PackingRgba, 4, 1, 0},      {PackingRgbStudio, 3, 1, 0},
            {PackingRgbaStudio, 4, 1, 0},      {PackingUyvy422, 2, 1, 0},   {PackingUyvy10, 8, 3, 128},
            {PackingRgbAja10, 4, 1, 0},        {PackingArgb, 4, 1, 0},      {PackingBgra, 4, 1, 0},
            {PackingRgbPal8, 1, 1, 0},         {PackingMono, 1, 8, 0},      {PackingBgr, 3, 1, 0},
            {PackingArgb16, 8, 1, 0},          {PackingRgb16, 6, 1, 0},     {PackingYuv422_12, 4, 1, 0},
            {PackingYuv444_12, 6, 1, 0},       {PackingYuv444_10, 6, 1, 0}, {PackingYuv4444_fl32, 16, 1, 0},
            {PackingYuv444Packed10, 6, 1, 0},  {PackingYuv444Packed12, 6, 1, 0},
        };
        // Bytes per sample, then how many pixels across and down share one sample, first for plane
        // 0, then for planes 1 and 2.
        struct Planar { PixelPacking packing; int bytes; int lumaH, lumaV, chromaH, chromaV; };
        static const Planar planar[] = {
            {PackingYuv411p, 1, 1, 1, 4, 1},   {PackingYuv420p, 1, 1, 1, 2, 2},   {PackingYuv422p, 1, 1, 1, 2, 1},
            {PackingYuv422p10, 2, 1, 1, 2, 1}, {PackingYuv444p, 1, 1, 1, 1, 1},   {PackingYuv444p10, 2, 1, 1, 1, 1},
            {PackingYuv444p12, 2, 1, 1, 1, 1}, {PackingRgb16p, 2, 1, 1, 1, 1},    {PackingRgb12p, 2, 1, 1, 1, 1},
        };
        byPacking[PackingInvalid] = std::make_unique<NullPackingImpl>();
        for (const Packed &p : packed)
            byPacking[p.packing] = std::make_unique<PackedPackingImpl>(
                p.packing, Rational(p.numerator, p.denominator, false), p.alignment);
        for (const Planar &p : planar)
            byPacking[p.packing] =
                std::make_unique<PlanarPackingImpl>(p.packing, p.bytes, p.lumaH, p.lumaV, p.chromaH, p.chromaV);
    }
};

const Layouts &layouts()
{
    // Built on the first call, so static initialisers elsewhere can ask for a layout whatever
    // order they run in.
    static const Layouts instance;
    return instance;
}

// The layouts exist before the entry point runs, like the rest of the
// process-wide media tables.
const Layouts &builtAtStart = layouts();

} // namespace

// Fatal for a packing without an entry: a value that may be unknown has to go through hasLayout()
// first.
Packing PackingImpl::forPacking(PixelPacking packing)
{
    const auto &table = layouts().byPacking;
    const auto it = table.find(packing);
    if (it == table.end())
        qFatal("PackingImpl: unknown PixelPacking");
    return Packing(packing, it->second.get());
}

bool PackingImpl::hasLayout(int packing)
{
    return layouts().byPacking.count(packing) != 0;
}

PlanarPackingImpl::PlanarPackingImpl(PixelPacking packing, int bytesPerSample, int lumaH, int lumaV, int chromaH,
                                     int chromaV)
    : m_packing(packing),
      m_bytesPerSample(bytesPerSample),
      m_horizontal{lumaH, chromaH, chromaH},
      m_vertical{lumaV, chromaV, chromaV}
{
}

quint32 PlanarPackingImpl::bytesPerLine(int width, int plane) const
{
    if (plane < 0 || plane >= m_horizontal.size())
        return 0;
    // The inner division drops a remainder: 1921 pixels at a step of 2 give 960 samples, which at
    // 2 bytes each make 1920 bytes.
    const Rational r = m_bytesPerSample * Rational(width / m_horizontal[plane]);
    if (!r.isInteger()) {
        qWarning() << "PlanarPackingImpl: doesn't work for this width";
        return 0;
    }
    return nonNegative(r.toInt());
}

quint32 PlanarPackingImpl::bytesForPlane(const FrameSize &size, int plane) const
{
    if (plane < 0 || plane >= m_vertical.size())
        return 0;
    return nonNegative(size.height() / m_vertical[plane]) * bytesPerLine(size.width(), plane);
}

quint32 PlanarPackingImpl::fullBytesForFrame(const FrameSize &size) const
{
    quint32 total = 0;
    for (int plane = 0; plane < planeCount(); ++plane)
        total += fullBytesForPlane(size, plane);
    return total;
}

quint32 PackedPackingImpl::bytesPerLine(int width, int) const
{
    const Rational r = Rational(width) * m_bytesPerPixel;
    if (r.isInteger())
        return nonNegative(r.toInt());
    // Only layouts with a line alignment accept a line that ends inside a byte, rounded up to an
    // even count: 1280 x 8 / 3 = 3413.33 gives 3414. Others, such as 100 pixels of PackingMono at
    // 12.5 bytes, warn and give 0.
    if (m_lineAlignment != 0) {
        qint64 bytes = qint64(r.toInt()) + 1;
        if (bytes % 2 != 0)
            ++bytes;
        return nonNegative(bytes);
    }
    qWarning() << "PackedPackingImpl: doesn't work for this width";
    return 0;
}

quint32 PackedPackingImpl::bytesForPlane(const FrameSize &size, int plane) const
{
    return bytesPerLine(size.width(), plane) * nonNegative(size.height());
}

quint32 PackedPackingImpl::fullBytesPerLine(const FrameSize &size, int plane) const
{
    if (m_lineAlignment == 0)
        return bytesPerLine(size.width(), plane);
    const Rational r = Rational(size.width()) * m_bytesPerPixel;
    const qint64 v = r.toInt();
    if (r.isInteger() && v % m_lineAlignment == 0)
        return nonNegative(v);
    // Fills the line up to the next multiple: 3413 is 85 past a multiple of 128, so 43 more make
    // 3456. A leftover fraction costs a whole step: 205 pixels at 40 / 16 are 512.5 bytes and take
    // 640.
    return nonNegative(v + (m_lineAlignment - v % m_lineAlignment));
}

quint32 PackedPackingImpl::fullBytesForPlane(const FrameSize &size, int plane) const
{
    return fullBytesPerLine(size, plane) * nonNegative(size.height());
}

bool PackedPackingImpl::hasBlocks() const
{
    // True when one pixel is not a whole number of bytes, as with 5 / 4 or 8 / 3.
    return !(Rational(1) * m_bytesPerPixel).isInteger();
}

int PackedPackingImpl::pixelsPerBlock(int) const
{
    // Relies on the table's ratio staying unreduced: 40 / 16 gives 16, while 5 / 2 would give 2.
    return m_packing == PackingYuvMatrox422_10 ? m_bytesPerPixel.denominator() : 1;
}

int NullPackingImpl::planeCount() const
{
    // qFatal() does not return, so this method and the ones below need no return statement.
    qFatal("NullPackingImpl::planeCount called");
}

quint32 NullPackingImpl::bytesForPlane(const FrameSize &, int) const
{
    qFatal("NullPackingImpl::bytesForPlane called");
}

quint32 NullPackingImpl::bytesPerLine(int, int) const
{
    qFatal("NullPackingImpl::bytesPerLine called");
}

quint32 NullPackingImpl::fullBytesForPlane(const FrameSize &, int) const
{
    qFatal("NullPackingImpl::fullBytesForPlane called");
}

quint32 NullPackingImpl::fullBytesPerLine(const FrameSize &, int) const
{
    qFatal("NullPackingImpl::fullBytesPerLine called");
}

quint32 NullPackingImpl::fullBytesForFrame(const FrameSize &) const
{
    qFatal("NullPackingImpl::fullBytesForFrame called");
}

bool NullPackingImpl::hasBlocks() const
{
    qFatal("NullPackingImpl::fullBytesForFrame called");
}

int NullPackingImpl::pixelsPerBlock(int) const
{
    qFatal("NullPackingImpl::pixelsPerBlock called");
}

} // namespace Media
