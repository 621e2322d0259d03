#pragma once

#include <cstdint>

namespace Media {
namespace ViewKernels {

//! Which form of blendColumns runs: the plain loop, or the SSE2 one where the
//! build has it (else the plain loop again). Both give the same bytes. The
//! other kernels are plain loops (the compiler vectorises the first two).
enum class Path { Scalar, Vector };

//! out[i] = (a * (256 - f) + b * f + 128) >> 8 with a = line[x0[i]],
//! b = line[x1[i]], f = f[i] (0 to 255).
void blendColumns(const uint8_t *line, const int32_t *x0, const int32_t *x1, const uint16_t *f, int count,
                  uint8_t *out, Path path = Path::Vector);
//! out[i] = (line[2i] + line[2i + 1] + 1) >> 1: blendColumns where every
//! column lies halfway between a pair (a picture shown at half its width).
void averagePairs(const uint8_t *line, int count, uint8_t *out);
//! out[i] = (a[i] * (256 - weight) + b[i] * weight + 128) >> 8.
void blendRows(const uint8_t *a, const uint8_t *b, int weight, int count, uint8_t *out);
//! The first width pixels of a "v210" line as 8-bit planes (each 10-bit
//! sample shifted right by 2): width luma samples, (width + 1) / 2 of each
//! chroma component.
void unpackV210(const uint8_t *line, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);

//! A 4:2:2 chroma line of chromaWidth samples as width 4:4:4 columns:
//! column 2k is sample k, column 2k + 1 (k + 1 < chromaWidth) is
//! (s[k] >> 1) + (s[k + 1] >> 1), columns past the last pair repeat the
//! last sample.
void widenChroma(const uint8_t *line, int chromaWidth, int width, uint8_t *out);

} // namespace ViewKernels
} // namespace Media
