/*
 * Turns the runs of the file into a list keyed by first sample, so that locate needs one binary
 * search and one division. A file entry names only a chunk and a count per chunk; the first sample
 * of its run follows from the run before it, so entries must be added in file order. Chunks of
 * fragments join at the end through addChunk. Both callers of insert make sure that first samples
 * never go down, which the search relies on.
 */
#include "media/reader/mov/sampletochunktable.h"

#include "media/reader/mov/tableentries.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace Mov {

SampleToChunkTable::~SampleToChunkTable() = default;

std::unique_ptr<SampleToChunkTable> SampleToChunkTable::read(Binary::Reader &reader)
{
    TableEntries entries;
    if (!entries.read(reader, 12, "stsc"))
        return nullptr;
    auto table = std::make_unique<SampleToChunkTable>();
    table->m_entries.reserve(entries.count());
    for (int i = 0; i < entries.count(); ++i) {
        if (!table->addFileEntry(entries.uint32(i, 0), entries.uint32(i, 1)))
            return nullptr;
    }
    return table;
}

bool SampleToChunkTable::addFileEntry(quint32 firstChunk, quint32 samplesPerChunk)
{
    // The file counts chunks from 1. A number that is 0 or negative as a signed value makes read
    // give up the whole table.
    if (qint32(firstChunk) < 1) {
        qWarning() << "Mov::Reader: bad first chunk number";
        return false;
    }
    const quint32 chunk = firstChunk - 1;
    if (m_entries.isEmpty()) {
        insert(Entry{0, chunk, samplesPerChunk});
        return true;
    }
    // The run before fills all chunks up to this one: after 5 samples per chunk from chunk 0, an
    // entry for chunk 3 starts at sample 3 * 5 = 15.
    const Entry &previous = m_entries.last();
    const qint64 chunks = qint64(chunk) - previous.firstChunk;
    qint64 samples = 0;
    if (chunks < 0 || __builtin_mul_overflow(chunks, qint64(previous.samplesPerChunk), &samples)
        || samples > std::numeric_limits<qint64>::max() - previous.firstSample) {
        qWarning() << "Mov::SampleToChunkTable: out of order, ignoring entry";
        return true;
    }
    insert(Entry{previous.firstSample + samples, chunk, samplesPerChunk});
    return true;
}

void SampleToChunkTable::insert(const Entry &entry)
{
    // Entries arrive in sample order; one with the key of the last replaces it.
    if (!m_entries.isEmpty() && m_entries.last().firstSample == entry.firstSample)
        m_entries.last() = entry;
    else
        m_entries.append(entry);
}

void SampleToChunkTable::addChunk(qint64 firstSample, quint32 chunk, quint32 count)
{
    if (!m_entries.isEmpty() && m_entries.last().firstSample > firstSample) {
        qWarning() << "Mov::SampleToChunkTable: chunk" << chunk << "starts before the last run at" << firstSample;
        return;
    }
    insert(Entry{firstSample, chunk, count});
}

std::optional<SampleToChunkTable::Location> SampleToChunkTable::locate(qint64 sample) const
{
    if (sample < 0) {
        qWarning() << "Mov::SampleToChunkTable: sample" << sample << "out of range";
        sample = 0;
    }
    const auto after = std::upper_bound(m_entries.cbegin(), m_entries.cend(), sample,
                                        [](qint64 s, const Entry &e) { return s < e.firstSample; });
    if (after == m_entries.cbegin())
        return std::nullopt;
    const Entry &run = *(after - 1);
    // Nothing can be divided by a count of 0, so the start of the run is the answer, with no
    // samples in it.
    if (run.samplesPerChunk == 0)
        return Location{run.firstChunk, run.firstSample, 0};
    // In a run from sample 15 and chunk 3 with 4 per chunk, sample 21 gives q = 1: chunk 4, which
    // starts at sample 19.
    const qint64 q = (sample - run.firstSample) / run.samplesPerChunk;
    return Location{run.firstChunk + q, run.firstSample + q * run.samplesPerChunk, run.samplesPerChunk};
}

} // namespace Mov
