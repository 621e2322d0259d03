/*
 * Decodes a segment's local set once, on construction, and afterwards answers entry lookups from
 * the decoded lists. A lookup first decides whether the entries come in pairs, then picks the
 * entry and corrects its offsets.
 */
#include "media/reader/mxf/indextablesegment.h"

#include "media/reader/mxf/localtags.h"

namespace Mxf {

IndexTableSegment::IndexTableSegment(const LocalSet &set)
    : m_set(set)
{
    if (const std::optional<qint64> rate = set.value<qint64>(Tags::IndexEditRate)) {
        // The rate is two 32-bit halves read as one number: 0x0000001900000001 gives 25 over 1.
        m_editRateNumerator = qint32(quint64(*rate) >> 32);
        m_editRateDenominator = qint32(quint32(*rate));
    }
    m_startPosition = set.value<qint64>(Tags::IndexStartPosition).value_or(0);
    m_duration = set.value<qint64>(Tags::IndexDuration).value_or(0);
    m_editUnitByteCount = set.value<quint32>(Tags::EditUnitByteCount).value_or(0);
    m_indexSid = set.value<quint32>(Tags::IndexSid).value_or(0);
    m_bodySid = set.value<quint32>(Tags::BodySid).value_or(0);
    m_deltaEntries = set.deltaEntryArray(Tags::DeltaEntryArray);
    // Must run before the entry array is parsed, because the parser needs the slice count. Delta
    // slices 0, 0 and 1 give 2.
    for (const DeltaEntry &entry : qAsConst(m_deltaEntries))
        m_sliceCount = qMax(m_sliceCount, entry.slice + 1);
    m_indexEntries = set.indexEntryArray(Tags::IndexEntryArray, m_sliceCount);
}

IndexTableSegment::~IndexTableSegment() = default;

bool IndexTableSegment::isDoubled(qint64 total) const
{
    const qint64 n = m_indexEntries.size();
    if (m_duration < 1 || n < 2)
        return false;
    // Compared without doubling the duration, which comes from the file.
    if (m_duration <= n / 2) {
        // Duration 250 with 500 entries gives 499, so entries 0 and 1 and entries 498 and 499 must
        // share stream offsets. The test above keeps this index inside the list.
        const qint64 last = 2 * m_duration - 1;
        return m_indexEntries.at(0).streamOffset == m_indexEntries.at(1).streamOffset
            && m_indexEntries.at(int(last - 1)).streamOffset == m_indexEntries.at(int(last)).streamOffset;
    }
    // Here the duration itself counts entries: total 250, duration 500 and at least 500 entries.
    return total > 0 && total <= n / 2 && 2 * total == m_duration;
}

IndexEntry IndexTableSegment::indexEntry(qint64 i, qint64 total) const
{
    const bool doubled = isDoubled(total);
    const qint64 at = doubled ? 2 * i : i;
    if (at < 0 || at >= m_indexEntries.size())
        return IndexEntry();
    IndexEntry entry = m_indexEntries.at(int(at));
    if (doubled)
        entry.adjustForDoubledEntries();
    return entry;
}

} // namespace Mxf
