#pragma once

#include "media/reader/byterange.h"
#include "media/reader/mov/atomtype.h"
#include "util/binaryreader.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace Mov {

class ChunkOffsetTable;
class ComposTimeToSampleTable;
class PartialSyncSampleTable;
class SampleDescriptionEntry;
class SampleSizeTable;
class SampleToChunkTable;
class SyncSampleTable;
class TimeToSampleTable;

//! The sample tables of one track ("stbl"), read whole into memory: where
//! every sample lies in the file, how long it lasts, which samples are key
//! frames and how far each is presented after it is decoded. Sample numbers
//! are 0-based and 64-bit; lookups never touch the device.
//!
//! A table the track lacks makes the lookups that need it answer the null
//! range, no sample or 0 rather than fail.
class SampleTable
{
public:
    SampleTable();
    virtual ~SampleTable();
    SampleTable(const SampleTable &) = delete;
    SampleTable &operator=(const SampleTable &) = delete;

    //! Reads an "stbl" payload; null when a table in it cannot be read.
    //! fileBytes as SampleSizeTable::read takes it.
    static std::unique_ptr<SampleTable> read(Binary::Reader &reader, qint64 fileBytes = 0);

    //! The sample size table's count (0 without one).
    qint64 sampleCount() const;
    //! The number of samples the time-to-sample table covers.
    qint64 timedSampleCount() const;
    quint32 durationOf(qint64 sample) const;
    qint64 timeOf(qint64 sample) const;
    std::optional<qint64> sampleAtTime(qint64 time) const;
    qint64 totalDuration() const;
    bool hasConstantDuration() const;

    Media::ByteRange rangeOfSample(qint64 sample) const;
    Media::ByteRange rangeAtTime(qint64 time) const;
    //! One range over the sample at the time and the samples after it in its
    //! chunk, at most `wanted`; `obtained` tells how many. Null when the first
    //! and last of them differ in size.
    Media::ByteRange rangeOfSamples(qint64 time, qint64 wanted, qint64 &obtained) const;

    //! The fixed size when set, else the size of sample 0.
    quint32 firstSampleSize() const;
    //! Makes every sample that size (one frame of uncompressed sound).
    void setFixedSampleSize(quint32 bytes);

    AtomType firstDescriptionFormat() const;
    QByteArray firstDescriptionData() const;

    bool hasCompositionOffsets() const;
    bool hasSyncTable() const;
    bool isSync(qint64 sample) const;
    bool isPartialSync(qint64 sample) const;
    //! The nearest sample at or before the sample that the sync or the
    //! partial sync table lists; the sample itself without a sync table
    //! (every sample is a key frame); none before the first listed.
    std::optional<qint64> keySampleAtOrBefore(qint64 sample) const;
    qint32 compositionOffsetOf(qint64 sample) const;
    //! Decode time plus composition offset (none past the offsets' table);
    //! the largest time where the sum does not fit.
    qint64 presentationTimeOf(qint64 sample) const;
    //! The smallest decode time plus composition offset over the first ten
    //! samples; 0 without composition offsets or sizes.
    qint64 earliestPresentation() const;

    // Movie fragments: a run of samples stored back to back is one new chunk,
    // then its samples follow one by one.
    void addRun(quint32 count, qint64 position);
    //! `sync` and `compositionOffset` are what the fragment says, if anything.
    void addSample(quint32 size, quint32 duration, std::optional<bool> sync, std::optional<qint32> compositionOffset);
    //! A fragment's decode time: when it lies after the end of the samples
    //! before it, the last of them lasts up to it.
    bool startFragmentAt(qint64 time);

private:
    struct Location;
    std::optional<Location> locate(qint64 sample) const;

    QList<std::shared_ptr<SampleDescriptionEntry>> m_descriptions;
    std::unique_ptr<TimeToSampleTable> m_timeToSample;
    std::unique_ptr<SampleToChunkTable> m_sampleToChunk;
    std::unique_ptr<SampleSizeTable> m_sampleSizes;
    std::unique_ptr<ChunkOffsetTable> m_chunkOffsets;
    std::unique_ptr<SyncSampleTable> m_sync;
    std::unique_ptr<PartialSyncSampleTable> m_partialSync;
    std::unique_ptr<ComposTimeToSampleTable> m_compositionOffsets;
    std::optional<quint32> m_fixedSampleSize;
};

} // namespace Mov
