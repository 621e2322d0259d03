/*
 * Scales 4:4:4 planar pictures by picking or filtering samples, into planar 8-bit layouts, planar
 * 16-bit samples or 24-bit RGB. The 8-bit planar scalers share one path: the function made by
 * KELM_PLANAR_SCALER fills in tight strides, dispatchPlanarBands checks the planes and splits the
 * destination into bands, and the band function runs nearestBand or fixedRatioBand. The 16-bit and
 * RGB scalers do not use the band pool and run on the calling thread. All of them get their source
 * lines from forLinePairs, so a change there moves lines in every output. No state is kept between
 * calls.
 */
#include "media/picturescaling.h"

#include "media/bandpool.h"
#include "media/colormatrix.h"
#include "media/pixeltransfer.h"

#include <QtGlobal>

#include <cstring>

namespace Media {

namespace {

// Columns are 16.16 fixed point in 64 bits: a 32-bit accumulator (or a 16-bit
// column) wraps for wide pictures and would index before the line.
inline uint64_t stepOf(int from, int to)
{
    // The division truncates, so the last destination column cannot land past the source: 1920 to
    // 720 gives 174762 (about 2.67), and column 719 maps to 1917. A zero or negative size gives
    // step 0 instead of a division by zero, and every column then reads column 0.
    return to > 0 && from > 0 ? uint64_t((int64_t(from) << 16) / to) : 0;
}

inline int column(uint64_t acc)
{
    // Drops the fraction, so a position between two samples takes the left one: 3.75 gives 3.
    return int(acc >> 16);
}

//! Walks destination lines [first, first + count) in pairs; f(destLine, srcLine, firstOfPair).
template <typename F>
void forLinePairs(int first, int count, int srcHeight, int destHeight, F f)
{
    // The pair index is counted from the top of the picture through first / 2, so a band that
    // starts on an even line reads the same source lines as a run over the whole picture would.
    const int64_t yStep = stepOf(srcHeight, destHeight);
    const int end = first + count;
    const int lastSource = qMax(0, srcHeight - 1);
    for (int line = first, k = 0; line < end; line += 2, ++k) {
        const int sy = int((2 * yStep * (first / 2 + k)) >> 16) & ~1;
        f(line, qMin(sy, lastSource), k);
        // An odd count ends on half a pair; without this test f would be handed a line of the next
        // band, or one below the picture.
        if (line + 1 < end)
            f(line + 1, qMin(sy + 1, lastSource), k);
    }
}

//! The samples [p, p + n) of a line, taken from a padded copy near its end so no
//! read leaves the line.
inline const uint8_t *window(const uint8_t *line, int width, int p, int n, uint8_t *spare)
{
    // Inside the line the samples are used in place and spare stays untouched.
    if (p + n <= width)
        return line + p;
    // Columns past the end repeat the last sample: for 24 samples from column 1900 of a 1920 wide
    // line, the last four are all column 1919.
    for (int i = 0; i < n; ++i)
        spare[i] = line[qBound(0, p + i, width - 1)];
    // The result may point into the caller's buffer, so spare must hold n bytes and live as long
    // as the result is read.
    return spare;
}

inline void copyClipped(uint8_t *dst, const uint8_t *src, int x, int n, int width)
{
    // Groups of 8 luma and 4 chroma samples can overhang the line. With a width of 9 the second
    // group starts at 8 and writes one luma sample; its chroma starts at 4 in a chroma line of 4,
    // so m is 0 and nothing is written.
    const int m = qMin(n, width - x);
    if (m > 0)
        std::memcpy(dst + x, src, size_t(m));
}

// Destination layouts. C444 is used with nearestBand only; fixedRatioBand writes subsampled
// chroma.
enum class Chroma { C444, C422, C420 };

// 4:2:0 chroma comes from the first line of each pair. A band that starts on an
// odd line shares its first chroma line with the band above, which writes it;
// an odd last line has no chroma line of its own in the 4:2:0 layout.
template <Chroma C, typename LumaGroup>
void fixedRatioBand(int first, int count, const TransferPlanarSrcParams &src, const TransferPlanarDestParams &dst,
                    LumaGroup luma)
{
    const uint64_t xStep = stepOf(src.width, dst.width);
    // The position advances by whole groups and keeps its fraction, so rounding does not pile up:
    // from 1920 to 720 a group spans 21.33 source columns, and groups start at 0, 21 and 42.
    const uint64_t groupStep = 8 * xStep;
    // Distance between the source columns of neighbouring chroma samples, rounded down to an even
    // number: 5.33 becomes 4 for 1920 to 720, and 2.67 and 3 both become 2 for 1440 and 1280.
    const int d = int((2 * int64_t(xStep)) >> 16) & ~1;
    // A chroma stride of 0 means half the luma stride, which is what the overload with tight
    // planes relies on.
    const int chromaStride = dst.chromaStride > 0 ? dst.chromaStride : dst.stride / 2;
    const int chromaWidth = dst.width / 2;
    forLinePairs(first, count, src.height, dst.height, [&](int line, int sy, int k) {
        const uint8_t *sY = src.y + size_t(sy) * src.stride;
        uint8_t *dY = dst.y + size_t(line) * dst.stride;
        const bool chroma = C == Chroma::C422
                            || (((line - first) & 1) == 0 && !(k == 0 && (first & 1)) && line / 2 < dst.height / 2);
        // One source stride serves all three planes, since 4:4:4 chroma lines are as long as luma
        // lines.
        const uint8_t *sU = src.u + size_t(sy) * src.stride;
        const uint8_t *sV = src.v + size_t(sy) * src.stride;
        const int chromaLine = C == Chroma::C422 ? line : line / 2;
        uint8_t *dU = dst.u + size_t(chromaLine) * chromaStride;
        uint8_t *dV = dst.v + size_t(chromaLine) * chromaStride;
        uint64_t acc = 0;
        for (int x = 0; x < dst.width; x += 8, acc += groupStep) {
            const int p = column(acc);
            // The luma function always delivers 8 samples, also for a group that overhangs the
            // line, so they go through a local buffer and are clipped on the way out.
            uint8_t out[8];
            luma(sY, src.width, p, out);
            copyClipped(dY, out, x, 8, dst.width);
            if (chroma) {
                uint8_t cu[4], cv[4];
                for (int i = 0; i < 4; ++i) {
                    // Holds the group's later chroma columns inside the source line near its right
                    // end.
                    const int c = qMin(p + i * d, src.width - 1);
                    cu[i] = sU[c];
                    cv[i] = sV[c];
                }
                copyClipped(dU, cu, x / 2, 4, chromaWidth);
                copyClipped(dV, cv, x / 2, 4, chromaWidth);
            }
        }
    });
}

// Turns 24 samples into nine, three per resample8to3 call packed from the low byte up, and keeps
// eight. The ninth belongs to the next group, which starts 21.33 columns on and makes it again.
void luma720(const uint8_t *line, int width, int p, uint8_t *out)
{
    uint8_t spare[24];
    const uint8_t *s = window(line, width, p, 24, spare);
    const uint32_t a = resample8to3(s), b = resample8to3(s + 8), c = resample8to3(s + 16);
    out[0] = uint8_t(a);
    out[1] = uint8_t(a >> 8);
    out[2] = uint8_t(a >> 16);
    out[3] = uint8_t(b);
    out[4] = uint8_t(b >> 8);
    out[5] = uint8_t(b >> 16);
    out[6] = uint8_t(c);
    out[7] = uint8_t(c >> 8);
}

// Three 4-to-3 runs give nine samples, of which the caller's buffer has room for eight; the last
// run therefore goes through a local array and its third sample is dropped.
void luma1440(const uint8_t *line, int width, int p, uint8_t *out)
{
    uint8_t spare[12];
    const uint8_t *s = window(line, width, p, 12, spare);
    uint8_t last[3];
    filter4to3(s, out);
    filter4to3(s + 4, out + 3);
    filter4to3(s + 8, last);
    out[6] = last[0];
    out[7] = last[1];
}

// The one ratio that comes out even: 12 source samples give exactly 8, and groups are exactly 12
// columns apart, so nothing is made twice.
void luma1280(const uint8_t *line, int width, int p, uint8_t *out)
{
    uint8_t spare[12];
    const uint8_t *s = window(line, width, p, 12, spare);
    filter6to4(s, out);
    filter6to4(s + 6, out + 4);
}

template <Chroma C>
void nearestBand(int first, int count, const TransferPlanarSrcParams &src, const TransferPlanarDestParams &dst)
{
    const uint64_t xStep = stepOf(src.width, dst.width);
    // Whole columns between the two luma samples of a pair. From 1920 to 1280 it is 1, so pair 1
    // reads columns 3 and 4; when the picture is widened it is 0 and both samples are the same.
    const int xWhole = int(xStep >> 16);
    const int chromaStride =
        C == Chroma::C444 ? dst.stride : (dst.chromaStride > 0 ? dst.chromaStride : dst.stride / 2);
    forLinePairs(first, count, src.height, dst.height, [&](int line, int sy, int k) {
        const uint8_t *__restrict sY = src.y + size_t(sy) * src.stride;
        const uint8_t *__restrict sU = src.u + size_t(sy) * src.stride;
        const uint8_t *__restrict sV = src.v + size_t(sy) * src.stride;
        uint8_t *__restrict dY = dst.y + size_t(line) * dst.stride;
        if (C == Chroma::C444) {
            uint8_t *__restrict dU = dst.u + size_t(line) * chromaStride;
            uint8_t *__restrict dV = dst.v + size_t(line) * chromaStride;
            // A step of exactly 1.0 needs no column arithmetic, so whole lines are copied.
            if (xStep == 65536) {
                std::memcpy(dY, sY, size_t(dst.width));
                std::memcpy(dU, sU, size_t(dst.width));
                std::memcpy(dV, sV, size_t(dst.width));
                return;
            }
            uint64_t acc = 0;
            for (int x = 0; x < dst.width; ++x, acc += xStep) {
                const int c = column(acc);
                dY[x] = sY[c];
                dU[x] = sU[c];
                dV[x] = sV[c];
            }
            return;
        }
        const bool chroma = C == Chroma::C422
                            || (((line - first) & 1) == 0 && !(k == 0 && (first & 1)) && line / 2 < dst.height / 2);
        const int chromaLine = C == Chroma::C422 ? line : line / 2;
        uint8_t *__restrict dU = dst.u + size_t(chromaLine) * chromaStride;
        uint8_t *__restrict dV = dst.v + size_t(chromaLine) * chromaStride;
        const int pairs = dst.width / 2;
        uint64_t acc = 0;
        // Luma and chroma advance a pair at a time; chroma is the sample at the pair's first
        // column, not a mean of two.
        for (int j = 0; j < pairs; ++j, acc += 2 * xStep) {
            const int c = column(acc);
            dY[2 * j] = sY[c];
            dY[2 * j + 1] = sY[qMin(c + xWhole, src.width - 1)];
            if (chroma) {
                dU[j] = sU[c];
                dV[j] = sV[c];
            }
        }
        // The pair loop leaves out the last column of an odd width. It gets luma only, since the
        // chroma lines hold width / 2 samples.
        if (dst.width & 1)
            dY[dst.width - 1] = sY[column(uint64_t(dst.width - 1) * xStep)];
    });
}

template <typename Pixel>
void rgbScaled(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
               const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest, Pixel pixel)
{
    // Null planes or an empty destination leave dest untouched.
    if (!srcY || !srcU || !srcV || !dest || destWidth <= 0 || destHeight <= 0)
        return;
    const uint64_t xStep = stepOf(srcWidth, destWidth);
    forLinePairs(0, destHeight, srcHeight, destHeight, [&](int line, int sy, int) {
        const size_t o = size_t(sy) * srcStride;
        uint8_t *d = dest + size_t(line) * destStride;
        uint64_t acc = 0;
        for (int x = 0; x < destWidth; ++x, acc += xStep) {
            const int c = column(acc);
            pixel(srcY[o + c], srcU[o + c], srcV[o + c], d + 3 * x);
        }
    });
}

} // namespace

// Weighs samples about 3:1, 1:1 and 1:3 without a division by 3: 21.25 / 64 stands for a third and
// the closing shifts for three quarters. Four samples of 100 give sums of 133, 132 and 133 and
// come out as 99; four of 255 give 253, so the result fits a byte.
void filter4to3(const uint8_t *s, uint8_t *out)
{
    const int a = 21 * s[2] + s[2] / 4;
    const int b = 21 * s[1] + s[1] / 4;
    const int l[3] = {s[0] + b / 64, a / 32 + b / 32, s[3] + a / 64};
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(((l[i] >> 2) + (l[i] >> 1)) & 255);
}

// Each output is two parts of an outer sample and one part of the middle sample it shares with its
// neighbour, scaled by 21.25 / 32. Six samples of 100 give 150 and come out as 99; 255 gives 253.
void filter6to4(const uint8_t *s, uint8_t *out)
{
    const int l[4] = {s[0] + s[1] / 2, s[2] + s[1] / 2, s[3] + s[4] / 2, s[5] + s[4] / 2};
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(((21 * l[i] + l[i] / 4) / 32) & 255);
}

// KELM_PLANAR_SCALER finds its band function by adding Band to the scaler's name, so the two names
// must change together.
void scaleYuv444pBand(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    nearestBand<Chroma::C444>(first, count, src, dst);
}

void scaleYuv444pTo422pBand(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    nearestBand<Chroma::C422>(first, count, src, dst);
}

void scaleYuv444pTo420pBand(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    nearestBand<Chroma::C420>(first, count, src, dst);
}

void scaleYuv444pTo422p720Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    fixedRatioBand<Chroma::C422>(first, count, src, dst, luma720);
}

void scaleYuv444pTo420p720Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    fixedRatioBand<Chroma::C420>(first, count, src, dst, luma720);
}

void scaleYuv444pTo422p1440Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    fixedRatioBand<Chroma::C422>(first, count, src, dst, luma1440);
}

void scaleYuv444pTo422p1280Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst)
{
    fixedRatioBand<Chroma::C422>(first, count, src, dst, luma1280);
}

void dispatchPlanarBands(PlanarBandFunction fn, int srcWidth, int srcHeight, int destWidth, int destHeight,
                         const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *destY,
                         uint8_t *destU, uint8_t *destV)
{
    // Tight planes: strides equal widths, and the final 0 leaves the chroma stride to the band
    // function.
    dispatchPlanarBands(fn, {srcWidth, srcHeight, srcWidth, srcY, srcU, srcV},
                        {destWidth, destHeight, destWidth, destY, destU, destV, 0});
}

void dispatchPlanarBands(PlanarBandFunction fn, const TransferPlanarSrcParams &src,
                         const TransferPlanarDestParams &dst)
{
    // A missing plane or an empty size on either side makes the call a silent no-op, so the band
    // functions can rely on both.
    if (!src.y || !src.u || !src.v || !dst.y || !dst.u || !dst.v || src.width <= 0 || src.height <= 0
        || dst.width <= 0 || dst.height <= 0)
        return;
    // The bands are part of the result (each pairs lines from its first one):
    // small pictures keep them and run them on the calling thread.
    BandPool::instance().run(dst.height, BandPool::bandCount(dst.width),
                             [&](int first, int count) { fn(first, count, src, dst); },
                             BandPool::worthThreads(qint64(dst.width) * dst.height));
}

// A new scaler needs a band function called name##Band with the signature of PlanarBandFunction,
// and the same entry in the header's list.
#define KELM_PLANAR_SCALER(name)                                                                                       \
    void name(int srcWidth, int srcHeight, int destWidth, int destHeight, const uint8_t *srcY, const uint8_t *srcU, \
              const uint8_t *srcV, uint8_t *destY, uint8_t *destU, uint8_t *destV)                                    \
    {                                                                                                                  \
        dispatchPlanarBands(name##Band, srcWidth, srcHeight, destWidth, destHeight, srcY, srcU, srcV, destY, destU,    \
                            destV);                                                                                    \
    }
KELM_PLANAR_SCALER(scaleYuv444p)
KELM_PLANAR_SCALER(scaleYuv444pTo422p)
KELM_PLANAR_SCALER(scaleYuv444pTo420p)
KELM_PLANAR_SCALER(scaleYuv444pTo422p720)
KELM_PLANAR_SCALER(scaleYuv444pTo420p720)
KELM_PLANAR_SCALER(scaleYuv444pTo422p1440)
KELM_PLANAR_SCALER(scaleYuv444pTo422p1280)
#undef KELM_PLANAR_SCALER

void scaleYuv444p10(int srcWidth, int srcHeight, int destWidth, int destHeight, const uint16_t *srcY,
                    const uint16_t *srcU, const uint16_t *srcV, uint16_t *destY, uint16_t *destU, uint16_t *destV)
{
    // Strides count samples, so a tight line's stride is its width and not twice that.
    scaleYuv444p10(srcWidth, srcHeight, srcWidth, destWidth, destHeight, destWidth, srcY, srcU, srcV, destY, destU,
                   destV);
}

void scaleYuv444p10(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
                    const uint16_t *srcY, const uint16_t *srcU, const uint16_t *srcV, uint16_t *destY,
                    uint16_t *destU, uint16_t *destV)
{
    if (!srcY || !srcU || !srcV || !destY || !destU || !destV || destWidth <= 0 || destHeight <= 0)
        return;
    const uint64_t xStep = stepOf(srcWidth, destWidth);
    // Plain nearest sample for all three planes, on the calling thread; values are copied
    // unchanged, so the bit depth does not matter.
    forLinePairs(0, destHeight, srcHeight, destHeight, [&](int line, int sy, int) {
        const size_t so = size_t(sy) * srcStride, d = size_t(line) * destStride;
        uint64_t acc = 0;
        for (int x = 0; x < destWidth; ++x, acc += xStep) {
            const int c = column(acc);
            destY[d + x] = srcY[so + c];
            destU[d + x] = srcU[so + c];
            destV[d + x] = srcV[so + c];
        }
    });
}

void yuv444pToRgb(int srcWidth, int srcHeight, int destWidth, int destHeight, int destStride, const uint8_t *srcY,
                  const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest)
{
    yuv444pToRgb(srcWidth, srcHeight, srcWidth, destWidth, destHeight, destStride, srcY, srcU, srcV, dest);
}

void yuv444pToRgb(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
                  const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest, YcbcrMatrix matrix)
{
    // The coefficients are looked up once and captured by reference for all pixels.
    const ColorMatrix::Coefficients &m = ColorMatrix::coefficients(matrix);
    rgbScaled(srcWidth, srcHeight, srcStride, destWidth, destHeight, destStride, srcY, srcU, srcV, dest,
              [&m](int y, int cb, int cr, uint8_t *d) {
                  d[0] = uint8_t(ColorMatrix::yuvToR(m, y, cb, cr));
                  d[1] = uint8_t(ColorMatrix::yuvToG(m, y, cb, cr));
                  d[2] = uint8_t(ColorMatrix::yuvToB(m, y, cb, cr));
              });
}

void yuv444pToRgbStudio(int srcWidth, int srcHeight, int destWidth, int destHeight, int destStride,
                        const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest)
{
    yuv444pToRgbStudio(srcWidth, srcHeight, srcWidth, destWidth, destHeight, destStride, srcY, srcU, srcV, dest);
}

void yuv444pToRgbStudio(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
                        const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest,
                        YcbcrMatrix matrix)
{
    const ColorMatrix::Coefficients &m = ColorMatrix::coefficients(matrix);
    rgbScaled(srcWidth, srcHeight, srcStride, destWidth, destHeight, destStride, srcY, srcU, srcV, dest,
              [&m](int y, int cb, int cr, uint8_t *d) {
                  using ColorMatrix::clamp255;
                  // Luma goes in as it is and only chroma is centred and weighted, in units of
                  // 1/1024. Neutral chroma (128, 128) therefore gives R = G = B = y: video black
                  // 16 stays 16.
                  d[0] = uint8_t(clamp255(y + (((cr - 128) * m.studioRcr) >> 10)));
                  // Both chroma terms are summed before the shift, so green is rounded once.
                  d[1] = uint8_t(clamp255(y - ((m.studioGcr * (cr - 128) + m.studioGcb * (cb - 128)) >> 10)));
                  d[2] = uint8_t(clamp255(y + (((cb - 128) * m.studioBcb) >> 10)));
              });
}

} // namespace Media
