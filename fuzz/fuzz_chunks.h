#pragma once

// Shared by the targets whose input is a run of chunks: each a 2-byte
// little-endian length and its bytes (a last chunk may be cut short).

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace FuzzChunks {

//! The chunks from byte `at` on, at most `limit` of them.
inline QList<QByteArray> split(const uint8_t *data, size_t size, size_t at, int limit)
{
    QList<QByteArray> chunks;
    while (at + 2 <= size && chunks.size() < limit) {
        const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        const size_t take = std::min(length, size - at);
        chunks << QByteArray(reinterpret_cast<const char *>(data + at), int(take));
        at += take;
    }
    return chunks;
}

} // namespace FuzzChunks
