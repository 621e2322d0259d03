/*
 * Converts pixels between packed, planar and RGB layouts, mostly with 4:4:4 planar as the middle
 * form. The per-line kernels are plain loops, some with vector code in front of a scalar loop that
 * finishes the line and must give the same values. RGB output of 8-bit planar pictures runs
 * through rgbLine, which asks pixelSimd for the level to use. The transfer functions and
 * convertYuv444_12ToRgb split a picture into bands and run a kernel on each through BandPool. The
 * only state that can change between calls is simdInUse, the level set by setPixelSimd.
 */
#include "media/pixeltransfer.h"

#include "media/bandpool.h"
#include "media/colormatrix.h"
#include "media/colortable.h"

#include <QDebug>

#include <atomic>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards all vector code. SSE2 is used directly under this macro, while the SSSE3 and AVX2
// functions carry target attributes and are reached only after a check of the running CPU.
#define KELM_PIXELS_X86 1
#endif

// The 32-bit words built with shifts and stored whole depend on this order too, not just the
// 16-bit reads.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pixel kernels read 16-bit samples in host order");

namespace Media {

using namespace ColorMatrix;

namespace {

// Copies instead of casting, because p may have any alignment.
inline uint16_t le16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint32_t le32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Stores the low byte first, which the packers below count on when they build words from fields.
inline void put32(uint8_t *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Declared without a body, so using a layout that has no entry in the list below fails to compile.
template <RgbLayout L>
struct RgbPixel;

// R, G and B are expressions over p, the first byte of a pixel, and must give values from 0 to
// 255; size is the distance to the next pixel.
#define KELM_RGB_PIXEL(layout, bytes, R, G, B)                                                                         \
    template <>                                                                                                        \
    struct RgbPixel<RgbLayout::layout>                                                                                 \
    {                                                                                                                  \
        static constexpr int size = bytes;                                                                             \
        static inline void get(const uint8_t *p, int &r, int &g, int &b)                                               \
        {                                                                                                              \
            r = (R);                                                                                                   \
            g = (G);                                                                                                   \
            b = (B);                                                                                                   \
        }                                                                                                              \
    };

// The layouts with 6 bytes a pixel read the odd bytes, the high halves of little-endian samples.
// Five-bit components are multiplied by 8, so 31 becomes 248. Rgbaja10 holds three 10-bit fields
// from the top bit of a big-endian word down, and the shifts take the upper 8 bits of each.
KELM_RGB_PIXEL(Rgb, 3, p[0], p[1], p[2])
KELM_RGB_PIXEL(Bgr, 3, p[2], p[1], p[0])
KELM_RGB_PIXEL(Bgra, 4, p[2], p[1], p[0])
KELM_RGB_PIXEL(Rgba, 4, p[0], p[1], p[2])
KELM_RGB_PIXEL(Argb, 4, p[1], p[2], p[3])
KELM_RGB_PIXEL(Rgb16, 6, p[1], p[3], p[5])
KELM_RGB_PIXEL(Rgb10In16, 6, p[1], p[3], p[5])
KELM_RGB_PIXEL(Rgb12In16, 6, p[1], p[3], p[5])
KELM_RGB_PIXEL(Rgb555le, 2, ((le16(p) >> 10) & 31) * 8, ((le16(p) >> 5) & 31) * 8, (le16(p) & 31) * 8)
KELM_RGB_PIXEL(Rgbaja10, 4, p[0], ((p[1] << 8 | p[2]) >> 6) & 255, ((p[2] << 8 | p[3]) >> 4) & 255)
#undef KELM_RGB_PIXEL

template <RgbLayout L>
void rgbLines(int width, int height, const uint8_t *src, int srcStride, uint8_t *__restrict y,
              uint8_t *__restrict u, uint8_t *__restrict v, const Coefficients &m)
{
    using P = RgbPixel<L>;
    // Padded source lines are honoured for every layout: reading a padded
    // picture as one run would shear it.
    if (srcStride == width * P::size) {
        // The output planes are always tight, so a source without padding can be taken as one long
        // line: 1920x1080 becomes a single run of 2073600 pixels.
        width *= height;
        height = 1;
    }
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            // From here on each layout is the same: 8-bit R, G and B go through the matrix.
            P::get(s + x * P::size, r, g, b);
            y[x] = rgbToY(m, r, g, b);
            u[x] = rgbToCb(m, r, g, b);
            v[x] = rgbToCr(m, r, g, b);
        }
        y += width;
        u += width;
        v += width;
    }
}

inline int swapped(int line, int height, bool swapLines)
{
    if (!swapLines)
        return line;
    const int other = line ^ 1;
    return other < height ? other : line;
}

// The pointer must be aligned for 16-bit reads. Callers add their byte offsets before this call,
// because strides are in bytes.
inline const uint16_t *samples16(const uint8_t *p)
{
    return reinterpret_cast<const uint16_t *>(p);
}

//! Calls fn(line, sourceLine, y, u, v) for each destination line of a 4:4:4 planar output.
template <typename Out, typename Fn>
void walkPlanar(int width, int height, bool swapLines, Out *y, Out *u, Out *v, Fn fn)
{
    for (int line = 0; line < height; ++line) {
        // Only the source line is exchanged; the outputs advance in order by width, so the
        // destination planes have to be tight.
        fn(line, swapped(line, height, swapLines), y, u, v);
        y += width;
        u += width;
        v += width;
    }
}

//! One chroma line of half width to full width by replication.
template <typename In, typename Out, int Shift>
inline void doubleChroma(const In *__restrict c, Out *__restrict o, int width)
{
    // Takes width / 2 chroma samples. Shift is 0 to keep the samples' depth and 2 to bring 10 bits
    // down to 8.
    const int cw = width / 2;
    for (int j = 0; j < cw; ++j)
        o[2 * j] = o[2 * j + 1] = Out(c[j] >> Shift);
    // The last pixel of an odd width repeats the last chroma sample. A line one pixel wide has
    // none and gets neutral chroma: 128 for bytes, 512 for 10-bit output.
    if (width & 1)
        o[width - 1] = cw > 0 ? Out(c[cw - 1] >> Shift) : Out(sizeof(Out) == 1 ? 128 : 512);
}

template <typename In, typename Out, typename Fn>
inline void convertSamples(const In *__restrict in, Out *__restrict out, int n, Fn fn)
{
    for (int x = 0; x < n; ++x)
        out[x] = Out(fn(in[x]));
}

//! (sample >> 2) & 255 of n 16-bit samples.
inline void narrow10(const uint16_t *__restrict in, uint8_t *__restrict out, int n)
{
    int x = 0;
#ifdef KELM_PIXELS_X86
    // The mask makes the vector loop drop high bits as the scalar cast does: a sample of 1024
    // shifts to 256 and becomes 0, where the saturating pack alone would give 255.
    const __m128i low = _mm_set1_epi16(0xff);
    // Sixteen samples a step; the rest of the line is left to the loop below.
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x)), 2), low);
        const __m128i b =
            _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x + 8)), 2), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(a, b));
    }
#endif
    for (; x < n; ++x)
        out[x] = uint8_t(in[x] >> 2);
}

//! doubleChroma<uint16_t, uint8_t, 2>, 16 output samples at a time.
inline void narrowDoubled10(const uint16_t *__restrict c, uint8_t *__restrict out, int width)
{
    int x = 0;
#ifdef KELM_PIXELS_X86
    const __m128i low = _mm_set1_epi16(0xff);
    // The bound is the even part of the width: 16 output samples use 8 chroma samples, so the load
    // from x / 2 ends within the chroma line.
    for (; x + 16 <= width / 2 * 2; x += 16) {
        const __m128i s =
            _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + x / 2)), 2), low);
        const __m128i bytes = _mm_packus_epi16(s, s);
        // Interleaving the bytes with themselves writes each chroma sample twice.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_unpacklo_epi8(bytes, bytes));
    }
#endif
    const int cw = width / 2;
    // x is a multiple of 16 here, so x / 2 is exactly the first chroma sample not used yet.
    for (int j = x / 2; j < cw; ++j)
        out[2 * j] = out[2 * j + 1] = uint8_t(c[j] >> 2);
    if (width & 1)
        out[width - 1] = cw > 0 ? uint8_t(c[cw - 1] >> 2) : 128;
}

// Packs 12 samples into four little-endian words, three per word at bits 0, 10 and 20, with the
// top two bits clear. The values must fit 10 bits: nothing is masked, and a larger one would run
// into the field above it.
inline void storeUyvy10Group(uint8_t *d, const uint32_t *s)
{
    // s: Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5
    put32(d, s[0] | s[1] << 10 | s[2] << 20);
    // Groups of three do not line up with the Cb Y Cr Y order, so the second word starts with Y1
    // and the third with Cr1.
    put32(d + 4, s[3] | s[4] << 10 | s[5] << 20);
    put32(d + 8, s[6] | s[7] << 10 | s[8] << 20);
    put32(d + 12, s[9] | s[10] << 10 | s[11] << 20);
}

template <typename Sample, int Shift>
void planar444ToUyvy10(int width, int height, const Sample *y, const Sample *u, const Sample *v, uint8_t *dst,
                       int dstStride)
{
    // Six pixels fill one group of 16 bytes, and a begun group is written whole: a width of 8
    // takes 2 groups, so each destination line needs room for 32 bytes.
    const int groups = (width + 5) / 6;
    for (int line = 0; line < height; ++line) {
        const Sample *ly = y + size_t(line) * width;
        const Sample *lu = u + size_t(line) * width;
        const Sample *lv = v + size_t(line) * width;
        uint8_t *d = dst + size_t(line) * dstStride;
        const int whole = width / 6;
        for (int g = 0; g < whole; ++g, d += 16) {
            const int x = g * 6;
            // Chroma comes from the even columns x, x + 2 and x + 4; that of the odd columns is
            // dropped, not averaged. Shift lifts 8-bit samples to 10 bits.
            const uint32_t s[12] = {uint32_t(lu[x]) << Shift,     uint32_t(ly[x]) << Shift,
                                    uint32_t(lv[x]) << Shift,     uint32_t(ly[x + 1]) << Shift,
                                    uint32_t(lu[x + 2]) << Shift, uint32_t(ly[x + 2]) << Shift,
                                    uint32_t(lv[x + 2]) << Shift, uint32_t(ly[x + 3]) << Shift,
                                    uint32_t(lu[x + 4]) << Shift, uint32_t(ly[x + 4]) << Shift,
                                    uint32_t(lv[x + 4]) << Shift, uint32_t(ly[x + 5]) << Shift};
            storeUyvy10Group(d, s);
        }
        if (whole < groups) {
            // The last group is completed with zero samples.
            const int x = whole * 6;
            // Every index is tested against the width, so nothing is read from the next line: at
            // width 8 the second group holds columns 6 and 7 and zeros for the rest.
            auto at = [&](const Sample *p, int i) { return x + i < width ? uint32_t(p[x + i]) << Shift : 0u; };
            const uint32_t s[12] = {at(lu, 0), at(ly, 0), at(lv, 0), at(ly, 1), at(lu, 2), at(ly, 2),
                                    at(lv, 2), at(ly, 3), at(lu, 4), at(ly, 4), at(lv, 4), at(ly, 5)};
            storeUyvy10Group(d, s);
        }
    }
}

template <typename Out, int Shift>
void uyvy10Lines(int width, int height, const uint8_t *src, int srcStride, Out *__restrict y, Out *__restrict u,
                 Out *__restrict v)
{
    // Rounded up, and each group is read whole, so a source line must hold 16 bytes for its last
    // group even if only one pixel of it is used.
    const int groups = (width - 1) / 6 + 1;
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int g = 0; g < groups; ++g, s += 16) {
            const uint32_t w0 = le32(s), w1 = le32(s + 4), w2 = le32(s + 8), w3 = le32(s + 12);
            // Three fields a word; the mask also drops the word's two unused top bits.
            const uint32_t vals[12] = {w0 & 1023, (w0 >> 10) & 1023, (w0 >> 20) & 1023, w1 & 1023,
                                       (w1 >> 10) & 1023, (w1 >> 20) & 1023, w2 & 1023, (w2 >> 10) & 1023,
                                       (w2 >> 20) & 1023, w3 & 1023, (w3 >> 10) & 1023, (w3 >> 20) & 1023};
            // Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5
            static constexpr int yIndex[6] = {1, 3, 5, 7, 9, 11};
            // Positions of the three chroma pairs in the group; pixels 2i and 2i + 1 both use
            // entry i.
            static constexpr int cbIndex[3] = {0, 4, 8};
            static constexpr int crIndex[3] = {2, 6, 10};
            const int x0 = g * 6;
            // The last group may hold fewer than six pixels; the cut keeps the writes inside the
            // output line.
            const int n = qMin(6, width - x0);
            for (int i = 0; i < n; ++i) {
                y[x0 + i] = Out(vals[yIndex[i]] >> Shift);
                u[x0 + i] = Out(vals[cbIndex[i / 2]] >> Shift);
                v[x0 + i] = Out(vals[crIndex[i / 2]] >> Shift);
            }
        }
        y += width;
        u += width;
        v += width;
    }
}

//! Pixels the RGB kernels convert at a time: planar chunks the vectoriser can
//! take, interleaved afterwards.
constexpr int RgbChunk = 512;

void rgbChunk(const uint8_t *__restrict y, const uint8_t *__restrict u, const uint8_t *__restrict v, int n,
              uint8_t *__restrict d, const Coefficients &m)
{
    // The planar results are held here before interleaving, so n must not exceed RgbChunk.
    uint8_t r[RgbChunk], g[RgbChunk], b[RgbChunk];
    const int ky = m.ky, rcr = m.rcr, ro = m.rOffset, gcb = m.gcb, gcr = m.gcr, go = m.gOffset, bcb = m.bcb,
              bo = m.bOffset;
    for (int i = 0; i < n; ++i) {
        // Chroma goes in without subtracting 128, so the offsets have to carry that part as well
        // as the black level.
        const int Y = ky * y[i], Cb = u[i], Cr = v[i];
        r[i] = uint8_t(clamp255((Y + rcr * Cr + ro) >> 10));
        g[i] = uint8_t(clamp255((Y - gcb * Cb - gcr * Cr + go) >> 10));
        b[i] = uint8_t(clamp255((Y + bcb * Cb + bo) >> 10));
    }
    int i = 0;
    // Four pixels make three whole 32-bit words.
    for (; i + 4 <= n; i += 4) {
        // The words hold R G B R, G B R G and B R G B from the low byte up.
        const uint32_t w[3] = {uint32_t(r[i]) | uint32_t(g[i]) << 8 | uint32_t(b[i]) << 16 | uint32_t(r[i + 1]) << 24,
                               uint32_t(g[i + 1]) | uint32_t(b[i + 1]) << 8 | uint32_t(r[i + 2]) << 16
                                   | uint32_t(g[i + 2]) << 24,
                               uint32_t(b[i + 2]) | uint32_t(r[i + 3]) << 8 | uint32_t(g[i + 3]) << 16
                                   | uint32_t(b[i + 3]) << 24};
        std::memcpy(d + 3 * i, w, 12);
    }
    // One to three pixels can be left when n is not a multiple of 4.
    for (; i < n; ++i) {
        d[3 * i] = r[i];
        d[3 * i + 1] = g[i];
        d[3 * i + 2] = b[i];
    }
}

//! Chroma samples [x, x + n) of a line of width pixels (x even), up-sampled
//! from a subsampled chroma line as the 4:4:4 kernels do it: replicated for
//! 4:2:0, interpolated between neighbours for 4:2:2.
inline void expandChroma(ChromaLayout layout, const uint8_t *__restrict c, int width, int x, int n,
                         uint8_t *__restrict out)
{
    // x must be even, since j0 is the chroma sample of the pair that starts at x.
    const int cw = width / 2, j0 = x / 2;
    // Pairs are limited by the chroma line and by the chunk. For the last pixel of a 513 wide
    // line, x is 512, 2 * cw is 512 and there are none.
    const int pairs = qMax(0, qMin(n, 2 * cw - x) / 2);
    if (layout == ChromaLayout::C420) {
        for (int k = 0; k < pairs; ++k)
            out[2 * k] = out[2 * k + 1] = c[j0 + k];
    } else {
        // Every pair but the line's last one has a right neighbour.
        const int inner = qMin(pairs, cw - 1 - j0);
        // The neighbour is looked up in the line, not in the chunk: in a 1024 wide line the first
        // chunk's last pair reads chroma sample 256, which belongs to the next chunk. The result
        // is therefore the same wherever the line is cut.
        for (int k = 0; k < inner; ++k) {
            out[2 * k] = c[j0 + k];
            // Each sample is halved before the addition, so 5 and 7 give 2 + 3 = 5. The vector
            // code and yuv422pToYuv444p round the same way; a change here has to be made in all of
            // them.
            out[2 * k + 1] = uint8_t((c[j0 + k] >> 1) + (c[j0 + k + 1] >> 1));
        }
        // inner can be -1 when no whole pair is left, hence the lower bound.
        for (int k = qMax(0, inner); k < pairs; ++k)
            out[2 * k] = out[2 * k + 1] = c[j0 + k];
    }
    // An odd width's last pixel takes the last chroma sample.
    for (int i = 2 * pairs; i < n; ++i)
        out[i] = cw > 0 ? c[cw - 1] : 128;
}

#ifdef KELM_PIXELS_X86
//! pshufb masks that spread 16 R, 16 G and 16 B bytes over the 48 bytes of 16
//! RGB pixels: masks[block][component] picks the bytes of output block 0-2.
struct RgbShuffle
{
    // Aligned because the SSSE3 and AVX2 rows read the masks with aligned loads.
    alignas(16) int8_t masks[3][3][16];
    constexpr RgbShuffle() : masks()
    {
        for (int block = 0; block < 3; ++block)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 16; ++i) {
                    // Output byte at belongs to component at % 3 of pixel at / 3. Byte 16, the
                    // first of block 1, is G of pixel 5.
                    const int at = 16 * block + i;
                    // A mask byte with its high bit set makes the shuffle write 0, so the shuffled
                    // R, G and B can be joined with OR.
                    masks[block][c][i] = at % 3 == c ? int8_t(at / 3) : int8_t(-128);
                }
    }
};
// Built at compile time, so there is no initialisation to order or to lock.
constexpr RgbShuffle rgbShuffle;

__attribute__((target("ssse3"))) inline __m128i pairCoefficients(int first, int second)
{
    // Puts first in the low half and second in the high half of each 32-bit lane, the order the
    // interleaved samples have for the multiply-add. The casts through 16 bits keep a negative
    // second from changing its neighbour; both values must fit a signed 16-bit integer.
    return _mm_set1_epi32(int(uint32_t(uint16_t(second)) << 16 | uint16_t(first)));
}

//! 16 chroma samples of full-width lines from 8 (4:2:0 replicated, 4:2:2
//! interpolated with the next sample) or 16 (4:4:4) at sample index j.
template <ChromaLayout L>
__attribute__((target("ssse3"))) inline __m128i chroma16(const uint8_t *c, int j)
{
    if (L == ChromaLayout::C444)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + j));
    // Loads 8 bytes only, as 8 chroma samples serve 16 pixels.
    const __m128i c8 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(c + j));
    if (L == ChromaLayout::C420)
        return _mm_unpacklo_epi8(c8, c8);
    // Reads one sample beyond the eight, so in 4:2:2 the caller must leave at least one pair to
    // the right.
    const __m128i next = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(c + j + 1));
    // There is no byte shift, so 16-bit lanes are shifted and the mask clears the bit that came
    // over from the upper byte. Two halves add up to 254 at most and cannot wrap.
    const __m128i half = _mm_set1_epi8(0x7f);
    const __m128i mean = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(c8, 1), half),
                                      _mm_and_si128(_mm_srli_epi16(next, 1), half));
    // Even pixels get the sample itself, odd pixels the mean with the next one.
    return _mm_unpacklo_epi8(c8, mean);
}

//! Pixels [0, n) of a line to RGB24, 16 at a time, with exactly the
//! arithmetic of the scalar matrix (32-bit products, arithmetic shift, clamp);
//! returns how many pixels it converted. Chroma is read as chroma16 says.
template <ChromaLayout L>
__attribute__((target("ssse3"))) int rgbRowSsse3(const uint8_t *y, const uint8_t *u, const uint8_t *v, int n,
                                                 uint8_t *d, const Coefficients &m)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rYCr = pairCoefficients(m.ky, m.rcr);
    // Green needs three products but a multiply-add takes two, so luma goes with Cb here and Cr
    // has its own multiply-add with a zero weight for luma.
    const __m128i gYCb = pairCoefficients(m.ky, -m.gcb);
    const __m128i gYCr = pairCoefficients(0, -m.gcr);
    const __m128i bYCb = pairCoefficients(m.ky, m.bcb);
    const __m128i rOff = _mm_set1_epi32(m.rOffset), gOff = _mm_set1_epi32(m.gOffset), bOff = _mm_set1_epi32(m.bOffset);
    // Converts eight pixels. Interleaving luma with chroma lets each multiply-add deliver a whole
    // 32-bit sum, so no precision is lost before the shift.
    auto eight = [&](__m128i y16, __m128i cb16, __m128i cr16, __m128i &r, __m128i &g, __m128i &b) {
        const __m128i ycrLo = _mm_unpacklo_epi16(y16, cr16), ycrHi = _mm_unpackhi_epi16(y16, cr16);
        const __m128i ycbLo = _mm_unpacklo_epi16(y16, cb16), ycbHi = _mm_unpackhi_epi16(y16, cb16);
        // The signed pack limits to 16 bits and the later unsigned pack to 0 to 255; together they
        // act as the scalar clamp.
        auto out = [](__m128i lo, __m128i hi) { return _mm_packs_epi32(_mm_srai_epi32(lo, 10), _mm_srai_epi32(hi, 10)); };
        r = out(_mm_add_epi32(_mm_madd_epi16(ycrLo, rYCr), rOff), _mm_add_epi32(_mm_madd_epi16(ycrHi, rYCr), rOff));
        g = out(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(ycbLo, gYCb), _mm_madd_epi16(ycrLo, gYCr)), gOff),
                _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(ycbHi, gYCb), _mm_madd_epi16(ycrHi, gYCr)), gOff));
        b = out(_mm_add_epi32(_mm_madd_epi16(ycbLo, bYCb), bOff), _mm_add_epi32(_mm_madd_epi16(ycbHi, bYCb), bOff));
    };
    // The nine masks lie one after the other, so output block b starts at vector 3 * b.
    const __m128i *masks = reinterpret_cast<const __m128i *>(rgbShuffle.masks);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        // x is a multiple of 16, so halving it for subsampled chroma is exact.
        const int j = L == ChromaLayout::C444 ? x : x / 2;
        const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y + x));
        const __m128i cb8 = chroma16<L>(u, j), cr8 = chroma16<L>(v, j);
        __m128i r0, g0, b0, r1, g1, b1;
        // Zero extension to 16 bits, low eight pixels first and then the high eight.
        eight(_mm_unpacklo_epi8(y8, zero), _mm_unpacklo_epi8(cb8, zero), _mm_unpacklo_epi8(cr8, zero), r0, g0, b0);
        eight(_mm_unpackhi_epi8(y8, zero), _mm_unpackhi_epi8(cb8, zero), _mm_unpackhi_epi8(cr8, zero), r1, g1, b1);
        const __m128i r = _mm_packus_epi16(r0, r1), g = _mm_packus_epi16(g0, g1), b = _mm_packus_epi16(b0, b1);
        // Three stores of 16 bytes cover exactly the 48 bytes of 16 pixels, so nothing is written
        // past the last converted pixel.
        for (int block = 0; block < 3; ++block) {
            const __m128i *k = masks + 3 * block;
            const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, _mm_load_si128(k)),
                                                            _mm_shuffle_epi8(g, _mm_load_si128(k + 1))),
                                               _mm_shuffle_epi8(b, _mm_load_si128(k + 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 3 * x + 16 * block), bytes);
        }
    }
    // A multiple of 16; the caller converts the rest.
    return x;
}

#define KELM_AVX2 __attribute__((target("avx2")))

KELM_AVX2 inline __m256i pairCoefficients256(int first, int second)
{
    return _mm256_set1_epi32(int(uint32_t(uint16_t(second)) << 16 | uint16_t(first)));
}

//! 16 chroma samples, the first 8 in lane 0 and the next 8 in lane 1.
KELM_AVX2 inline __m256i spreadLanes(const uint8_t *p)
{
    // The 256-bit unpacks work inside each 128-bit lane. Selector 0x50 repeats quadwords 0, 0, 1,
    // 1, which puts the samples where a low unpack of both lanes yields 32 pixels in order.
    return _mm256_permute4x64_epi64(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))),
                                    0x50);
}

template <ChromaLayout L>
KELM_AVX2 inline __m256i chroma32(const uint8_t *c, int j)
{
    if (L == ChromaLayout::C444)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + j));
    // Sixteen samples serve 32 pixels; 4:2:2 reads a seventeenth for the last mean, so a right
    // neighbour must exist.
    const __m256i c16 = spreadLanes(c + j);
    if (L == ChromaLayout::C420)
        return _mm256_unpacklo_epi8(c16, c16);
    const __m256i half = _mm256_set1_epi8(0x7f);
    const __m256i mean = _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(c16, 1), half),
                                         _mm256_and_si256(_mm256_srli_epi16(spreadLanes(c + j + 1), 1), half));
    return _mm256_unpacklo_epi8(c16, mean);
}

// The coefficients spread over vectors once per row call, handed to the arithmetic as one
// argument.
struct Matrix256
{
    __m256i rYCr, gYCb, gYCr, bYCb, rOff, gOff, bOff;
};

KELM_AVX2 inline __m256i shiftAndPack(__m256i lo, __m256i hi)
{
    // Packing works per lane and so undoes the low and high unpacking of rgb16x16: eight pixels
    // come back in order in each lane.
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 10), _mm256_srai_epi32(hi, 10));
}

//! R, G and B as 16-bit values of 8 pixels a lane.
KELM_AVX2 inline void rgb16x16(const Matrix256 &k, __m256i y16, __m256i cb16, __m256i cr16, __m256i &r, __m256i &g,
                               __m256i &b)
{
    const __m256i ycrLo = _mm256_unpacklo_epi16(y16, cr16), ycrHi = _mm256_unpackhi_epi16(y16, cr16);
    const __m256i ycbLo = _mm256_unpacklo_epi16(y16, cb16), ycbHi = _mm256_unpackhi_epi16(y16, cb16);
    r = shiftAndPack(_mm256_add_epi32(_mm256_madd_epi16(ycrLo, k.rYCr), k.rOff),
                     _mm256_add_epi32(_mm256_madd_epi16(ycrHi, k.rYCr), k.rOff));
    g = shiftAndPack(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(ycbLo, k.gYCb), _mm256_madd_epi16(ycrLo, k.gYCr)), k.gOff),
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(ycbHi, k.gYCb), _mm256_madd_epi16(ycrHi, k.gYCr)), k.gOff));
    b = shiftAndPack(_mm256_add_epi32(_mm256_madd_epi16(ycbLo, k.bYCb), k.bOff),
                     _mm256_add_epi32(_mm256_madd_epi16(ycbHi, k.bYCb), k.bOff));
}

//! The same as rgbRowSsse3, 32 pixels at a time: each 128-bit lane carries 16
//! pixels through the arithmetic and the byte shuffles.
template <ChromaLayout L>
KELM_AVX2 int rgbRowAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, int n, uint8_t *d,
                         const Coefficients &m)
{
    const __m256i zero = _mm256_setzero_si256();
    const Matrix256 k{pairCoefficients256(m.ky, m.rcr), pairCoefficients256(m.ky, -m.gcb),
                      pairCoefficients256(0, -m.gcr),   pairCoefficients256(m.ky, m.bcb),
                      _mm256_set1_epi32(m.rOffset),     _mm256_set1_epi32(m.gOffset),
                      _mm256_set1_epi32(m.bOffset)};
    // Each mask is copied to both lanes, because the byte shuffle cannot reach across lanes.
    __m256i masks[3][3];
    for (int block = 0; block < 3; ++block)
        for (int c = 0; c < 3; ++c)
            masks[block][c] = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i *>(rgbShuffle.masks[block][c])));
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const int j = L == ChromaLayout::C444 ? x : x / 2;
        // Lane 0 holds pixels 0 to 15 of the step and lane 1 pixels 16 to 31; they stay apart
        // until the stores.
        const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(y + x));
        const __m256i cb8 = chroma32<L>(u, j), cr8 = chroma32<L>(v, j);
        __m256i r0, g0, b0, r1, g1, b1;
        rgb16x16(k, _mm256_unpacklo_epi8(y8, zero), _mm256_unpacklo_epi8(cb8, zero), _mm256_unpacklo_epi8(cr8, zero),
                 r0, g0, b0);
        rgb16x16(k, _mm256_unpackhi_epi8(y8, zero), _mm256_unpackhi_epi8(cb8, zero), _mm256_unpackhi_epi8(cr8, zero),
                 r1, g1, b1);
        // Within a lane the first argument gives pixels 0 to 7 and the second 8 to 15, so the
        // bytes are in order again.
        const __m256i r = _mm256_packus_epi16(r0, r1), g = _mm256_packus_epi16(g0, g1),
                      b = _mm256_packus_epi16(b0, b1);
        __m256i blocks[3];
        for (int block = 0; block < 3; ++block)
            blocks[block] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, masks[block][0]),
                                                            _mm256_shuffle_epi8(g, masks[block][1])),
                                            _mm256_shuffle_epi8(b, masks[block][2]));
        // Lane 0 holds the 48 bytes of pixels x to x + 15, lane 1 those of the next 16.
        __m256i *out = reinterpret_cast<__m256i *>(d + 3 * x);
        // The first 32 bytes are blocks 0 and 1 of lane 0.
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(blocks[0], blocks[1], 0x20));
        // The middle store joins the two halves: block 2 of lane 0, then block 0 of lane 1.
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(blocks[2], blocks[0], 0x30));
        // Blocks 1 and 2 of lane 1 complete the 96 bytes.
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(blocks[1], blocks[2], 0x31));
    }
    return x;
}

PixelSimd widestSimd()
{
    // The CPU is asked once, on first use. The callers compare levels by size, so the enum must
    // run from None through Ssse3 to Avx2.
    static const PixelSimd widest = __builtin_cpu_supports("avx2")    ? PixelSimd::Avx2
                                    : __builtin_cpu_supports("ssse3") ? PixelSimd::Ssse3
                                                                      : PixelSimd::None;
    return widest;
}
#endif

//! One line of planar 8-bit Y'CbCr to RGB24.
void rgbLine(ChromaLayout layout, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width, uint8_t *d,
             const Coefficients &m)
{
    int x = 0;
#ifdef KELM_PIXELS_X86
    // Whole chroma pairs only; 4:2:2 keeps its last pair (no right neighbour)
    // for the scalar code.
    const int n = layout == ChromaLayout::C444 ? width : layout == ChromaLayout::C420 ? width / 2 * 2
                                                                                      : qMax(0, width / 2 * 2 - 2);
    // Turns the run-time layout into a compile-time constant, so the layout test is outside the
    // pixel loops.
    auto simd = [&](auto row) {
        switch (layout) {
        case ChromaLayout::C444: return row(std::integral_constant<ChromaLayout, ChromaLayout::C444>());
        case ChromaLayout::C420: return row(std::integral_constant<ChromaLayout, ChromaLayout::C420>());
        default: return row(std::integral_constant<ChromaLayout, ChromaLayout::C422>());
        }
    };
    // Read once a line, so one line never mixes two settings.
    const PixelSimd level = pixelSimd();
    if (level >= PixelSimd::Avx2)
        x = simd([&](auto l) { return rgbRowAvx2<decltype(l)::value>(y, u, v, n, d, m); });
    // Takes up what AVX2 left, since the higher level passes this test too. A 4:2:2 line of 1920
    // has n = 1918: AVX2 converts 1888 pixels, this step 16 more, and the scalar loop the last 16.
    if (level >= PixelSimd::Ssse3)
        x += simd([&](auto l) {
            // Pointers are moved to the first open pixel, and the row counts from 0 again; that is
            // why its result is added to x.
            const int j = decltype(l)::value == ChromaLayout::C444 ? x : x / 2;
            return rgbRowSsse3<decltype(l)::value>(y + x, u + j, v + j, n - x, d + 3 * x, m);
        });
#endif
    // Finishes the line, or does all of it without vector code. x stays even, as the vector steps
    // and RgbChunk are even, which expandChroma needs.
    for (; x < width; x += RgbChunk) {
        const int n = qMin(RgbChunk, width - x);
        if (layout == ChromaLayout::C444) {
            rgbChunk(y + x, u + x, v + x, n, d + 3 * x, m);
            continue;
        }
        uint8_t cu[RgbChunk], cv[RgbChunk];
        // Gets the whole width, not the chunk's, so it can tell the end of the line from the end
        // of a chunk.
        expandChroma(layout, u, width, x, n, cu);
        expandChroma(layout, v, width, x, n, cv);
        rgbChunk(y + x, cu, cv, n, d + 3 * x, m);
    }
}

std::atomic<int> simdInUse{-1}; // not chosen yet

const ColorEntry &zeroEntry()
{
    // Stands in for palette indices without an entry; one shared object, so its address can be
    // used like that of a real entry.
    static const ColorEntry entry{};
    return entry;
}

} // namespace

PixelSimd pixelSimd()
{
#ifdef KELM_PIXELS_X86
    // Relaxed order is enough, because no other data is published with this value.
    const int chosen = simdInUse.load(std::memory_order_relaxed);
    // Until a level has been set, the widest one the CPU has is used.
    return chosen >= 0 ? PixelSimd(chosen) : widestSimd();
#else
    return PixelSimd::None;
#endif
}

void setPixelSimd(PixelSimd level)
{
#ifdef KELM_PIXELS_X86
    // Capped at what the CPU supports, so a request for too high a level cannot lead to
    // instructions it lacks. The level changes speed only; the pixels come out the same.
    simdInUse.store(int(qMin(level, widestSimd())), std::memory_order_relaxed);
#else
    Q_UNUSED(level);
#endif
}

int uyvy10Stride(int width)
{
    // Six pixels take 16 bytes, and the line is rounded up to a multiple of 128. A width of 1920
    // gives 5120, already a multiple; 1280 gives 3413 and becomes 3456.
    const int bytes = width * 16 / 6;
    return (bytes + 127) / 128 * 128;
}

void rgbToYuv444p(RgbLayout layout, int width, int height, const uint8_t *src, int srcStride, uint8_t *y,
                  uint8_t *u, uint8_t *v, YcbcrMatrix matrix)
{
    const Coefficients &m = coefficients(matrix);
    // The layout is chosen once per picture, and each case has a loop of its own with the pixel
    // reader built in.
    switch (layout) {
    case RgbLayout::Rgb: return rgbLines<RgbLayout::Rgb>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Bgr: return rgbLines<RgbLayout::Bgr>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Bgra: return rgbLines<RgbLayout::Bgra>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Rgba: return rgbLines<RgbLayout::Rgba>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Argb: return rgbLines<RgbLayout::Argb>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Rgb16: return rgbLines<RgbLayout::Rgb16>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Rgb10In16: return rgbLines<RgbLayout::Rgb10In16>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Rgb12In16: return rgbLines<RgbLayout::Rgb12In16>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Rgb555le: return rgbLines<RgbLayout::Rgb555le>(width, height, src, srcStride, y, u, v, m);
    case RgbLayout::Rgbaja10: return rgbLines<RgbLayout::Rgbaja10>(width, height, src, srcStride, y, u, v, m);
    }
}

void rgbToYuv422(int width, int height, const uint8_t *src, uint8_t *dst, YcbcrMatrix matrix)
{
    const Coefficients &m = coefficients(matrix);
    // The picture is read as one run without padding; an even width keeps both pixels of a pair in
    // one line.
    const long pairs = long(width) * height / 2;
    for (long i = 0; i < pairs; ++i, src += 6, dst += 4) {
        dst[0] = rgbToY(m, src[0], src[1], src[2]);
        // Chroma comes from the first pixel of the pair alone, and Cr is stored after the second
        // luma: Y Cb Y Cr.
        dst[1] = rgbToCb(m, src[0], src[1], src[2]);
        dst[2] = rgbToY(m, src[3], src[4], src[5]);
        dst[3] = rgbToCr(m, src[0], src[1], src[2]);
    }
}

void paletteToYuv444p(int width, int height, const uint8_t *src, int srcStride, const ColorTable &table, uint8_t *y,
                      uint8_t *u, uint8_t *v)
{
    const QVector<ColorEntry> &entries = table.entries();
    const int count = entries.size();
    // Counts pixels whose index has no entry, over the whole picture.
    qint64 missing = 0;
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int x = 0; x < width; ++x) {
            const int index = s[x];
            const ColorEntry *e = &zeroEntry();
            if (index < count) {
                e = &entries[index];
            } else if (missing++ == 0) {
                // Once per plane for the first such pixel; a file whose palette
                // is short must not write a line per pixel.
                for (int plane = 0; plane < 3; ++plane)
                    qWarning() << "no palette entry for:" << index;
            }
            y[x] = e->y;
            u[x] = e->cb;
            v[x] = e->cr;
        }
        y += width;
        u += width;
        v += width;
    }
    // The first such pixel was reported in the loop, so only the others are counted here: five in
    // all give "4 more pixels".
    if (missing > 1)
        qWarning() << "no palette entry for" << missing - 1 << "more pixels";
}

void monoToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u, uint8_t *v)
{
    const int bytes = width / 8;
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int i = 0; i < bytes; ++i) {
            const uint8_t bits = s[i];
            for (int b = 0; b < 8; ++b) {
                const int x = i * 8 + b;
                // The highest bit is the leftmost pixel. A set bit is dark (16) and a clear one
                // light (234), both with neutral chroma.
                y[x] = (bits & (0x80 >> b)) ? 16 : 234;
                u[x] = 128;
                v[x] = 128;
            }
        }
        y += width;
        u += width;
        v += width;
    }
}

void yuv422PackedToYuv444p(bool uyvy, int width, int height, const uint8_t *src, int srcStride, uint8_t *y,
                           uint8_t *u, uint8_t *v)
{
    // Byte positions inside the four bytes of a pair: Cb Y Cr Y for uyvy, otherwise Y Cb Y Cr.
    const int y0 = uyvy ? 1 : 0, cb = uyvy ? 0 : 1, y1 = uyvy ? 3 : 2, cr = uyvy ? 2 : 3;
    const int pairs = width / 2;
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int k = 0; k < pairs; ++k) {
            const uint8_t *p = s + 4 * k;
            y[2 * k] = p[y0];
            y[2 * k + 1] = p[y1];
            // Chroma is repeated for both pixels, not interpolated.
            u[2 * k] = u[2 * k + 1] = p[cb];
            v[2 * k] = v[2 * k + 1] = p[cr];
        }
        if (width & 1) {
            // An odd line ends on half a pair (its 2 bytes hold Y and Cb): the Cr
            // of the pair before serves.
            const uint8_t *p = s + 4 * pairs;
            y[width - 1] = p[y0];
            u[width - 1] = p[cb];
            // Column width - 2 was filled by the last whole pair. A line one pixel wide has no
            // such pair and takes neutral 128.
            v[width - 1] = pairs > 0 ? v[width - 2] : 128;
        }
        y += width;
        u += width;
        v += width;
    }
}

void packed422ToPlanarLine(bool uyvy, int width, const uint8_t *src, uint8_t *y, uint8_t *u, uint8_t *v)
{
    // Unlike yuv422PackedToYuv444p this keeps chroma at half width; u and v each need (width + 1)
    // / 2 bytes.
    const int pairs = width / 2;
    int k = 0;
#ifdef KELM_PIXELS_X86
    // Eight pairs a step: luma from the even (yuv422) or odd bytes, then the
    // Cb Cr pairs split.
    const __m128i low = _mm_set1_epi16(0x00ff);
    // Read as little-endian 16-bit values, the even bytes are the low halves: the mask picks them
    // and the shift picks the odd ones.
    auto lumaOf = [&](__m128i a) { return uyvy ? _mm_srli_epi16(a, 8) : _mm_and_si128(a, low); };
    auto chromaOf = [&](__m128i a) { return uyvy ? _mm_and_si128(a, low) : _mm_srli_epi16(a, 8); };
    for (; k + 8 <= pairs; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * k + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(y + 2 * k), _mm_packus_epi16(lumaOf(a), lumaOf(b)));
        // Now Cb and Cr alternate, so the same mask and shift split them once more.
        const __m128i c = _mm_packus_epi16(chromaOf(a), chromaOf(b));
        // Only the low 8 bytes are stored; the second operand just fills the upper half.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(u + k), _mm_packus_epi16(_mm_and_si128(c, low), c));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(v + k), _mm_packus_epi16(_mm_srli_epi16(c, 8), c));
    }
#endif
    const int y0 = uyvy ? 1 : 0, c0 = uyvy ? 0 : 1, y1 = uyvy ? 3 : 2, c1 = uyvy ? 2 : 3;
    for (; k < pairs; ++k) {
        const uint8_t *p = src + 4 * size_t(k);
        y[2 * k] = p[y0];
        y[2 * k + 1] = p[y1];
        u[k] = p[c0];
        v[k] = p[c1];
    }
    if (width & 1) {
        // Half a pair (Y and Cb) ends an odd line; the Cr before it serves.
        const uint8_t *p = src + 4 * size_t(pairs);
        y[width - 1] = p[y0];
        // The odd last pixel has a Cb of its own, which takes the extra place in the chroma line.
        u[pairs] = p[c0];
        v[pairs] = pairs > 0 ? v[pairs - 1] : 128;
    }
}

void packed422ToRgb24(bool uyvy, int width, int height, const uint8_t *src, int srcStride, uint8_t *dst,
                      int dstStride, YcbcrMatrix matrix, uint8_t *line)
{
    // The scratch buffer line holds one planar line: width bytes of luma, then twice (width + 1) /
    // 2 of chroma. A width of 5 needs 5 + 3 + 3 = 11 bytes.
    const int chroma = (width + 1) / 2, even = width & ~1;
    uint8_t *y = line, *u = y + width, *v = u + chroma;
    for (int l = 0; l < height; ++l) {
        uint8_t *out = dst + qint64(l) * dstStride;
        packed422ToPlanarLine(uyvy, width, src + qint64(l) * srcStride, y, u, v);
        // One line of 4:2:0 is a line whose chroma pairs are replicated.
        planarToRgb24(ChromaLayout::C420, even, 1, PlanarSource{y, u, v, width, chroma, chroma}, out, dstStride,
                      matrix);
        // The last pixel of an odd width is converted alone as 4:4:4, because the 4:2:0 path would
        // give it the chroma of the pair before instead of the Cb it has.
        if (width & 1)
            planarToRgb24(ChromaLayout::C444, 1, 1, PlanarSource{y + even, u + even / 2, v + even / 2, 1, 1, 1},
                          out + 3 * even, dstStride, matrix);
    }
}

void yuv444_12ToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u,
                        uint8_t *v)
{
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int x = 0; x < width; ++x) {
            // Six bytes a pixel, three little-endian samples; the odd bytes are the high halves,
            // and the low ones are dropped without rounding.
            y[x] = s[6 * x + 1];
            u[x] = s[6 * x + 3];
            v[x] = s[6 * x + 5];
        }
        y += width;
        u += width;
        v += width;
    }
}

void yuv422_12ToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u,
                        uint8_t *v)
{
    const int pairs = width / 2;
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int k = 0; k < pairs; ++k) {
            // Eight bytes a pair, Y Cb Y Cr with 16 bits each; the high bytes are at 1, 3, 5 and
            // 7.
            const uint8_t *p = s + 8 * k;
            y[2 * k] = p[1];
            y[2 * k + 1] = p[5];
            u[2 * k] = u[2 * k + 1] = p[3];
            v[2 * k] = v[2 * k + 1] = p[7];
        }
        if (width & 1) { // half a pair: Y and Cb
            const uint8_t *p = s + 8 * pairs;
            y[width - 1] = p[1];
            u[width - 1] = p[3];
            v[width - 1] = pairs > 0 ? v[width - 2] : 128;
        }
        y += width;
        u += width;
        v += width;
    }
}

void uyvy10ToYuv444p10(int width, int height, const uint8_t *src, int srcStride, uint16_t *y, uint16_t *u,
                       uint16_t *v)
{
    // Same walk as the 8-bit version below, with shift 0 to keep all ten bits.
    uyvy10Lines<uint16_t, 0>(width, height, src, srcStride, y, u, v);
}

void uyvy10ToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u, uint8_t *v)
{
    uyvy10Lines<uint8_t, 2>(width, height, src, srcStride, y, u, v);
}

void matroxToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u, uint8_t *v)
{
    // A block is 40 bytes for 16 pixels: 32 bytes with the upper 8 bits of the samples, then 8
    // with their low bits. The 8-bit output uses the first 32 alone.
    const int blocks = (width - 1) / 16 + 1;
    for (int line = 0; line < height; ++line) {
        const uint8_t *s = src + size_t(line) * srcStride;
        for (int blk = 0; blk < blocks; ++blk) {
            const uint8_t *b = s + 40 * blk;
            for (int k = 0; k < 8; ++k) {
                const int x = blk * 16 + 2 * k;
                // The width test cuts the last block, which may be only partly used.
                for (int i = 0; i < 2 && x + i < width; ++i) {
                    y[x + i] = b[4 * k + 2 * i];
                    u[x + i] = b[4 * k + 1];
                    v[x + i] = b[4 * k + 3];
                }
            }
        }
        y += width;
        u += width;
        v += width;
    }
}

void yuv411pToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                      bool swapLines)
{
    // One chroma sample covers four pixels in a line, and each line has its own chroma, so
    // swapping lines moves luma and chroma together.
    const int cw = width / 4;
    walkPlanar(width, height, swapLines, y, u, v, [&](int, int sl, uint8_t *ly, uint8_t *lu, uint8_t *lv) {
        std::memcpy(ly, src.y + size_t(sl) * src.strideY, size_t(width));
        const uint8_t *planes[2] = {src.u + size_t(sl) * src.strideU, src.v + size_t(sl) * src.strideV};
        uint8_t *outs[2] = {lu, lv};
        for (int p = 0; p < 2; ++p) {
            const uint8_t *c = planes[p];
            uint8_t *o = outs[p];
            for (int j = 0; j < cw; ++j) {
                const int a = c[j];
                if (j + 1 < cw) {
                    const int d = c[j + 1];
                    o[4 * j] = uint8_t(a);
                    // Weights 3/4 and 1/4, then 1/2 and 1/2, then 1/4 and 3/4, made of shifts: 100
                    // followed by 200 gives 100, 125, 150, 175. Each term is cut on its own, so a
                    // flat 255 comes out as 255, 253, 254, 253.
                    o[4 * j + 1] = uint8_t((a >> 2) + (a >> 1) + (d >> 2));
                    o[4 * j + 2] = uint8_t((a >> 1) + (d >> 1));
                    o[4 * j + 3] = uint8_t((a >> 2) + (d >> 1) + (d >> 2));
                } else {
                    // The last sample has no right neighbour and is repeated.
                    o[4 * j] = o[4 * j + 1] = o[4 * j + 2] = o[4 * j + 3] = uint8_t(a);
                }
            }
            // Columns past the last whole group take the last chroma sample.
            for (int x = 4 * cw; x < width; ++x)
                o[x] = cw > 0 ? c[cw - 1] : 128;
        }
    });
}

void yuv420pToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                      bool swapLines)
{
    const int chromaLines = height / 2;
    walkPlanar(width, height, swapLines, y, u, v, [&](int line, int sl, uint8_t *ly, uint8_t *lu, uint8_t *lv) {
        std::memcpy(ly, src.y + size_t(sl) * src.strideY, size_t(width));
        // Chroma lines are never swapped; an odd last line has no chroma line of
        // its own and reuses the one above.
        const int cl = qMax(0, qMin(line / 2, chromaLines - 1));
        doubleChroma<uint8_t, uint8_t, 0>(src.u + size_t(cl) * src.strideU, lu, width);
        doubleChroma<uint8_t, uint8_t, 0>(src.v + size_t(cl) * src.strideV, lv, width);
    });
}

void yuv422pToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                      bool swapLines)
{
    const int cw = width / 2;
    walkPlanar(width, height, swapLines, y, u, v, [&](int, int sl, uint8_t *ly, uint8_t *lu, uint8_t *lv) {
        std::memcpy(ly, src.y + size_t(sl) * src.strideY, size_t(width));
        const uint8_t *planes[2] = {src.u + size_t(sl) * src.strideU, src.v + size_t(sl) * src.strideV};
        uint8_t *outs[2] = {lu, lv};
        for (int p = 0; p < 2; ++p) {
            const uint8_t *__restrict c = planes[p];
            uint8_t *__restrict o = outs[p];
            // Stops before the last chroma sample, so c[j + 1] stays inside the line. Same means
            // as in expandChroma.
            for (int j = 0; j + 1 < cw; ++j) {
                o[2 * j] = c[j];
                o[2 * j + 1] = uint8_t((c[j] >> 1) + (c[j + 1] >> 1));
            }
            if (cw > 0)
                o[2 * cw - 2] = o[2 * cw - 1] = c[cw - 1];
            if (width & 1)
                o[width - 1] = cw > 0 ? c[cw - 1] : 128;
        }
    });
}

void yuv422p10ToYuv444p10(int width, int height, const PlanarSource &src, uint16_t *y, uint16_t *u, uint16_t *v,
                          bool swapLines)
{
    walkPlanar(width, height, swapLines, y, u, v, [&](int, int sl, uint16_t *ly, uint16_t *lu, uint16_t *lv) {
        // Strides are in bytes while the samples have two, hence the doubled length.
        std::memcpy(ly, src.y + size_t(sl) * src.strideY, size_t(width) * 2);
        // The 10-bit path repeats chroma, where the 8-bit yuv422pToYuv444p interpolates it.
        doubleChroma<uint16_t, uint16_t, 0>(samples16(src.u + size_t(sl) * src.strideU), lu, width);
        doubleChroma<uint16_t, uint16_t, 0>(samples16(src.v + size_t(sl) * src.strideV), lv, width);
    });
}

void yuv422p10ToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                        bool swapLines)
{
    walkPlanar(width, height, swapLines, y, u, v, [&](int, int sl, uint8_t *ly, uint8_t *lu, uint8_t *lv) {
        narrow10(samples16(src.y + size_t(sl) * src.strideY), ly, width);
        // Narrowing and doubling in one pass, which needs no 10-bit line in between.
        narrowDoubled10(samples16(src.u + size_t(sl) * src.strideU), lu, width);
        narrowDoubled10(samples16(src.v + size_t(sl) * src.strideV), lv, width);
    });
}

void yuv444p10ToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                        bool swapLines)
{
    walkPlanar(width, height, swapLines, y, u, v, [&](int, int sl, uint8_t *ly, uint8_t *lu, uint8_t *lv) {
        // Chroma is already at full width, so all three planes take the same route.
        narrow10(samples16(src.y + size_t(sl) * src.strideY), ly, width);
        narrow10(samples16(src.u + size_t(sl) * src.strideU), lu, width);
        narrow10(samples16(src.v + size_t(sl) * src.strideV), lv, width);
    });
}

void yuv444pToYuv444p10(int width, int height, const PlanarSource &src, uint16_t *y, uint16_t *u, uint16_t *v,
                        bool swapLines)
{
    walkPlanar(width, height, swapLines, y, u, v, [&](int, int sl, uint16_t *ly, uint16_t *lu, uint16_t *lv) {
        // The value moves to the 10-bit scale: 16 becomes 64, 128 becomes 512 and 255 becomes
        // 1020.
        auto up = [](int s) { return s * 4; };
        convertSamples<uint8_t, uint16_t>(src.y + size_t(sl) * src.strideY, ly, width, up);
        convertSamples<uint8_t, uint16_t>(src.u + size_t(sl) * src.strideU, lu, width, up);
        convertSamples<uint8_t, uint16_t>(src.v + size_t(sl) * src.strideV, lv, width, up);
    });
}

void yuv444pToUyvy422(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst)
{
    // With an even width no pair crosses a line end, so the tight planes are handled as one run.
    if (!(width & 1)) {
        const long pairs = long(width) * height / 2;
        for (long k = 0; k < pairs; ++k) {
            // Chroma of the even column serves the pair; that of the odd column is dropped.
            dst[4 * k] = u[2 * k];
            dst[4 * k + 1] = y[2 * k];
            dst[4 * k + 2] = v[2 * k];
            dst[4 * k + 3] = y[2 * k + 1];
        }
        return;
    }
    // An odd width ends each line on half a pair, which must stay inside the line.
    for (int line = 0; line < height; ++line) {
        const size_t o = size_t(line) * width;
        // A line takes two bytes a pixel also when the width is odd.
        uint8_t *d = dst + o * 2;
        int k = 0;
        for (; 2 * k + 1 < width; ++k) {
            d[4 * k] = u[o + 2 * k];
            d[4 * k + 1] = y[o + 2 * k];
            d[4 * k + 2] = v[o + 2 * k];
            d[4 * k + 3] = y[o + 2 * k + 1];
        }
        // The closing half pair is Cb and Y, two bytes, with no room for Cr.
        d[4 * k] = u[o + 2 * k];
        d[4 * k + 1] = y[o + 2 * k];
    }
}

void yuv444pToUyvy10(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                     int dstStride)
{
    // Shift 2 brings 8-bit samples up to 10 bits.
    planar444ToUyvy10<uint8_t, 2>(width, height, y, u, v, dst, dstStride);
}

void yuv444p10ToUyvy10(int width, int height, const uint16_t *y, const uint16_t *u, const uint16_t *v, uint8_t *dst,
                       int dstStride)
{
    // Samples go in unshifted and unmasked, so they must not exceed 1023.
    planar444ToUyvy10<uint16_t, 0>(width, height, y, u, v, dst, dstStride);
}

void yuv444pToMatrox(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                     int dstStride)
{
    const int pairs = (width + 1) / 2;
    for (int line = 0; line < height; ++line) {
        const size_t o = size_t(line) * width;
        uint8_t *d = dst + size_t(line) * dstStride;
        for (int k = 0; k < pairs; ++k) {
            const int x = 2 * k;
            // Eight pairs a block: pair 9 goes to block 1, byte 4. The 8-bit samples fill the 32
            // bytes of upper bits.
            uint8_t *b = d + (k / 8) * 40 + (k % 8) * 4;
            b[0] = y[o + x];
            b[1] = u[o + x];
            // In an odd width the last pair repeats its only luma sample.
            b[2] = y[o + qMin(x + 1, width - 1)];
            b[3] = v[o + x];
        }
    }
}

void yuv444pInterleave(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst)
{
    const long n = long(width) * height;
    for (long i = 0; i < n; ++i) {
        dst[3 * i] = y[i];
        dst[3 * i + 1] = u[i];
        dst[3 * i + 2] = v[i];
    }
}

void yuv444pToUyvy422Reduce43(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                              uint8_t *dst)
{
    // 21.25 times x, so that a shift by 6 gives about a third and one by 5 about two thirds; s
    // then takes three quarters. This is the arithmetic of filter4to3.
    auto t = [](int x) { return (x >> 2) + 21 * x; };
    auto s = [](int x) { return uint8_t((x >> 2) + (x >> 1)); };
    auto three = [&](const uint8_t *p, uint8_t *o) {
        const int a = p[0], b = p[1], c = p[2], d = p[3];
        o[0] = s(a + (t(b) >> 6));
        o[1] = s((t(b) >> 5) + (t(c) >> 5));
        o[2] = s((t(c) >> 6) + d);
    };
    // Eight pixels become six, so 1920 columns become 1440. Lines are joined into one run, and a
    // width divisible by 8 keeps every run in its line.
    const long runs = long(width) * height / 8;
    for (long r = 0; r < runs; ++r, y += 8, u += 8, v += 8, dst += 12) {
        uint8_t ys[6];
        three(y, ys);
        three(y + 4, ys + 3);
        // Three pairs in Cb Y Cr Y order. Chroma is picked and not filtered: Cb from columns 0, 2
        // and 4, Cr from 0, 4 and 6.
        const uint8_t out[12] = {u[0], ys[0], v[0], ys[1], u[2], ys[2], v[4], ys[3], u[4], ys[4], v[6], ys[5]};
        std::memcpy(dst, out, 12);
    }
}

void yuv444pToRgb24(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst)
{
    // Without a matrix argument the conversion is BT.601.
    yuv444pToRgb24(width, height, y, u, v, dst, YcbcrMatrix::Bt601);
}

void yuv444pToRgb24(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                    YcbcrMatrix matrix)
{
    const Coefficients &m = coefficients(matrix);
    for (int line = 0; line < height; ++line) {
        const size_t o = size_t(line) * width;
        // Tight planes and tight output, three bytes a pixel.
        rgbLine(ChromaLayout::C444, y + o, u + o, v + o, width, dst + 3 * o, m);
    }
}

void planarToRgb24(ChromaLayout layout, int width, int height, const PlanarSource &src, uint8_t *dst,
                   int dstStride, YcbcrMatrix matrix)
{
    const Coefficients &m = coefficients(matrix);
    // Just 4:2:0 shares a chroma line between two lines; 4:2:2 and 4:4:4 have one for each.
    const int chromaShift = layout == ChromaLayout::C420 ? 1 : 0;
    // An odd last line of a 4:2:0 picture has no chroma line of its own.
    const int chromaLines = layout == ChromaLayout::C420 ? qMax(1, height / 2) : height;
    for (int line = 0; line < height; ++line) {
        const uint8_t *y = src.y + size_t(line) * src.strideY;
        const int cl = qMin(line >> chromaShift, chromaLines - 1);
        const uint8_t *u = src.u + size_t(cl) * src.strideU;
        const uint8_t *v = src.v + size_t(cl) * src.strideV;
        rgbLine(layout, y, u, v, width, dst + size_t(line) * dstStride, m);
    }
}

void yuv422pToPacked422(bool uyvy, int width, int height, const PlanarSource &src, uint8_t *dst, int dstStride)
{
    // Whole pairs only; the odd pixel is added after the loops.
    const int pairs = width / 2;
    for (int line = 0; line < height; ++line) {
        const uint8_t *__restrict y = src.y + size_t(line) * src.strideY;
        const uint8_t *__restrict u = src.u + size_t(line) * src.strideU;
        const uint8_t *__restrict v = src.v + size_t(line) * src.strideV;
        uint8_t *__restrict d = dst + size_t(line) * dstStride;
        int k = 0;
#ifdef KELM_PIXELS_X86
        for (; k + 8 <= pairs; k += 8) {
            const __m128i y16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y + 2 * k));
            // Cb and Cr are interleaved first, so that one more interleave with the luma gives
            // whole pairs; the order of the operands decides between the two packings.
            const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + k)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + k)));
            const __m128i lo = uyvy ? _mm_unpacklo_epi8(uv, y16) : _mm_unpacklo_epi8(y16, uv);
            const __m128i hi = uyvy ? _mm_unpackhi_epi8(uv, y16) : _mm_unpackhi_epi8(y16, uv);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * k), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * k + 16), hi);
        }
#endif
        for (; k < pairs; ++k) {
            const uint8_t c0 = u[k], c1 = v[k], y0 = y[2 * k], y1 = y[2 * k + 1];
            // The four bytes are put into one word, lowest byte first, and stored at once.
            const uint32_t word = uyvy ? uint32_t(c0) | uint32_t(y0) << 8 | uint32_t(c1) << 16 | uint32_t(y1) << 24
                                       : uint32_t(y0) | uint32_t(c0) << 8 | uint32_t(y1) << 16 | uint32_t(c1) << 24;
            std::memcpy(d + 4 * k, &word, 4);
        }
        if (width & 1) {
            // Half a pair ends the line: Y and the last Cb, as through 4:4:4.
            const uint8_t cb = pairs > 0 ? u[pairs - 1] : 128;
            // Two bytes, in the order of the packing's first two; a line one pixel wide has no Cb
            // and takes 128.
            d[4 * pairs] = uyvy ? cb : y[width - 1];
            d[4 * pairs + 1] = uyvy ? y[width - 1] : cb;
        }
    }
}

void yuv444pToRgb16p(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint16_t *r,
                     uint16_t *g, uint16_t *b, YcbcrMatrix matrix)
{
    const Coefficients &m = coefficients(matrix);
    const long n = long(width) * height;
    for (long i = 0; i < n; ++i) {
        const int Y = y[i], Cb = u[i], Cr = v[i];
        // The 8-bit result goes to the high byte, so full scale is 255 * 256 = 65280 and the low
        // byte is 0.
        r[i] = uint16_t(yuvToR(m, Y, Cb, Cr) << 8);
        g[i] = uint16_t(yuvToG(m, Y, Cb, Cr) << 8);
        b[i] = uint16_t(yuvToB(m, Y, Cb, Cr) << 8);
    }
}

void fillBlack444p16(int width, int height, uint16_t *y, uint16_t *u, uint16_t *v)
{
    const size_t n = size_t(width) * size_t(height);
    // Black on the 10-bit scale: luma 64 with neutral chroma 512.
    std::fill(y, y + n, uint16_t(64));
    std::fill(u, u + n, uint16_t(512));
    // Both chroma planes are equal, so the second is a copy; the length is in bytes.
    std::memcpy(v, u, n * 2);
}

// Averages 8 samples to 3 by area. Samples 2 and 5 straddle a border and are split about 2/3 to
// 1/3, each output has a weight of 8/3, and 3/8 brings it back. Eight samples of 100 give sums of
// 266 and outputs of 99; eight of 255 give 254, so no output wraps.
uint32_t resample8to3(const uint8_t *b)
{
    auto t = [](int x) { return (x >> 2) + 21 * x; };
    const uint32_t o0 = uint32_t(((b[0] + b[1] + (t(b[2]) >> 5)) * 3) >> 3) & 255;
    const uint32_t o1 = uint32_t(((b[3] + b[4] + (t(b[2]) >> 6) + (t(b[5]) >> 6)) * 3) >> 3) & 255;
    const uint32_t o2 = uint32_t(((b[6] + b[7] + (t(b[5]) >> 5)) * 3) >> 3) & 255;
    // Packed from the low byte up; the top byte is 0.
    return o0 | o1 << 8 | o2 << 16;
}

void ycbcrToRgb(const uint8_t *y, const uint8_t *cb, const uint8_t *cr, uint8_t *r, uint8_t *g, uint8_t *b,
                YcbcrMatrix matrix)
{
    // Looks the coefficients up for each call, so this suits single pixels; rgbLine does whole
    // lines.
    const Coefficients &m = coefficients(matrix);
    *r = uint8_t(yuvToR(m, *y, *cb, *cr));
    *g = uint8_t(yuvToG(m, *y, *cb, *cr));
    *b = uint8_t(yuvToB(m, *y, *cb, *cr));
}

// Expands one 40-byte block to 32 samples of 10 bits, eight pairs of Y Cb Y Cr.
void decodeMatroxBlock(const uint8_t *block, uint16_t *pairs)
{
    for (int k = 0; k < 8; ++k) {
        // One byte holds the two low bits of all four samples of a pair, the first in bits 0 and 1
        // and the last in bits 6 and 7.
        const uint8_t low = block[32 + k];
        for (int j = 0; j < 4; ++j)
            pairs[4 * k + j] = uint16_t(block[4 * k + j] << 2 | ((low >> (2 * j)) & 3));
    }
}

// The reverse of decodeMatroxBlock: for samples of up to 1023, decoding gives back the same
// values. Higher bits are lost.
void encodeMatroxBlock(const uint16_t *pairs, uint8_t *block)
{
    for (int k = 0; k < 8; ++k) {
        uint8_t low = 0;
        for (int j = 0; j < 4; ++j) {
            const uint16_t s = pairs[4 * k + j];
            block[4 * k + j] = uint8_t(s >> 2);
            low = uint8_t(low | (s & 3) << (2 * j));
        }
        block[32 + k] = low;
    }
}

void matroxLineToUyvy10(int width, const uint8_t *src, uint8_t *dst)
{
    // One pair of video black in the order Y Cb Y Cr.
    constexpr uint16_t black[4] = {64, 512, 64, 512};
    const int pairs = width / 2;
    // Pairs are decoded a block (8 pairs) at a time; three pairs make one group.
    uint16_t buf[24 * 4];
    // 24 pairs are three source blocks and eight output groups, so each round starts on a boundary
    // of both: 120 bytes in, 128 out.
    for (int first = 0; first < pairs; first += 24) {
        const int n = qMin(24, pairs - first);
        // Filled anew each round, so a group that is not complete holds black instead of samples
        // of the round before.
        for (int k = 0; k < 24; ++k)
            std::memcpy(buf + 4 * k, black, sizeof black);
        for (int b = 0; b * 8 < n; ++b) {
            uint16_t block[32];
            decodeMatroxBlock(src + size_t((first + b * 8) / 8) * 40, block);
            // Pairs of the block past the width are not taken over; the black stays in their
            // place.
            const int take = qMin(8, n - b * 8);
            std::memcpy(buf + 4 * b * 8, block, size_t(take) * 4 * 2);
        }
        uint8_t *d = dst + size_t(first / 3) * 16;
        for (int k = 0; k < n; k += 3, d += 16) {
            const uint16_t *a = buf + 4 * k, *b = a + 4, *c = a + 8; // Y0 Cb Y1 Cr
            const int left = n - k;
            // From here the order changes from Y Cb Y Cr to Cb Y Cr Y, three samples a word.
            put32(d, uint32_t(a[1]) | uint32_t(a[0]) << 10 | uint32_t(a[3]) << 20);
            put32(d + 4, uint32_t(a[2]) | uint32_t(b[1]) << 10 | uint32_t(b[0]) << 20);
            // A short last group writes only the words its own pairs reach: two words for one
            // pair, three for two. The black fill completes the last of them.
            if (left >= 2)
                put32(d + 8, uint32_t(b[3]) | uint32_t(b[2]) << 10 | uint32_t(c[1]) << 20);
            if (left >= 3)
                put32(d + 12, uint32_t(c[0]) | uint32_t(c[3]) << 10 | uint32_t(c[2]) << 20);
        }
    }
}

void transferPackedToPlanar(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u,
                            uint8_t *v)
{
    // A missing buffer makes the call do nothing.
    if (!src || !y || !u || !v)
        return;
    BandPool::instance().run(height, BandPool::areaBandCount(width, height), [&](int first, int count) {
        // The planes are tight while the source has its own stride, so the two offsets of a band
        // differ.
        const size_t o = size_t(first) * width;
        uyvy10ToYuv444p(width, count, src + size_t(first) * srcStride, srcStride, y + o, u + o, v + o);
    });
}

void transferPlanarToPacked(int srcWidth, int srcHeight, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                            int destWidth, int destHeight, uint8_t *dst)
{
    if (!y || !u || !v || !dst)
        return;
    // The planes are read with destWidth as their line length; the source's width plays no part.
    Q_UNUSED(srcWidth);
    const int stride = uyvy10Stride(destWidth);
    // The shorter of the two heights; destination lines below it are left as they were.
    const int lines = qMin(srcHeight, destHeight);
    BandPool::instance().run(lines, BandPool::areaBandCount(destWidth, lines, BandPool::Work::Move),
                             [&](int first, int count) {
        const size_t o = size_t(first) * destWidth;
        yuv444pToUyvy10(destWidth, count, y + o, u + o, v + o, dst + size_t(first) * stride, stride);
    });
}

void transferMatroxToUyvy10(const TransferPackedSrcParams &src, const TransferPackedDestParams &dst)
{
    if (!src.data || !dst.data)
        return;
    // With a second buffer the picture comes as two fields: even lines from data, odd lines from
    // secondField.
    const bool fields = src.secondField != nullptr;
    const int lines = src.height;
    const int n = BandPool::areaBandCount(src.width, lines);
    int height = lines / n;
    // Keeps every band's start on an even line when there are two fields.
    if (fields && (height & 1))
        ++height;
    QVector<BandPool::Band> bands;
    // Rounding the height up can use up the lines early, which ends the loop. With 1080 lines in 8
    // bands, 135 becomes 136: seven bands take 952 lines and the last one 128.
    for (int i = 0, first = 0; i < n && first < lines; ++i, first += height)
        bands.append({first, i == n - 1 ? lines - first : qMin(height, lines - first)});
    BandPool::instance().run(bands, [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            // Each field buffer holds every second line, so line i is line i / 2 of its field.
            const uint8_t *line = fields ? ((i & 1) ? src.secondField : src.data) + size_t(i >> 1) * src.stride
                                         : src.data + size_t(i) * src.stride;
            matroxLineToUyvy10(src.width, line, dst.data + size_t(i) * dst.stride);
        }
    });
}

void transferPackedRect(int srcFrameWidth, int srcFrameHeight, int copyWidth, int copyHeight, int srcTop,
                        int srcLeft, int destTop, int destLeft, int srcStride, int destStride, const uint8_t *src,
                        uint8_t *dst)
{
    Q_UNUSED(srcFrameHeight);
    // Chroma is shared by two pixels, so a rectangle cannot start on an odd column.
    if (!src || !dst || copyWidth <= 0 || copyHeight <= 0 || (srcLeft & 1))
        return;
    const int pairs = copyWidth / 2;
    // Rounded down to blocks of 16 pixels, since a block is written whole: a copy width of 40
    // moves 32 columns.
    const int blocks = pairs / 8;
    // Whole destination blocks only; a destination column inside a block starts
    // at that block.
    const size_t destOffset = size_t(qMax(0, destLeft) / 16) * 40;
    const int bands = BandPool::limitBands(BandPool::transferBandCount(srcFrameWidth), qint64(copyWidth) * copyHeight);
    BandPool::instance().run(copyHeight, bands, [&](int first, int count) {
        for (int r = first; r < first + count; ++r) {
            const uint8_t *s = src + size_t(srcTop + r) * srcStride;
            uint8_t *d = dst + size_t(destTop + r) * destStride + destOffset;
            // Column 20 is in block 1, at pair 2 of its eight.
            int block = srcLeft / 16;
            int pair = (srcLeft / 2) % 8;
            uint16_t in[32];
            decodeMatroxBlock(s + size_t(block) * 40, in);
            for (int b = 0; b < blocks; ++b) {
                uint16_t out[32];
                for (int k = 0; k < 8; ++k) {
                    // The next source block is decoded only when a pair of it is needed, so a copy
                    // that starts on a block does not read one past its end.
                    if (pair == 8) {
                        decodeMatroxBlock(s + size_t(++block) * 40, in);
                        pair = 0;
                    }
                    // Eight bytes are one pair, four samples of 16 bits. The source pair may sit
                    // anywhere in its block, which is why blocks are unpacked and packed again
                    // instead of copied.
                    std::memcpy(out + 4 * k, in + 4 * pair, 8);
                    ++pair;
                }
                encodeMatroxBlock(out, d + size_t(b) * 40);
            }
        }
    });
}

void yuv444_12ToRgbBand(const AsyncOpBandParams &p)
{
    // Null buffers reach this test because convertYuv444_12ToRgb passes them on as null.
    if (!p.source || !p.dest || p.stride == 0 || p.lineCount == 0 || p.width == 0 || p.packing == 0)
        return;
    for (int line = 0; line < p.lineCount; ++line) {
        const uint8_t *s = p.source + size_t(line) * p.stride;
        // Source and destination share one stride, as both take 6 bytes a pixel.
        uint8_t *d = p.dest + size_t(line) * p.stride;
        for (int x = 0; x < p.width; ++x) {
            const int Y = le16(s + 6 * x), Cb = le16(s + 6 * x + 2), Cr = le16(s + 6 * x + 4);
            int r, g, b, max, scale;
            if (p.packing == 37) {
                // Samples sit at the top of their 16 bits, so 10-bit values are shifted down by 6
                // and the results multiplied by 64 again.
                const int y = Y >> 6, cb = Cb >> 6, cr = Cr >> 6;
                // The constant joins black level and chroma centre: 1195 * 64 + 1724 * 512 =
                // 959168. Black (64, 512, 512) therefore gives exactly 0.
                r = (1195 * y + 1724 * cr - 959168) >> 10;
                // 1895 folds the offsets of luma and both chroma terms into one factor of 192.
                g = (1195 * y + (1895 - cb) * 192 - 668 * cr) >> 10;
                b = (1195 * y + 2199 * cb - 1202368) >> 10;
                max = 1023;
                scale = 64;
            } else {
                // The same matrix on the 12-bit scale, with black at 256 and the chroma centre at
                // 2048: 1196 * 256 + 1725 * 2048 = 3838976.
                const int y = Y >> 4, cb = Cb >> 4, cr = Cr >> 4;
                r = (1196 * y + 1725 * cr - 3838976) >> 10;
                g = (1196 * y - 192 * cb - 668 * cr + 1455104) >> 10;
                b = (1196 * y + 2201 * cb - 4813824) >> 10;
                max = 4095;
                scale = 16;
            }
            // Clamped before scaling, so that a value out of range cannot wrap in 16 bits.
            const uint16_t out[3] = {uint16_t(qBound(0, r, max) * scale), uint16_t(qBound(0, g, max) * scale),
                                     uint16_t(qBound(0, b, max) * scale)};
            std::memcpy(d + 6 * x, out, 6);
        }
    }
}

void convertYuv444_12ToRgb(int srcWidth, int srcHeight, int destWidth, int destHeight, const uint8_t *src,
                           const int *srcStride, uint8_t *dst, const int *destPacking)
{
    // Takes the two 6-byte packings only and does not scale: other packings or different widths
    // leave dst untouched.
    if (!destPacking || (*destPacking != 37 && *destPacking != 38) || srcWidth != destWidth || !srcStride)
        return;
    // Different heights are accepted; the lines both pictures have are converted.
    const int lines = qMin(srcHeight, destHeight);
    const int stride = *srcStride;
    const int packing = *destPacking;
    const int bands = BandPool::limitBands(BandPool::bandCount(srcWidth), qint64(srcWidth) * lines);
    BandPool::instance().run(lines, bands, [&](int first, int count) {
        AsyncOpBandParams p;
        // A null pointer must stay null here: with a band's offset added, it would pass the null
        // test in the band function.
        p.source = src ? src + size_t(first) * stride : nullptr;
        p.stride = stride;
        p.lineCount = count;
        p.dest = dst ? dst + size_t(first) * stride : nullptr;
        p.width = srcWidth;
        p.packing = packing;
        yuv444_12ToRgbBand(p);
    });
}

} // namespace Media
