/*
 * Gathers the tables of one track and answers from them where a sample's bytes lie, when it is
 * decoded and shown, and whether it is a key frame. read() fills the tables from a movie header;
 * addRun(), startFragmentAt() and addSample() extend the same tables for fragments. Each table is
 * optional, and a query without its table gives a default such as 0, none or a null range. A byte
 * lookup goes from time to sample, from sample to chunk, from chunk to file offset, and then adds
 * the sizes of the samples before it in the chunk. Samples count from 0 here, but from 1 in the
 * two sync tables.
 */
#include "media/reader/mov/sampletable.h"

#include "media/reader/mov/chunkoffsettable.h"
#include "media/reader/mov/compostimetosampletable.h"
#include "media/reader/mov/parser.h"
#include "media/reader/mov/sampledescriptionentry.h"
#include "media/reader/mov/samplesizetable.h"
#include "media/reader/mov/sampletochunktable.h"
#include "media/reader/mov/syncsampletable.h"
#include "media/reader/mov/timetosampletable.h"

#include <QDebug>

#include <limits>

namespace Mov {

namespace {

constexpr qint64 MaxOffset = std::numeric_limits<qint64>::max();
// The entry header that precedes every description's data: size, format,
// six reserved bytes and the data reference index.
constexpr int DescriptionHeader = 16;

bool isAvidDnx(const AtomType &format)
{
    return format == "AVdh" || format == "AVdn";
}

// Appends the entries to the list, which the caller has to empty first. A false result makes
// SampleTable::read() give up the whole table.
bool readDescriptions(Binary::Reader &reader, QList<std::shared_ptr<SampleDescriptionEntry>> &descriptions)
{
    if (!reader.skipBytes(4))
        return false;
    const Binary::Result<quint32> count = reader.readUInt32();
    if (!count.ok)
        return false;
    if (count.value == 0) {
        qWarning() << "Mov::Reader: no stsd entries";
        return false;
    }
    // A count with the top bit set leaves the list empty without failing, which is why the
    // first-description getters allow for an empty list.
    if (qint32(count.value) < 0)
        return true;
    // Each entry takes at least its header, so a count the atom cannot hold is refused before the
    // loop starts.
    if (qint64(count.value) * DescriptionHeader > reader.bytesLeft()) {
        qWarning() << "Mov::SampleTable: stsd entry count" << count.value << "does not fit the"
                   << reader.bytesLeft() << "bytes of the atom";
        return false;
    }
    for (quint32 i = 0; i < count.value; ++i) {
        const Binary::Result<quint32> size = reader.readUInt32();
        if (!size.ok)
            return false;
        // The declared size includes the size word already read. An entry of 100 bytes has 96
        // left: 12 of fixed fields and 84 of data. A size below 4 gives an empty reader, and
        // reading the format then fails.
        const qint64 inner = qint64(size.value) - 4;
        Binary::Reader entry = reader.createSubReader(reader.position(), qMax<qint64>(inner, 0));
        const QByteArray format = entry.readBytes(4);
        if (format.size() != 4)
            return false;
        if (!entry.skipBytes(6))
            return false;
        const Binary::Result<quint16> reference = entry.readUInt16();
        if (!reference.ok)
            return false;
        QByteArray data;
        const qint64 dataSize = qint64(size.value) - DescriptionHeader;
        if (dataSize > 0) {
            if (dataSize > entry.bytesLeft()) {
                qWarning() << "Mov::SampleTable: stsd entry of" << size.value << "bytes runs past its atom";
                return false;
            }
            data = entry.readBytes(int(dataSize));
            if (data.size() != dataSize)
                return false;
        }
        descriptions.append(std::make_shared<SampleDescriptionEntry>(AtomType(format), reference.value, data));
        // Steps by the declared size, not by what was read from the entry, and stops at the end of
        // the atom.
        if (!reader.seek(qMin(reader.pos() + qMax<qint64>(inner, 0), reader.size())))
            return false;
    }
    // The list cannot be empty here: the count is at least 1, and each pass has either appended an
    // entry or returned.
    const AtomType first = descriptions.first()->format();
    bool refused = false;
    for (int i = 1; i < descriptions.size(); ++i) {
        const AtomType format = descriptions.at(i)->format();
        if (format == first)
            continue;
        qWarning() << "Mov::SampleTable:"
                   << "multiple stsd entries with different formats, index::" << i << format << "first:" << first;
        refused = !(isAvidDnx(format) && isAvidDnx(first));
    }
    return !refused;
}

} // namespace

// The chunk that holds a sample: where it starts in the file, the track number of its first sample
// and how many samples it holds. The sample's own place inside the chunk is still to be added.
struct SampleTable::Location
{
    qint64 chunkOffset = 0;
    qint64 firstSample = 0;
    qint64 samplesInChunk = 0;
};

SampleTable::SampleTable() = default;

SampleTable::~SampleTable() = default;

// The atoms may come in any order, because no table is combined with another while reading. A
// repeated atom replaces the earlier table, and an unknown type is passed over. A missing table is
// no error, but one that is present and cannot be read makes the whole result null.
std::unique_ptr<SampleTable> SampleTable::read(Binary::Reader &reader, qint64 fileBytes)
{
    auto table = std::make_unique<SampleTable>();
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        const AtomType &type = atom.type();
        Binary::Reader payload = parser.readerFor(atom);
        bool ok = true;
        if (type == "stsd") {
            table->m_descriptions.clear();
            ok = readDescriptions(payload, table->m_descriptions);
        } else if (type == "stts") {
            // The assignment stores the table and its result is tested at once: a null pointer
            // means that the payload could not be read. The branches below work the same way.
            ok = bool(table->m_timeToSample = TimeToSampleTable::read(payload));
        } else if (type == "stsc") {
            ok = bool(table->m_sampleToChunk = SampleToChunkTable::read(payload));
        } else if (type == "stsz") {
            ok = bool(table->m_sampleSizes = SampleSizeTable::read(payload, fileBytes));
        } else if (type == "stco" || type == "co64") {
            ok = bool(table->m_chunkOffsets = ChunkOffsetTable::read(payload, type == "co64"));
        } else if (type == "stss") {
            ok = bool(table->m_sync = SyncSampleTable::read(payload));
        } else if (type == "stps") {
            ok = bool(table->m_partialSync = PartialSyncSampleTable::read(payload));
        } else if (type == "ctts") {
            ok = bool(table->m_compositionOffsets = ComposTimeToSampleTable::read(payload));
        }
        if (!ok) {
            qWarning() << "Mov::SampleTable: could not read" << type;
            return nullptr;
        }
    }
    return table;
}

qint64 SampleTable::sampleCount() const
{
    return m_sampleSizes ? m_sampleSizes->sampleCount() : 0;
}

// Counted from the durations, while sampleCount() counts the sizes; in a damaged file the two can
// differ.
qint64 SampleTable::timedSampleCount() const
{
    return m_timeToSample ? m_timeToSample->sampleCount() : 0;
}

quint32 SampleTable::durationOf(qint64 sample) const
{
    return m_timeToSample ? m_timeToSample->durationOf(sample) : 0;
}

qint64 SampleTable::timeOf(qint64 sample) const
{
    return m_timeToSample ? m_timeToSample->timeOf(sample) : 0;
}

std::optional<qint64> SampleTable::sampleAtTime(qint64 time) const
{
    if (!m_timeToSample) {
        qWarning() << "Mov::SampleTable: time out of range" << time << 0;
        return std::nullopt;
    }
    return m_timeToSample->sampleAtTime(time);
}

qint64 SampleTable::totalDuration() const
{
    return m_timeToSample ? m_timeToSample->totalDuration() : 0;
}

// A track without a duration table counts as constant.
bool SampleTable::hasConstantDuration() const
{
    return !m_timeToSample || m_timeToSample->allDurationsEqual();
}

std::optional<SampleTable::Location> SampleTable::locate(qint64 sample) const
{
    if (!m_sampleToChunk || !m_chunkOffsets) {
        qWarning() << "Mov::SampleTable: no chunk tables for sample" << sample;
        return std::nullopt;
    }
    const std::optional<SampleToChunkTable::Location> chunk = m_sampleToChunk->locate(sample);
    if (!chunk) {
        qWarning() << "Mov::SampleToChunkTable: sample" << sample << "out of range";
        return std::nullopt;
    }
    const std::optional<qint64> offset = m_chunkOffsets->offsetOf(chunk->chunk);
    if (!offset)
        return std::nullopt;
    return Location{*offset, chunk->firstSample, chunk->samplesInChunk};
}

// The offset is the chunk's start plus the bytes of the samples before this one in the chunk. With
// a chunk at 1000 whose samples from 10 on have 50, 60 and 70 bytes, sample 12 lies at 1000 + 110
// and is 70 bytes long. A fixed sample size takes the place of the size table altogether.
Media::ByteRange SampleTable::rangeOfSample(qint64 sample) const
{
    const std::optional<Location> location = locate(sample);
    if (!location)
        return Media::ByteRange();
    qint64 before = 0;
    qint64 length = 0;
    if (m_fixedSampleSize) {
        if (__builtin_mul_overflow(sample - location->firstSample, qint64(*m_fixedSampleSize), &before))
            return Media::ByteRange();
        length = *m_fixedSampleSize;
    } else {
        if (!m_sampleSizes || !m_sampleSizes->contains(sample)) {
            qWarning() << "Mov::SampleSizeTable: out of range" << sample << sampleCount();
            return Media::ByteRange();
        }
        before = m_sampleSizes->bytesBetween(location->firstSample, sample);
        length = m_sampleSizes->sizeOf(sample);
    }
    // Subtracting from the maximum keeps the test itself from overflowing, which adding the three
    // values could do.
    if (before > MaxOffset - location->chunkOffset || length > MaxOffset - location->chunkOffset - before) {
        qWarning() << "Mov::SampleTable: sample" << sample << "lies beyond any file";
        return Media::ByteRange();
    }
    return Media::ByteRange(location->chunkOffset + before, length);
}

Media::ByteRange SampleTable::rangeAtTime(qint64 time) const
{
    const std::optional<qint64> sample = sampleAtTime(time);
    return sample ? rangeOfSample(*sample) : Media::ByteRange();
}

// Gives the bytes of up to `wanted` samples from the given time on, as one read. The run ends with
// the chunk, because the next chunk may lie elsewhere in the file, so a caller must go by
// `obtained`, which stays 0 whenever the range is null.
Media::ByteRange SampleTable::rangeOfSamples(qint64 time, qint64 wanted, qint64 &obtained) const
{
    obtained = 0;
    const std::optional<qint64> sample = sampleAtTime(time);
    if (!sample)
        return Media::ByteRange();
    const std::optional<Location> location = locate(*sample);
    if (!location)
        return Media::ByteRange();
    // A chunk never reaches past the last sample of the track.
    const qint64 inChunk = location->firstSample + location->samplesInChunk - *sample;
    // If the chunk holds samples 100 to 149, the time falls in sample 120 and 100 samples are
    // wanted, the chunk allows 30. A wanted count of 0 or less ends in the null range below.
    const qint64 n = qMin(qMin(inChunk, wanted), timedSampleCount() - *sample);
    if (n <= 0)
        return Media::ByteRange();
    const Media::ByteRange first = rangeOfSample(*sample);
    const Media::ByteRange last = rangeOfSample(*sample + n - 1);
    if (first.isNull() || last.isNull())
        return Media::ByteRange();
    if (first.length() != last.length()) {
        qWarning() << "Mov::SampleTable::findSampleByIndex: sample sizes differ";
        return Media::ByteRange();
    }
    obtained = n;
    // Measured from the start of the first sample to the end of the last, so it needs no sum over
    // the samples between them.
    return Media::ByteRange(first.offset(), last.end() - first.offset());
}

quint32 SampleTable::firstSampleSize() const
{
    if (m_fixedSampleSize)
        return *m_fixedSampleSize;
    return m_sampleSizes && m_sampleSizes->contains(0) ? m_sampleSizes->sizeOf(0) : 0;
}

// From here on byte ranges and firstSampleSize() use this size and not the size table;
// sampleCount() still comes from the table.
void SampleTable::setFixedSampleSize(quint32 bytes)
{
    m_fixedSampleSize = bytes;
}

AtomType SampleTable::firstDescriptionFormat() const
{
    return m_descriptions.isEmpty() ? AtomType() : m_descriptions.first()->format();
}

QByteArray SampleTable::firstDescriptionData() const
{
    return m_descriptions.isEmpty() ? QByteArray() : m_descriptions.first()->data();
}

bool SampleTable::hasCompositionOffsets() const
{
    return bool(m_compositionOffsets);
}

bool SampleTable::hasSyncTable() const
{
    return bool(m_sync);
}

// False for every sample when there is no sync table, although keySampleAtOrBefore() then takes
// every sample as a key frame. Ask hasSyncTable() first to tell the two cases apart. The upper
// bound keeps the number, counted from 1, within 32 bits.
bool SampleTable::isSync(qint64 sample) const
{
    return m_sync && sample >= 0 && sample < std::numeric_limits<quint32>::max()
        && m_sync->contains(quint32(sample + 1));
}

bool SampleTable::isPartialSync(qint64 sample) const
{
    return m_partialSync && sample >= 0 && sample < std::numeric_limits<quint32>::max()
        && m_partialSync->contains(quint32(sample + 1));
}

// Takes the later of the nearest full and the nearest partial key frame. With full ones at numbers
// 1 and 31 and a partial one at 16, sample 20 has the number 21 and the result is sample 15.
// Without a sync table each sample is its own key frame, and the partial table is not looked at.
std::optional<qint64> SampleTable::keySampleAtOrBefore(qint64 sample) const
{
    if (sample < 0)
        return std::nullopt;
    if (!m_sync)
        return sample;
    // The tables count from 1.
    const quint32 number = quint32(qMin<qint64>(sample + 1, std::numeric_limits<quint32>::max()));
    std::optional<quint32> nearest = m_sync->atOrBefore(number);
    if (m_partialSync) {
        const std::optional<quint32> partial = m_partialSync->atOrBefore(number);
        if (partial && (!nearest || *partial > *nearest))
            nearest = partial;
    }
    // A damaged table may list the number 0, which would turn into sample -1.
    if (!nearest || *nearest == 0)
        return std::nullopt;
    return qint64(*nearest) - 1;
}

qint32 SampleTable::compositionOffsetOf(qint64 sample) const
{
    return m_compositionOffsets ? m_compositionOffsets->offsetOf(sample) : 0;
}

// Samples past the end of the composition offsets are shown at their decode time. A sum that
// overflows gives the largest time, so it can never be taken for the earliest one.
qint64 SampleTable::presentationTimeOf(qint64 sample) const
{
    const qint64 decode = timeOf(sample);
    if (!m_compositionOffsets || sample >= m_compositionOffsets->end())
        return decode;
    qint64 time = 0;
    if (__builtin_add_overflow(decode, qint64(m_compositionOffsets->offsetOf(sample)), &time))
        return std::numeric_limits<qint64>::max();
    return time;
}

qint64 SampleTable::earliestPresentation() const
{
    if (!m_compositionOffsets || !m_sampleSizes)
        return 0;
    // Only the first ten samples are looked at, so the cost does not grow with the track. Samples
    // decoded at 0, 1001 and 2002 with offsets of 1001, 2002 and 0 are shown at 1001, 3003 and
    // 2002, and the result is 1001.
    const qint64 n = qMin<qint64>(10, sampleCount());
    if (n <= 0)
        return 0;
    qint64 earliest = MaxOffset;
    for (qint64 s = 0; s < n; ++s)
        earliest = qMin(earliest, presentationTimeOf(s));
    return earliest;
}

// Opens a new chunk of `count` samples at a file position. Call it before addSample() adds them:
// the present sample count is recorded as the chunk's first sample, so a later call would place
// the run behind its own samples.
void SampleTable::addRun(quint32 count, qint64 position)
{
    if (!m_sampleToChunk)
        m_sampleToChunk = std::make_unique<SampleToChunkTable>();
    if (!m_chunkOffsets)
        m_chunkOffsets = std::make_unique<ChunkOffsetTable>();
    if (m_chunkOffsets->count() >= std::numeric_limits<quint32>::max()) {
        qWarning() << "Mov::SampleTable: too many chunks";
        return;
    }
    // The chunk's index is the number of offsets stored so far, so this has to come before the
    // offset is appended.
    m_sampleToChunk->addChunk(sampleCount(), quint32(m_chunkOffsets->count()), count);
    m_chunkOffsets->addChunk(position);
}

void SampleTable::addSample(quint32 size, quint32 duration, std::optional<bool> sync,
                            std::optional<qint32> compositionOffset)
{
    if (!m_sampleSizes)
        m_sampleSizes = std::make_unique<SampleSizeTable>();
    if (!m_timeToSample)
        m_timeToSample = std::make_unique<TimeToSampleTable>();
    // Taken before the size table grows, so it is the index of the new sample and also the number
    // of samples before it.
    const qint64 sample = sampleCount();
    // The duration goes first because it can be refused; returning here leaves the sizes, key
    // frames and offsets without an entry for the sample.
    if (!m_timeToSample->addSample(duration))
        return;
    m_sampleSizes->addSample(size);
    const quint32 number = quint32(qMin<qint64>(sample + 1, std::numeric_limits<quint32>::max()));
    // A sample the fragment does not flag is a key frame, as every sample of
    // a track without a sync table is.
    if (m_sync) {
        if (sync.value_or(true))
            m_sync->add(number);
    } else if (sync && !*sync) {
        // The first sample that is not a key frame ends the state in which a missing table means
        // that all are. The earlier samples must then be listed: if the fifth sample is the first
        // such one, the new table holds 1, 2, 3 and 4.
        m_sync = std::make_unique<SyncSampleTable>();
        for (quint32 earlier = 1; earlier < number; ++earlier)
            m_sync->add(earlier);
    }
    // The first offset creates the table, and one run of zeros covers the samples before it.
    // Without that run the offset would belong to sample 0.
    if (compositionOffset && !m_compositionOffsets) {
        m_compositionOffsets = std::make_unique<ComposTimeToSampleTable>();
        m_compositionOffsets->add(quint32(qMin<qint64>(sample, std::numeric_limits<quint32>::max())), 0);
    }
    // Once the table exists each further sample gets an entry, 0 if it has no offset: entries are
    // found by counting, so one left out would shift all later offsets.
    if (m_compositionOffsets)
        m_compositionOffsets->add(1, compositionOffset.value_or(0));
}

// Call it before the fragment's samples are added, since they are appended at the end of the time
// table. If that end is 9000, a start of 10000 moves it to 10000, while a start of 8000 changes
// nothing and still returns true. Without a time table there is no last sample to lengthen, and
// the start time is not kept.
bool SampleTable::startFragmentAt(qint64 time)
{
    // A later decode time leaves a gap that the last sample fills; an
    // earlier one would lay the fragment over samples already placed, which
    // are kept as they are.
    if (!m_timeToSample || time <= m_timeToSample->totalDuration())
        return true;
    return m_timeToSample->endAt(time);
}

} // namespace Mov
