/*
 * Turns the run-length entries of a "ctts" payload into runs keyed by their first sample, so that
 * an offset is found by binary search. Reading and adding both keep the runs contiguous from
 * sample 0, which is why the end can be taken from the last run alone.
 */
#include "media/reader/mov/compostimetosampletable.h"

#include "media/reader/mov/tableentries.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace Mov {

std::unique_ptr<ComposTimeToSampleTable> ComposTimeToSampleTable::read(Binary::Reader &reader)
{
    TableEntries entries;
    if (!entries.read(reader, 8, "ctts"))
        return nullptr;
    auto table = std::make_unique<ComposTimeToSampleTable>();
    table->m_entries.reserve(entries.count());
    qint64 first = 0;
    for (int i = 0; i < entries.count(); ++i) {
        const quint32 count = entries.uint32(i, 0);
        table->m_entries.append(Entry{first, count, entries.int32(i, 1)});
        // The sum is 64-bit, so 32-bit counts do not wrap it.
        first += count;
    }
    return table;
}

qint64 ComposTimeToSampleTable::end() const
{
    return m_entries.isEmpty() ? 0 : m_entries.last().firstSample + m_entries.last().count;
}

qint32 ComposTimeToSampleTable::offsetOf(qint64 sample) const
{
    if (sample < 0 || sample >= end()) {
        qWarning() << "Mov::ComposTimeToSampleTable: out of range" << sample << end();
        return 0;
    }
    // Runs of zero samples share their key with the next run; the last of
    // them holds the sample.
    const auto after = std::upper_bound(m_entries.cbegin(), m_entries.cend(), sample,
                                        [](qint64 s, const Entry &e) { return s < e.firstSample; });
    // The first run starts at 0, so a run always lies before `after`. With runs of 3 and 2
    // samples, sample 3 steps back from the end to the second run.
    return (after - 1)->offset;
}

void ComposTimeToSampleTable::add(quint32 count, qint32 offset)
{
    if (count == 0)
        return;
    if (!m_entries.isEmpty()) {
        Entry &last = m_entries.last();
        // A merged count that would pass 32 bits starts a new run instead.
        if (last.offset == offset && last.count <= std::numeric_limits<quint32>::max() - count) {
            last.count += count;
            return;
        }
    }
    m_entries.append(Entry{end(), count, offset});
}

} // namespace Mov
