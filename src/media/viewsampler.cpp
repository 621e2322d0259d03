#include "media/viewsampler.h"

#include "media/bandpool.h"
#include "media/fielddominance.h"
#include "media/picture.h"
#include "media/pixeltransfer.h"
#include "media/viewsampler_p.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Media {

namespace ViewKernels {

void blendColumns(const uint8_t *line, const int32_t *x0, const int32_t *x1, const uint16_t *f, int count,
                  uint8_t *out, Path path)
{
    int i = 0;
#if defined(__SSE2__)
    if (path == Path::Vector) {
        // The gather stays scalar (SSE2 has none); the arithmetic is eight
        // columns a step. No sum passes 255 * 256 + 128, so 16 bits hold it.
        const __m128i one = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
        for (; i + 8 <= count; i += 8) {
            const int32_t *p = x0 + i, *q = x1 + i;
            const __m128i a = _mm_setr_epi16(line[p[0]], line[p[1]], line[p[2]], line[p[3]], line[p[4]], line[p[5]],
                                             line[p[6]], line[p[7]]);
            const __m128i b = _mm_setr_epi16(line[q[0]], line[q[1]], line[q[2]], line[q[3]], line[q[4]], line[q[5]],
                                             line[q[6]], line[q[7]]);
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(f + i));
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(one, w)),
                                                            _mm_mullo_epi16(b, w)),
                                              half);
            const __m128i r = _mm_srli_epi16(sum, 8);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(r, r));
        }
    }
#else
    Q_UNUSED(path)
#endif
    for (; i < count; ++i)
        out[i] = uint8_t((line[x0[i]] * (256 - f[i]) + line[x1[i]] * f[i] + 128) >> 8);
}

void averagePairs(const uint8_t *line, int count, uint8_t *out)
{
    // Vectorised by the compiler as it stands (16 columns a step).
    for (int i = 0; i < count; ++i)
        out[i] = uint8_t((line[2 * i] + line[2 * i + 1] + 1) >> 1);
}

void blendRows(const uint8_t *a, const uint8_t *b, int weight, int count, uint8_t *out)
{
    // Vectorised by the compiler as it stands (16 samples a step).
    for (int i = 0; i < count; ++i)
        out[i] = uint8_t((a[i] * (256 - weight) + b[i] * weight + 128) >> 8);
}

void unpackV210(const uint8_t *line, int width, uint8_t *y, uint8_t *cb, uint8_t *cr)
{
    // Each 32-bit word holds three 10-bit samples; a group of four words six
    // pixels: Cb0 Y0 Cr0 | Y1 Cb1 Y2 | Cr1 Y3 Cb2 | Y4 Cr2 Y5. Each word is
    // read once.
    const int groups = width / 6;
    auto sample = [line](int group, int k) {
        uint32_t word;
        std::memcpy(&word, line + 16 * size_t(group) + 4 * size_t(k / 3), 4);
        return uint8_t(word >> (10 * (k % 3) + 2));
    };
    for (int g = 0; g < groups; ++g) {
        uint32_t w[4];
        std::memcpy(w, line + 16 * size_t(g), 16);
        uint8_t *py = y + 6 * size_t(g), *pb = cb + 3 * size_t(g), *pr = cr + 3 * size_t(g);
        pb[0] = uint8_t(w[0] >> 2), py[0] = uint8_t(w[0] >> 12), pr[0] = uint8_t(w[0] >> 22);
        py[1] = uint8_t(w[1] >> 2), pb[1] = uint8_t(w[1] >> 12), py[2] = uint8_t(w[1] >> 22);
        pr[1] = uint8_t(w[2] >> 2), py[3] = uint8_t(w[2] >> 12), pb[2] = uint8_t(w[2] >> 22);
        py[4] = uint8_t(w[3] >> 2), pr[2] = uint8_t(w[3] >> 12), py[5] = uint8_t(w[3] >> 22);
    }
    // A last, partial group: only its pixels inside the width.
    const int rest = width - 6 * groups;
    for (int x = 0; x < rest; ++x) {
        y[6 * groups + x] = sample(groups, 2 * x + 1);
        if (x % 2 == 0) {
            cb[3 * groups + x / 2] = sample(groups, 2 * x);
            cr[3 * groups + x / 2] = sample(groups, 2 * x + 2);
        }
    }
}

void widenChroma(const uint8_t *line, int chromaWidth, int width, uint8_t *out)
{
    // Column x of a 4:2:2 line: sample x / 2 on even columns, the halves of
    // the two around it on odd ones (the last sample again at the end).
    const int pairs = std::min(chromaWidth - 1, width / 2);
    for (int k = 0; k < pairs; ++k) {
        out[2 * k] = line[k];
        out[2 * k + 1] = uint8_t((line[k] >> 1) + (line[k + 1] >> 1));
    }
    for (int x = 2 * std::max(0, pairs); x < width; ++x)
        out[x] = line[std::min(x >> 1, chromaWidth - 1)];
}

} // namespace ViewKernels

namespace {

// Blend weights are in 1/256.
constexpr int WeightBits = 8;
constexpr int WeightOne = 1 << WeightBits;

enum class Kind { Planar8, Planar16, Uyvy10, Yuyv8, Uyvy8 };
// How a chroma sample of a 4:4:4 column is made, as the 4:4:4 conversion makes it.
enum class Chroma { Same, Replicated, Interpolated };

struct Source
{
    const uint8_t *plane[3] = {};
    int stride[3] = {};
    int width = 0;
    int height = 0;
    int chromaWidth = 0;
    //! 1 for 4:2:0 (chroma lines follow the unswapped line), else 0.
    int chromaLineShift = 0;
    bool swap = false;
};

inline uint8_t blend(int a, int b, int f)
{
    return uint8_t((a * (WeightOne - f) + b * f + WeightOne / 2) >> WeightBits);
}

//! One sample of 16-bit little-endian 10-bit words narrowed to 8 bits.
inline int narrow(const uint8_t *line, int index)
{
    uint16_t v;
    std::memcpy(&v, line + 2 * size_t(index), 2);
    return uint8_t(v >> 2);
}

template <Kind K>
inline int sampleAt(const uint8_t *line, int index)
{
    return K == Kind::Planar16 ? narrow(line, index) : line[index];
}

//! Chroma of 4:4:4 column x from a chroma line of cw samples.
template <Kind K, Chroma C>
inline int chromaAt(const uint8_t *line, int x, int cw)
{
    if (C == Chroma::Same)
        return sampleAt<K>(line, x);
    const int k = x >> 1;
    if (C == Chroma::Replicated || k >= cw - 1)
        return sampleAt<K>(line, std::min(k, cw - 1));
    return (x & 1) ? (sampleAt<K>(line, k) >> 1) + (sampleAt<K>(line, k + 1) >> 1) : sampleAt<K>(line, k);
}

//! Where each output column reads a line: the source samples below and
//! after it and the weight of the latter, for luma and for chroma.
struct Columns
{
    enum Shape {
        General,
        Pairs, // column i halfway between samples 2i and 2i + 1
        Same,  // column i is sample i
    };
    struct Table
    {
        const int32_t *x0 = nullptr;
        const int32_t *x1 = nullptr;
        Shape shape = General;
    };
    Table luma;
    Table chroma;
    const uint16_t *f = nullptr;
    int count = 0;
};

Columns::Shape shapeOf(const int32_t *x0, const int32_t *x1, const uint16_t *f, int count)
{
    bool pairs = true, same = true;
    for (int i = 0; i < count && (pairs || same); ++i) {
        pairs = pairs && x0[i] == 2 * i && x1[i] == 2 * i + 1 && f[i] == WeightOne / 2;
        same = same && x0[i] == i && x1[i] == i;
    }
    return same ? Columns::Same : pairs ? Columns::Pairs : Columns::General;
}

void resampleRow(const uint8_t *line, const Columns::Table &table, const Columns &c, uint8_t *out)
{
    switch (table.shape) {
    case Columns::Same: std::memcpy(out, line, size_t(c.count)); break;
    case Columns::Pairs: ViewKernels::averagePairs(line, c.count, out); break;
    case Columns::General: ViewKernels::blendColumns(line, table.x0, table.x1, c.f, c.count, out); break;
    }
}

//! One source line, resampled across: luma from lumaLine, chroma from
//! chromaLine. `unpacked` holds a "v210" or packed 8-bit 4:2:2 line as 8-bit
//! planes, or a 4:2:2 chroma line widened to 4:4:4.
template <Kind K, Chroma C>
void sampleLine(const Source &s, int lumaLine, int chromaLine, const Columns &c, uint8_t *unpacked, uint8_t *y,
                uint8_t *u, uint8_t *v)
{
    const uint8_t *ly = s.plane[0] + size_t(lumaLine) * s.stride[0];
    if (K == Kind::Uyvy10) {
        // Chroma of a pixel pair is the pair's: read as 4:2:2 replicated.
        const size_t groups = size_t(s.width + 5) / 6;
        uint8_t *cb = unpacked + 6 * groups, *cr = cb + 3 * groups;
        ViewKernels::unpackV210(ly, s.width, unpacked, cb, cr);
        resampleRow(unpacked, c.luma, c, y);
        resampleRow(cb, c.chroma, c, u);
        resampleRow(cr, c.chroma, c, v);
        return;
    }
    if (K == Kind::Yuyv8 || K == Kind::Uyvy8) {
        // As "v210": the pair's chroma read as 4:2:2 replicated, so no 4:4:4
        // picture is made first.
        uint8_t *cb = unpacked + s.width, *cr = cb + (s.width + 1) / 2;
        packed422ToPlanarLine(K == Kind::Uyvy8, s.width, ly, unpacked, cb, cr);
        resampleRow(unpacked, c.luma, c, y);
        resampleRow(cb, c.chroma, c, u);
        resampleRow(cr, c.chroma, c, v);
        return;
    }
    if (K == Kind::Planar8)
        resampleRow(ly, c.luma, c, y);
    else
        for (int i = 0; i < c.count; ++i)
            y[i] = blend(sampleAt<K>(ly, c.luma.x0[i]), sampleAt<K>(ly, c.luma.x1[i]), c.f[i]);
    const int cw = s.chromaWidth;
    if (cw < 1) {
        // A picture one pixel wide has no chroma column of its own.
        std::memset(u, 128, size_t(c.count));
        std::memset(v, 128, size_t(c.count));
        return;
    }
    const uint8_t *lu = s.plane[1] + size_t(chromaLine) * s.stride[1];
    const uint8_t *lv = s.plane[2] + size_t(chromaLine) * s.stride[2];
    if (K == Kind::Planar8 && C != Chroma::Interpolated) {
        resampleRow(lu, c.chroma, c, u);
        resampleRow(lv, c.chroma, c, v);
        return;
    }
    if (K == Kind::Planar8) {
        // 4:2:2 chroma widened to 4:4:4 once a line, then read as luma is.
        ViewKernels::widenChroma(lu, cw, s.width, unpacked);
        resampleRow(unpacked, c.luma, c, u);
        ViewKernels::widenChroma(lv, cw, s.width, unpacked);
        resampleRow(unpacked, c.luma, c, v);
        return;
    }
    for (int i = 0; i < c.count; ++i) {
        const int a = c.luma.x0[i], b = c.luma.x1[i], f = c.f[i];
        u[i] = blend(chromaAt<K, C>(lu, a, cw), chromaAt<K, C>(lu, b, cw), f);
        v[i] = blend(chromaAt<K, C>(lv, a, cw), chromaAt<K, C>(lv, b, cw), f);
    }
}

using LineSampler = void (*)(const Source &, int, int, const Columns &, uint8_t *, uint8_t *, uint8_t *, uint8_t *);

//! The position of output sample i of n over a source of size samples:
//! the source sample below it and the weight of the one after.
inline void position(int i, int n, int size, int &first, int &weight)
{
    // Centre to centre: ((i + 0.5) * size / n - 0.5) in 1/256.
    const qint64 at = ((2 * qint64(i) + 1) * size - n) * WeightOne / (2 * qint64(n));
    if (at <= 0) {
        first = 0;
        weight = 0;
        return;
    }
    first = int(at >> WeightBits);
    weight = int(at & (WeightOne - 1));
    if (first >= size - 1) {
        first = size - 1;
        weight = 0;
    }
}

inline int swappedLine(int line, int height, bool swap)
{
    if (!swap)
        return line;
    const int other = line ^ 1;
    return other < height ? other : line;
}

void pack(const uint8_t *y, const uint8_t *u, const uint8_t *v, int width, const ViewSampler::Target &target,
          uint8_t *out)
{
    switch (target.output) {
    case ViewSampler::Output::Ycbcr24:
        yuv444pInterleave(width, 1, y, u, v, out);
        break;
    case ViewSampler::Output::Rgb24:
        yuv444pToRgb24(width, 1, y, u, v, out, target.matrix);
        break;
    case ViewSampler::Output::Bgrx32: {
        // Through RGB in pieces that stay in the first level cache.
        constexpr int Piece = 256;
        uint8_t rgb[3 * Piece];
        for (int x = 0; x < width; x += Piece) {
            const int n = std::min(Piece, width - x);
            yuv444pToRgb24(n, 1, y + x, u + x, v + x, rgb, target.matrix);
            uint8_t *d = out + 4 * size_t(x);
            for (int i = 0; i < n; ++i) {
                d[4 * i] = rgb[3 * i + 2];
                d[4 * i + 1] = rgb[3 * i + 1];
                d[4 * i + 2] = rgb[3 * i];
                d[4 * i + 3] = 255;
            }
        }
        break;
    }
    }
}

LineSampler lineSamplerFor(PixelPacking packing, Source &s)
{
    switch (packing) {
    case PackingYuv420p:
        s.chromaLineShift = 1;
        return sampleLine<Kind::Planar8, Chroma::Replicated>;
    case PackingYuv422p: return sampleLine<Kind::Planar8, Chroma::Interpolated>;
    case PackingYuv444p: return sampleLine<Kind::Planar8, Chroma::Same>;
    case PackingYuv422p10: return sampleLine<Kind::Planar16, Chroma::Replicated>;
    case PackingYuv444p10: return sampleLine<Kind::Planar16, Chroma::Same>;
    case PackingUyvy10: return sampleLine<Kind::Uyvy10, Chroma::Same>;
    case PackingYuv422: return sampleLine<Kind::Yuyv8, Chroma::Same>;
    case PackingUyvy422: return sampleLine<Kind::Uyvy8, Chroma::Same>;
    default: return nullptr;
    }
}

//! Whether the planes hold the lines [start, start + height) of a layout.
bool holds(const Picture &picture, PixelPacking packing, int start, int width, int height)
{
    if (packing == PackingUyvy10)
        return picture.plane(0).covers(start, height, 0, ((width - 1) / 6 + 1) * 16);
    if (packing == PackingYuv422 || packing == PackingUyvy422)
        return picture.plane(0).covers(start, height, 0, 2 * width);
    if (picture.planeCount() != 3)
        return false;
    const int bytes = packing == PackingYuv422p10 || packing == PackingYuv444p10 ? 2 : 1;
    const int chromaWidth = packing == PackingYuv444p || packing == PackingYuv444p10 ? width : width / 2;
    const int shift = packing == PackingYuv420p ? 1 : 0;
    if (!picture.plane(0).covers(start, height, 0, width * bytes))
        return false;
    for (int i = 1; i < 3; ++i) {
        if (!picture.plane(i).covers(start >> shift, std::max(1, height >> shift), 0, chromaWidth * bytes))
            return false;
    }
    return true;
}

const uint8_t *lineAt(const Plane &plane, int line)
{
    const uchar *base = plane.data().constData();
    return base ? base + qint64(line) * plane.stride() : nullptr;
}

} // namespace

int ViewSampler::lineStepFor(int height, int dominance)
{
    return height >= 480 && !isProgressiveDominance(dominance) ? 2 : 1;
}

int ViewSampler::lineStepFor(const Picture &picture)
{
    return lineStepFor(picture.activeSize().height(), picture.dominance());
}

int ViewSampler::bytesPerPixel(Output output)
{
    return output == Output::Bgrx32 ? 4 : 3;
}

bool ViewSampler::sample(const Picture &picture, int lineStep, const Target &target)
{
    if (picture.isNull()) {
        qWarning() << "ViewSampler::sample: null picture";
        return false;
    }
    if (target.width < 1 || target.height < 1 || target.width > Picture::MaxDimension
        || target.height > Picture::MaxDimension || !target.data
        || target.stride < target.width * bytesPerPixel(target.output) || (lineStep != 1 && lineStep != 2)) {
        qWarning() << "ViewSampler::sample: no target of" << target.width << "x" << target.height;
        return false;
    }
    const FrameSize active = picture.activeSize();
    if (active.width() < 1 || active.height() < lineStep) {
        qWarning() << "ViewSampler::sample: no area to sample in" << active;
        return false;
    }
    Source probe;
    if (lineSamplerFor(picture.packing(), probe))
        return sampleDirect(picture, lineStep, target);
    // Any other layout: the active area in 4:4:4 first, in memory kept for
    // the next picture of its size.
    const FrameGeometry geometry(active);
    if (m_converted.isNull() || m_converted.picture().geometry() != geometry) {
        m_converted = OwnedPicture();
        m_converted = OwnedPicture(PackingYuv444p, 1, 1, geometry, ColorTable());
        if (m_converted.isNull()) {
            qWarning() << "ViewSampler::sample: no memory for a picture of" << active;
            return false;
        }
    }
    m_converted.picture().setYcbcrMatrix(picture.ycbcrMatrix());
    if (!Picture::convertActiveTo(m_converted.picture(), picture))
        return false;
    return sampleDirect(m_converted.picture(), lineStep, target);
}

bool ViewSampler::sampleDirect(const Picture &picture, int lineStep, const Target &target)
{
    Source s;
    const PixelPacking packing = picture.packing();
    const LineSampler sampleLine = lineSamplerFor(packing, s);
    const FrameSize active = picture.activeSize();
    const int start = picture.geometry().top();
    s.width = active.width();
    s.height = active.height();
    // Rows of the active area from their first column, as the conversion to
    // 4:4:4 reads them.
    if (!holds(picture, packing, start, s.width, s.height)) {
        qWarning() << "ViewSampler::sample: the planes do not hold" << active;
        return false;
    }
    const bool packed = packing == PackingUyvy10 || packing == PackingYuv422 || packing == PackingUyvy422;
    const int planes = packed ? 1 : 3;
    for (int i = 0; i < planes; ++i) {
        s.plane[i] = lineAt(picture.plane(i), i == 0 ? start : start >> s.chromaLineShift);
        s.stride[i] = picture.plane(i).stride();
        if (!s.plane[i])
            return false;
    }
    s.chromaWidth = packing == PackingYuv444p || packing == PackingYuv444p10 ? s.width : s.width / 2;
    // The conversion to 4:4:4 swaps the lines of planar pictures stored in
    // the other field order.
    s.swap = !packed && picture.physicalDominance() != 0 && picture.physicalDominance() != 1;

    const int width = target.width, height = target.height;
    const int lines = s.height / lineStep;
    m_x0.resize(size_t(width));
    m_x1.resize(size_t(width));
    m_fx.resize(size_t(width));
    for (int i = 0; i < width; ++i) {
        int first = 0, weight = 0;
        position(i, width, s.width, first, weight);
        m_x0[size_t(i)] = first;
        m_x1[size_t(i)] = std::min(first + 1, s.width - 1);
        m_fx[size_t(i)] = uint16_t(weight);
    }
    // Chroma columns where a chroma sample serves two pixels and is read as
    // it is: 4:2:0 and the pairs of the packed layouts (whose last pair may
    // be partial).
    Columns columns;
    columns.f = m_fx.data();
    columns.count = width;
    columns.luma = {m_x0.data(), m_x1.data(), shapeOf(m_x0.data(), m_x1.data(), m_fx.data(), width)};
    columns.chroma = columns.luma;
    if (packing == PackingYuv420p || packed) {
        const int last = packed ? (s.width + 1) / 2 - 1 : std::max(0, s.chromaWidth - 1);
        m_cx0.resize(size_t(width));
        m_cx1.resize(size_t(width));
        for (int i = 0; i < width; ++i) {
            m_cx0[size_t(i)] = std::min(m_x0[size_t(i)] >> 1, last);
            m_cx1[size_t(i)] = std::min(m_x1[size_t(i)] >> 1, last);
        }
        columns.chroma = {m_cx0.data(), m_cx1.data(), shapeOf(m_cx0.data(), m_cx1.data(), m_fx.data(), width)};
    }

    // The work follows the source lines read as much as the pixels written
    // (a "v210" line is unpacked whole, and a wide line is read from memory
    // whole): bands by the larger of the two, so that a UHD picture sampled
    // on its way to the view is not one thread's work, which on a busy
    // machine made it miss its time.
    const int bandCount =
        std::min(height, std::max(BandPool::areaBandCount(width, height, BandPool::Work::Arithmetic),
                                  BandPool::areaBandCount(s.width, std::min(lines, 2 * height),
                                                          BandPool::Work::Arithmetic)));
    const QVector<BandPool::Band> bands = BandPool::split(height, bandCount);
    // Each band: two resampled source lines (Y, Cb, Cr each), the blended
    // line and, for "v210", one source line as 8-bit planes (for 4:2:2, one
    // chroma line widened to 4:4:4).
    const size_t unpackBytes = packing == PackingUyvy10   ? 12 * (size_t(s.width + 5) / 6)
                               : packing == PackingYuv422p ? size_t(s.width)
                               : packed                    ? size_t(s.width) + 2 * (size_t(s.width + 1) / 2)
                                                           : 0;
    const size_t bandBytes = 9 * size_t(width) + unpackBytes;
    m_lines.resize(bandBytes * size_t(bands.size()));
    BandPool::instance().run(bands, [&](int first, int count) {
        const auto band = std::find_if(bands.begin(), bands.end(), [first](const BandPool::Band &b) {
            return b.first == first;
        });
        uint8_t *scratch = m_lines.data() + bandBytes * size_t(band - bands.begin());
        uint8_t *rows[2] = {scratch, scratch + 3 * size_t(width)};
        int held[2] = {-1, -1};
        uint8_t *blended = scratch + 6 * size_t(width);
        uint8_t *unpacked = scratch + 9 * size_t(width);
        auto resampled = [&](int line, int keep) {
            for (int k = 0; k < 2; ++k) {
                if (held[k] == line)
                    return rows[k];
            }
            const int k = held[0] == keep ? 1 : held[1] == keep ? 0 : (held[0] < held[1] ? 0 : 1);
            const int frameLine = line * lineStep;
            const int lumaLine = swappedLine(frameLine, s.height, s.swap);
            const int chromaLine = s.chromaLineShift
                                       ? std::max(0, std::min(frameLine >> 1, (s.height >> 1) - 1))
                                       : lumaLine;
            sampleLine(s, lumaLine, chromaLine, columns, unpacked, rows[k], rows[k] + width,
                       rows[k] + 2 * size_t(width));
            held[k] = line;
            return rows[k];
        };
        for (int j = first; j < first + count; ++j) {
            int top = 0, weight = 0;
            position(j, height, lines, top, weight);
            const uint8_t *a = resampled(top, top + 1);
            const uint8_t *row = a;
            if (weight != 0) {
                const uint8_t *b = resampled(std::min(top + 1, lines - 1), top);
                ViewKernels::blendRows(a, b, weight, 3 * width, blended);
                row = blended;
            }
            pack(row, row + width, row + 2 * size_t(width), width, target, target.data + size_t(j) * target.stride);
        }
    });
    return true;
}

} // namespace Media
