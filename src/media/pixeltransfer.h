#pragma once

#include "media/bandparams.h"
#include "media/bandpool.h"
#include "media/colormatrix.h"

#include <cstdint>

// Inner loops of every change of pixel packing. The kernels know nothing of
// pictures: they take plane pointers, strides in bytes and sizes in pixels, and
// trust their caller (the picture conversions) for the sizes of the memory.
// Destinations in 4:4:4 planar form are written as consecutive lines of exactly
// `width` samples. 16-bit samples are little-endian.

namespace Media {

class ColorTable;

//! The packed RGB layouts the RGB-to-4:4:4 kernel reads.
enum class RgbLayout {
    Rgb,       // R G B
    Bgr,       // B G R
    Bgra,      // B G R A
    Rgba,      // R G B A
    Argb,      // A R G B
    Rgb16,     // three 16-bit samples R G B
    Rgb10In16, // three 16-bit samples, 10 bits left-aligned
    Rgb12In16, // three 16-bit samples, 12 bits left-aligned
    Rgb555le,  // 16-bit word, R in bits 10-14
    Rgbaja10,  // big-endian 32-bit word, R in bits 22-31
};

// Packed sources to 8-bit 4:4:4. The RGB kernels take the Y'CbCr matrix of
// the material (BT.601 unless told).
void rgbToYuv444p(RgbLayout layout, int width, int height, const uint8_t *src, int srcStride, uint8_t *y,
                  uint8_t *u, uint8_t *v, YcbcrMatrix matrix = YcbcrMatrix::Bt601);
void rgbToYuv422(int width, int height, const uint8_t *src, uint8_t *dst, YcbcrMatrix matrix = YcbcrMatrix::Bt601);
void paletteToYuv444p(int width, int height, const uint8_t *src, int srcStride, const ColorTable &table,
                      uint8_t *y, uint8_t *u, uint8_t *v);
void monoToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u, uint8_t *v);
//! `yuv422` (Y0 Cb Y1 Cr) when uyvy is false, `uyvy422` (Cb Y0 Cr Y1) when true.
void yuv422PackedToYuv444p(bool uyvy, int width, int height, const uint8_t *src, int srcStride, uint8_t *y,
                           uint8_t *u, uint8_t *v);
//! The first width pixels of one packed 8-bit 4:2:2 line (`yuv422`, or
//! `uyvy422` when uyvy is set) as planes: width luma samples, (width + 1) / 2
//! of each chroma component; an odd width's last Cr repeats the one before.
void packed422ToPlanarLine(bool uyvy, int width, const uint8_t *src, uint8_t *y, uint8_t *u, uint8_t *v);
//! Packed 8-bit 4:2:2 lines to 24-bit RGB lines, with the chroma of each pair
//! serving both pixels: the result of the conversion through 4:4:4. `line`
//! is scratch of 2 * width + 2 bytes.
void packed422ToRgb24(bool uyvy, int width, int height, const uint8_t *src, int srcStride, uint8_t *dst,
                      int dstStride, YcbcrMatrix matrix, uint8_t *line);
void yuv444_12ToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u,
                        uint8_t *v);
void yuv422_12ToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u,
                        uint8_t *v);
void uyvy10ToYuv444p10(int width, int height, const uint8_t *src, int srcStride, uint16_t *y, uint16_t *u,
                       uint16_t *v);
void uyvy10ToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u, uint8_t *v);
void matroxToYuv444p(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u, uint8_t *v);

// Planar sources to 4:4:4; swapLines reads line 2k from source line 2k+1 and back.
struct PlanarSource
{
    const uint8_t *y;
    const uint8_t *u;
    const uint8_t *v;
    int strideY;
    int strideU;
    int strideV;
};
void yuv411pToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                      bool swapLines);
void yuv420pToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                      bool swapLines);
void yuv422pToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                      bool swapLines);
void yuv422p10ToYuv444p10(int width, int height, const PlanarSource &src, uint16_t *y, uint16_t *u, uint16_t *v,
                          bool swapLines);
void yuv422p10ToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                        bool swapLines);
void yuv444p10ToYuv444p(int width, int height, const PlanarSource &src, uint8_t *y, uint8_t *u, uint8_t *v,
                        bool swapLines);
void yuv444pToYuv444p10(int width, int height, const PlanarSource &src, uint16_t *y, uint16_t *u, uint16_t *v,
                        bool swapLines);

// 8-bit 4:4:4 planar sources (tight lines of `width` samples) to other layouts.
void yuv444pToUyvy422(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst);
void yuv444pToUyvy10(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                     int dstStride);
void yuv444pToMatrox(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                     int dstStride);
void yuv444pInterleave(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst);
//! 8 source pixels to 6: the 1920 to 1440 reduction into `uyvy422`; width is the source width.
void yuv444pToUyvy422Reduce43(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                              uint8_t *dst);
void yuv444pToRgb24(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst);
void yuv444pToRgb24(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *dst,
                    YcbcrMatrix matrix);
void yuv444pToRgb16p(int width, int height, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint16_t *r,
                     uint16_t *g, uint16_t *b, YcbcrMatrix matrix = YcbcrMatrix::Bt601);
void yuv444p10ToUyvy10(int width, int height, const uint16_t *y, const uint16_t *u, const uint16_t *v, uint8_t *dst,
                       int dstStride);

//! Y 64, Cb and Cr 512 over width x height 16-bit samples of each plane.
void fillBlack444p16(int width, int height, uint16_t *y, uint16_t *u, uint16_t *v);

//! The 1920-to-720 area average: 8 samples give 3, returned in bits 0-7, 8-15, 16-23.
uint32_t resample8to3(const uint8_t *s);
void ycbcrToRgb(const uint8_t *y, const uint8_t *cb, const uint8_t *cr, uint8_t *r, uint8_t *g, uint8_t *b,
                YcbcrMatrix matrix = YcbcrMatrix::Bt601);

// Single-pass kernels from 8-bit planar Y'CbCr (4:2:0, 4:2:2 or 4:4:4, lines at
// the source strides) to packed layouts with a destination stride. Chroma is
// up-sampled as the 4:4:4 kernels do it (4:2:0 replicated, 4:2:2 interpolated),
// so the result equals the conversion through 4:4:4 planes.
enum class ChromaLayout { C420, C422, C444 };
void planarToRgb24(ChromaLayout layout, int width, int height, const PlanarSource &src, uint8_t *dst,
                   int dstStride, YcbcrMatrix matrix);
//! 4:2:2 planar to `uyvy422` (Cb Y0 Cr Y1) or, when uyvy is false, `yuv422` (Y0 Cb Y1 Cr).
void yuv422pToPacked422(bool uyvy, int width, int height, const PlanarSource &src, uint8_t *dst, int dstStride);

// One line of `yuvmatrox422_10` into `uyvy10`: width / 2 pairs.
void matroxLineToUyvy10(int width, const uint8_t *src, uint8_t *dst);
// 10-bit samples of one Matrox block (16 pixels): Y0 Cb Y1 Cr per pair, 8 pairs.
void decodeMatroxBlock(const uint8_t *block, uint16_t *pairs);
void encodeMatroxBlock(const uint16_t *pairs, uint8_t *block);

// Band dispatchers: each returns when every band is done.
void transferPackedToPlanar(int width, int height, const uint8_t *src, int srcStride, uint8_t *y, uint8_t *u,
                            uint8_t *v);
void transferPlanarToPacked(int srcWidth, int srcHeight, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                            int destWidth, int destHeight, uint8_t *dst);
//! `yuvmatrox422_10` to `uyvy10` over an area whose lines come from src (and,
//! for separately stored fields, alternately from src and secondField).
void transferMatroxToUyvy10(const TransferPackedSrcParams &src, const TransferPackedDestParams &dst);
void transferPackedRect(int srcFrameWidth, int srcFrameHeight, int copyWidth, int copyHeight, int srcTop,
                        int srcLeft, int destTop, int destLeft, int srcStride, int destStride, const uint8_t *src,
                        uint8_t *dst);
void convertYuv444_12ToRgb(int srcWidth, int srcHeight, int destWidth, int destHeight, const uint8_t *src,
                           const int *srcStride, uint8_t *dst, const int *destPacking);
void yuv444_12ToRgbBand(const AsyncOpBandParams &params);

//! Runs fn(first, count, band) over a planar source in bands of whole line
//! pairs (so swapped pairs and shared 4:2:0 chroma lines stay in one band);
//! band holds the source pointers of the band's first line. chromaLineShift is
//! 1 for 4:2:0 sources, else 0.
template <typename Fn>
void runPlanarBands(int chromaLineShift, int width, int height, const PlanarSource &src, const Fn &fn,
                    BandPool::Work work = BandPool::Work::Arithmetic)
{
    QVector<BandPool::Band> bands = BandPool::split(height, BandPool::areaBandCount(width, height, work));
    for (int i = 0; i + 1 < bands.size(); ++i) {
        if (bands[i].count & 1) {
            ++bands[i].count;
            ++bands[i + 1].first;
            --bands[i + 1].count;
        }
    }
    BandPool::instance().run(bands, [&](int first, int count) {
        // A band made of the odd last line alone shares the chroma line above.
        const int chromaFirst = qMax(0, qMin(first >> chromaLineShift, (height >> chromaLineShift) - 1));
        const PlanarSource band{src.y + size_t(first) * src.strideY, src.u + size_t(chromaFirst) * src.strideU,
                                src.v + size_t(chromaFirst) * src.strideV, src.strideY, src.strideU, src.strideV};
        fn(first, count, band);
    });
}

//! Runs a planar-to-4:4:4 kernel in bands of whole line pairs.
template <typename Out>
void runPlanarTo444(void (*kernel)(int, int, const PlanarSource &, Out *, Out *, Out *, bool), int chromaLineShift,
                    int width, int height, const PlanarSource &src, Out *y, Out *u, Out *v, bool swapLines,
                    BandPool::Work work = BandPool::Work::Arithmetic)
{
    runPlanarBands(
        chromaLineShift, width, height, src,
        [&](int first, int count, const PlanarSource &band) {
            const size_t o = size_t(first) * width;
            kernel(width, count, band, y + o, u + o, v + o, swapLines);
        },
        work);
}

//! Runs a kernel that reads tight 4:4:4 lines and writes tight lines of
//! destBytesPerLine bytes, in bands of lines.
template <typename In>
void runFrom444(void (*kernel)(int, int, const In *, const In *, const In *, uint8_t *), int width, int height,
                const In *y, const In *u, const In *v, uint8_t *dst, int destBytesPerLine,
                BandPool::Work work = BandPool::Work::Arithmetic)
{
    BandPool::instance().run(height, BandPool::areaBandCount(width, height, work), [&](int first, int count) {
        const size_t o = size_t(first) * width;
        kernel(width, count, y + o, u + o, v + o, dst + size_t(first) * destBytesPerLine);
    });
}

//! The widest vector instructions the kernels use: the widest the processor
//! has unless lowered (tests check every level gives the same pixels).
enum class PixelSimd { None, Ssse3, Avx2 };
PixelSimd pixelSimd();
//! Lowers (or restores) the level; never above what the processor has.
void setPixelSimd(PixelSimd level);

//! Stride of one `uyvy10` line: width x 16 / 6 bytes rounded up to 128.
int uyvy10Stride(int width);

} // namespace Media
