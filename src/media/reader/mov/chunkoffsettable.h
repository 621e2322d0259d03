#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>
#include <optional>

namespace Mov {

//! The "stco" or "co64" table: the absolute file position of every chunk.
class ChunkOffsetTable
{
public:
    virtual ~ChunkOffsetTable();

    //! Reads an "stco" (32-bit offsets) or "co64" (64-bit) payload; null when
    //! it cannot be read.
    static std::unique_ptr<ChunkOffsetTable> read(Binary::Reader &reader, bool wide);

    qint64 count() const { return m_offsets.size(); }
    //! None, with a warning, for a chunk outside the table.
    std::optional<qint64> offsetOf(qint64 chunk) const;
    void addChunk(qint64 position) { m_offsets.append(position); }

private:
    QVector<qint64> m_offsets;
};

} // namespace Mov
