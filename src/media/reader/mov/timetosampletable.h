#pragma once

#include "util/binaryreader.h"

#include <QVector>

#include <memory>
#include <optional>

namespace Mov {

//! The "stts" table: runs of samples of one duration, kept in time order
//! with the media time and the first sample of each run, so that the
//! sample at a time and the time of a sample are found by binary search.
//! Times and sample numbers are 64-bit: long recordings at high time scales
//! pass 2^31 units.
class TimeToSampleTable
{
public:
    struct Entry
    {
        qint64 start = 0;
        qint64 firstSample = 0;
        quint32 count = 0;
        quint32 duration = 0;
    };

    //! Reads an "stts" payload; null when it cannot be read.
    static std::unique_ptr<TimeToSampleTable> read(Binary::Reader &reader);

    //! Appends a run. A run that adds no time (count or duration 0) is
    //! replaced by the next run, which starts at the same time. False (and
    //! nothing added) when the totals would overflow.
    bool add(quint32 count, quint32 duration);
    //! Appends one sample, extending the last run when it has that duration.
    bool addSample(quint32 duration);
    //! Gives the last sample the duration that makes the next one start at
    //! the time (a fragment's decode time). False, and nothing changed, when
    //! the time lies before the last sample or too far after it.
    bool endAt(qint64 time);

    qint64 sampleCount() const { return m_sampleCount; }
    qint64 totalDuration() const { return m_totalDuration; }
    bool allDurationsEqual() const { return m_allEqual; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QVector<Entry> &entries() const { return m_entries; }

    //! The duration of the run holding the sample (0 before the first run).
    quint32 durationOf(qint64 sample) const;
    //! The decode time of the sample (0 before the first run).
    qint64 timeOf(qint64 sample) const;
    //! The sample at a time in [0, total duration); none, with a warning, outside.
    std::optional<qint64> sampleAtTime(qint64 time) const;

private:
    //! Index of the last entry whose first sample is at most the sample; -1 when none.
    int entryOfSample(qint64 sample) const;

    QVector<Entry> m_entries;
    qint64 m_sampleCount = 0;
    qint64 m_totalDuration = 0;
    bool m_allEqual = true;
};

} // namespace Mov
