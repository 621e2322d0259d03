#pragma once

#include <QByteArray>

#include <cstdint>

namespace Media {

//! The buffer layout a codec library describes for one decoded frame: 21
//! little-endian 32-bit fields, of which pictures read the plane strides, the
//! plane offsets, the total size and the start alignment.
struct CodecFrameLayout
{
    enum Field {
        Width = 0,
        Height = 1,
        FourCc = 2,
        Stride0 = 3,
        Offset0 = 7,
        TotalSize = 11,
        Alignment = 20,
        FieldCount = 21,
    };

    uint32_t fields[FieldCount] = {};

    int stride(int plane) const { return int(fields[Stride0 + plane]); }
    uint32_t offset(int plane) const { return fields[Offset0 + plane]; }
    uint32_t totalSize() const { return fields[TotalSize]; }
    uint32_t alignment() const { return fields[Alignment]; }

    //! The record as the codec library writes it.
    static CodecFrameLayout fromBytes(const QByteArray &bytes);
};

} // namespace Media
