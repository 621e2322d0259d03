#pragma once

#include <cstdint>

// Plain records handed by value to each band of a band-parallel plane operation.
// They describe pictures as raw memory; widths and heights are in pixels.

namespace Media {

struct CopyParams
{
    int destFirstLine = 0;
    int destByteOffset = 0;
    int sourceFirstLine = 0;
    int sourceByteOffset = 0;
    int lineCount = 0;
    int byteCount = 0;
};

// Planar records: one stride for the three planes of a 4:4:4 source; a
// subsampled destination's chroma lines are chromaStride apart (stride / 2 when 0).
struct TransferPlanarSrcParams
{
    int width = 0;
    int height = 0;
    int stride = 0;
    const uint8_t *y = nullptr;
    const uint8_t *u = nullptr;
    const uint8_t *v = nullptr;
};

struct TransferPlanarDestParams
{
    int width = 0;
    int height = 0;
    int stride = 0;
    uint8_t *y = nullptr;
    uint8_t *u = nullptr;
    uint8_t *v = nullptr;
    int chromaStride = 0;
};

struct TransferPackedSrcParams
{
    int width = 0;
    int height = 0;
    int stride = 0;
    const uint8_t *data = nullptr;
    //! First line of the second field when the fields are stored apart, else null.
    const uint8_t *secondField = nullptr;
    int firstColumn = 0;
    int columnCount = 0;
};

struct TransferPackedDestParams
{
    int width = 0;
    int height = 0;
    int stride = 0;
    uint8_t *data = nullptr;
};

struct AsyncOpBandParams
{
    const uint8_t *source = nullptr;
    int stride = 0;
    int lineCount = 0;
    uint8_t *dest = nullptr;
    int width = 0;
    int packing = 0;
};

} // namespace Media
