#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>
#include <optional>

namespace Mov {

//! The "stsc" table: runs of chunks holding the same number of samples,
//! keyed by the first sample of each run.
class SampleToChunkTable
{
public:
    struct Entry
    {
        qint64 firstSample = 0;
        quint32 firstChunk = 0; // 0-based
        quint32 samplesPerChunk = 0;
    };

    //! Where a sample lies: its chunk, the chunk's first sample and how many
    //! samples the chunk holds.
    struct Location
    {
        qint64 chunk = 0;
        qint64 firstSample = 0;
        qint64 samplesInChunk = 0;
    };

    virtual ~SampleToChunkTable();

    //! Reads an "stsc" payload; null when it cannot be read.
    static std::unique_ptr<SampleToChunkTable> read(Binary::Reader &reader);

    //! Registers a chunk of `count` samples that starts at sample `firstSample`.
    void addChunk(qint64 firstSample, quint32 chunk, quint32 count);
    //! None for an empty table.
    std::optional<Location> locate(qint64 sample) const;
    const QVector<Entry> &entries() const { return m_entries; }

private:
    //! Adds the run given by a file entry (1-based first chunk); false when
    //! it must be refused.
    bool addFileEntry(quint32 firstChunk, quint32 samplesPerChunk);
    void insert(const Entry &entry);

    QVector<Entry> m_entries;
};

} // namespace Mov
