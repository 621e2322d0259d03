#include "media/reader/mov/chunkoffsettable.h"

#include "media/reader/mov/tableentries.h"

#include <QDebug>

#include <limits>

namespace Mov {

ChunkOffsetTable::~ChunkOffsetTable() = default;

std::unique_ptr<ChunkOffsetTable> ChunkOffsetTable::read(Binary::Reader &reader, bool wide)
{
    TableEntries entries;
    if (!entries.read(reader, wide ? 8 : 4, wide ? "co64" : "stco"))
        return nullptr;
    auto table = std::make_unique<ChunkOffsetTable>();
    table->m_offsets.resize(entries.count());
    qint64 *offsets = table->m_offsets.data();
    for (int i = 0; i < entries.count(); ++i) {
        // A 64-bit offset past the signed range cannot be in a file: it is
        // held at the largest offset, where every read fails.
        offsets[i] = wide ? qint64(qMin<quint64>(entries.uint64At(i, 0), std::numeric_limits<qint64>::max()))
                          : qint64(entries.uint32(i, 0));
    }
    return table;
}

std::optional<qint64> ChunkOffsetTable::offsetOf(qint64 chunk) const
{
    if (chunk < 0 || chunk >= m_offsets.size()) {
        qWarning() << "Mov::ChunkOffsetTable: out of range" << chunk << m_offsets.size();
        return std::nullopt;
    }
    return m_offsets.at(int(chunk));
}

} // namespace Mov
