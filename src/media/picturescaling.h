#pragma once

#include "media/bandparams.h"
#include "media/colormatrix.h"

#include <cstdint>

// Scaling kernels for 4:4:4 planar sources (tight lines: stride = width x bytes
// per sample) in 16.16 fixed point. Destination lines are made in pairs from a
// pair of source lines, so the field order of interlaced pictures is kept.

namespace Media {

// Band functions: (first destination line, line count, source, destination).
void scaleYuv444pBand(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);
void scaleYuv444pTo422pBand(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);
void scaleYuv444pTo420pBand(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);
void scaleYuv444pTo422p720Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);
void scaleYuv444pTo420p720Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);
void scaleYuv444pTo422p1440Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);
void scaleYuv444pTo422p1280Band(int first, int count, TransferPlanarSrcParams src, TransferPlanarDestParams dst);

using PlanarBandFunction = void (*)(int, int, TransferPlanarSrcParams, TransferPlanarDestParams);

//! Runs a band function over the whole destination in bands chosen by its width.
void dispatchPlanarBands(PlanarBandFunction fn, int srcWidth, int srcHeight, int destWidth, int destHeight,
                         const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *destY,
                         uint8_t *destU, uint8_t *destV);
//! The same over pictures with strides of their own.
void dispatchPlanarBands(PlanarBandFunction fn, const TransferPlanarSrcParams &src,
                         const TransferPlanarDestParams &dst);

#define KELM_PLANAR_SCALER(name)                                                                                       \
    void name(int srcWidth, int srcHeight, int destWidth, int destHeight, const uint8_t *srcY, const uint8_t *srcU, \
              const uint8_t *srcV, uint8_t *destY, uint8_t *destU, uint8_t *destV);
KELM_PLANAR_SCALER(scaleYuv444p)
KELM_PLANAR_SCALER(scaleYuv444pTo422p)
KELM_PLANAR_SCALER(scaleYuv444pTo420p)
KELM_PLANAR_SCALER(scaleYuv444pTo422p720)
KELM_PLANAR_SCALER(scaleYuv444pTo420p720)
KELM_PLANAR_SCALER(scaleYuv444pTo422p1440)
KELM_PLANAR_SCALER(scaleYuv444pTo422p1280)
#undef KELM_PLANAR_SCALER

void scaleYuv444p10(int srcWidth, int srcHeight, int destWidth, int destHeight, const uint16_t *srcY,
                    const uint16_t *srcU, const uint16_t *srcV, uint16_t *destY, uint16_t *destU, uint16_t *destV);
//! Strides in samples.
void scaleYuv444p10(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
                    const uint16_t *srcY, const uint16_t *srcU, const uint16_t *srcV, uint16_t *destY,
                    uint16_t *destU, uint16_t *destV);
//! Scaled conversion to 24-bit R G B lines destStride bytes apart.
void yuv444pToRgb(int srcWidth, int srcHeight, int destWidth, int destHeight, int destStride, const uint8_t *srcY,
                  const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest);
void yuv444pToRgb(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
                  const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest,
                  YcbcrMatrix matrix = YcbcrMatrix::Bt601);
//! The same without level expansion (video-range RGB).
void yuv444pToRgbStudio(int srcWidth, int srcHeight, int destWidth, int destHeight, int destStride,
                        const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest);
void yuv444pToRgbStudio(int srcWidth, int srcHeight, int srcStride, int destWidth, int destHeight, int destStride,
                        const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint8_t *dest,
                        YcbcrMatrix matrix = YcbcrMatrix::Bt601);

//! The 4-to-3 and 6-to-4 luma filters of the 1440 and 1280 wide scalers.
void filter4to3(const uint8_t *s, uint8_t *out);
void filter6to4(const uint8_t *s, uint8_t *out);

} // namespace Media
