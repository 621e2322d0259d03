/*
 * Keeps the decode times of a track as runs, with running totals of samples and time that give
 * each new run its start. read fills the list through add; fragments extend it later through
 * addSample, and endAt stretches or shortens the last sample to meet a fragment's decode time.
 * Starts and first samples do not go down from one run to the next, so lookups by time and by
 * sample both search for the first run past the value and step back one.
 */
#include "media/reader/mov/timetosampletable.h"

#include "media/reader/mov/tableentries.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace Mov {

std::unique_ptr<TimeToSampleTable> TimeToSampleTable::read(Binary::Reader &reader)
{
    TableEntries entries;
    if (!entries.read(reader, 8, "stts"))
        return nullptr;
    auto table = std::make_unique<TimeToSampleTable>();
    table->m_entries.reserve(entries.count());
    for (int i = 0; i < entries.count(); ++i) {
        if (!table->add(entries.uint32(i, 0), entries.uint32(i, 1)))
            return nullptr;
    }
    return table;
}

bool TimeToSampleTable::add(quint32 count, quint32 duration)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // The product of two 32-bit numbers fits 64 unsigned bits, so only the sums with the totals
    // need a check.
    const quint64 span = quint64(count) * duration;
    if (span > quint64(max - m_totalDuration) || qint64(count) > max - m_sampleCount) {
        qWarning() << "Mov::TimeToSampleTable: duration overflows at" << m_totalDuration << "adding" << count
                   << "samples of" << duration;
        return false;
    }
    if (!m_entries.isEmpty() && duration != m_entries.last().duration)
        m_allEqual = false;
    const Entry entry{m_totalDuration, m_sampleCount, count, duration};
    // The last run has this start only when it added no time. With 2 samples of 0 and then 3 of
    // 100, one run is left, at time 0 and sample 2.
    if (!m_entries.isEmpty() && m_entries.last().start == m_totalDuration)
        m_entries.last() = entry;
    else
        m_entries.append(entry);
    m_sampleCount += count;
    m_totalDuration += qint64(span);
    return true;
}

bool TimeToSampleTable::addSample(quint32 duration)
{
    // A fragment writer that flushes each sample as it comes may not know
    // how long the last one lasts and write 0: it lasts as long as the one
    // after it. Left at 0, the sample would lie under the next and never be
    // found by its time.
    if (duration != 0 && !m_entries.isEmpty() && m_entries.last().duration == 0 && m_entries.last().count == 1
        && m_entries.last().firstSample + 1 == m_sampleCount
        && m_entries.last().start <= std::numeric_limits<qint64>::max() - qint64(duration))
        endAt(m_entries.last().start + qint64(duration));
    if (!m_entries.isEmpty() && duration != 0) {
        Entry &last = m_entries.last();
        // The run may grow only if it reaches up to the total, since the time of the new sample is
        // derived from its place in the run. A run whose 32-bit count is full is followed by a new
        // one.
        if (last.duration == duration && last.count < std::numeric_limits<quint32>::max()
            && last.start + qint64(last.count) * duration == m_totalDuration) {
            if (qint64(duration) > std::numeric_limits<qint64>::max() - m_totalDuration)
                return false;
            ++last.count;
            ++m_sampleCount;
            m_totalDuration += duration;
            return true;
        }
    }
    return add(1, duration);
}

bool TimeToSampleTable::endAt(qint64 time)
{
    // Before the first sample any time succeeds, and the totals stay as they are.
    if (m_sampleCount == 0 || time == m_totalDuration)
        return true;
    // A run that adds no sample holds nothing to stretch.
    while (!m_entries.isEmpty() && m_entries.last().count == 0)
        m_entries.removeLast();
    if (m_entries.isEmpty())
        return false;
    // Three samples of 100 end at 300. For time 350 the last starts at 200 and now lasts 150, so
    // the run is split into 2 of 100 and 1 of 150.
    const qint64 lastStart = timeOf(m_sampleCount - 1);
    if (time < lastStart || time - lastStart > qint64(std::numeric_limits<quint32>::max()))
        return false;
    const quint32 duration = quint32(time - lastStart);
    if (duration != m_entries.first().duration)
        m_allEqual = false;
    Entry &last = m_entries.last();
    if (last.count == 1) {
        last.duration = duration;
    } else if (last.duration != duration) {
        --last.count;
        m_entries.append(Entry{lastStart, m_sampleCount - 1, 1, duration});
    }
    m_totalDuration = time;
    return true;
}

int TimeToSampleTable::entryOfSample(qint64 sample) const
{
    // There is no upper limit: a sample past the last one falls to the last run, and durationOf
    // and timeOf carry on with its duration.
    const auto after = std::upper_bound(m_entries.cbegin(), m_entries.cend(), sample,
                                        [](qint64 s, const Entry &e) { return s < e.firstSample; });
    return int(after - m_entries.cbegin()) - 1;
}

quint32 TimeToSampleTable::durationOf(qint64 sample) const
{
    const int index = entryOfSample(sample);
    return index < 0 ? 0 : m_entries.at(index).duration;
}

qint64 TimeToSampleTable::timeOf(qint64 sample) const
{
    const int index = entryOfSample(sample);
    if (index < 0)
        return 0;
    const Entry &e = m_entries.at(index);
    qint64 offset = 0;
    // A time that does not fit becomes the largest one instead of wrapping round to a negative
    // time.
    if (__builtin_mul_overflow(sample - e.firstSample, qint64(e.duration), &offset)
        || offset > std::numeric_limits<qint64>::max() - e.start) {
        qWarning() << "Mov::TimeToSampleTable: time of sample" << sample << "out of range";
        return std::numeric_limits<qint64>::max();
    }
    return e.start + offset;
}

std::optional<qint64> TimeToSampleTable::sampleAtTime(qint64 time) const
{
    if (time < 0 || time >= m_totalDuration) {
        qWarning() << "Mov::SampleTable: time out of range" << time << m_totalDuration;
        return std::nullopt;
    }
    const auto after = std::upper_bound(m_entries.cbegin(), m_entries.cend(), time,
                                        [](qint64 t, const Entry &e) { return t < e.start; });
    if (after == m_entries.cbegin())
        return std::nullopt;
    const Entry &e = *(after - 1);
    if (e.duration == 0)
        return e.firstSample;
    // Rounds down to the sample that lasts over the time: in a run from sample 10 at time 1000
    // with duration 40, time 1090 gives 10 + 90 / 40 = 12.
    return e.firstSample + (time - e.start) / e.duration;
}

} // namespace Mov
