#pragma once

#include "media/timecode.h"

#include <QMetaType>

class QDebug;

namespace Media {

//! An inclusive span of timecodes at one rate. When the end counts fewer
//! frames than the start, the period runs across midnight.
class TimecodePeriod
{
public:
    TimecodePeriod() = default;
    //! Warns about a null end or mismatched rates but keeps both ends.
    TimecodePeriod(const Timecode &start, const Timecode &end);

    const Timecode &start() const { return m_start; }
    const Timecode &end() const { return m_end; }
    bool isNull() const { return m_start.frameRate().isNull() || m_end.frameRate().isNull(); }
    bool isValid() const { return !isNull() && m_start.frameRate() == m_end.frameRate(); }

    //! Frames from a forward to b, going past midnight when b counts fewer frames.
    static qint64 framesBetween(const Timecode &a, const Timecode &b);

    bool contains(const Timecode &time) const;
    bool contains(const TimecodePeriod &period) const;
    bool overlaps(const TimecodePeriod &period) const;
    TimecodePeriod intersected(const TimecodePeriod &period) const;
    //! The span of both when they overlap or touch; the default period otherwise.
    TimecodePeriod united(const TimecodePeriod &period) const;
    //! Whether a comes before b inside this period.
    bool compare(const Timecode &a, const Timecode &b) const;

    qint64 duration() const { return framesBetween(m_start, m_end); }
    qint64 frameCount() const { return duration() + 1; }
    QString toString() const;

    bool operator==(const TimecodePeriod &other) const { return m_start == other.m_start && m_end == other.m_end; }
    bool operator!=(const TimecodePeriod &other) const { return !(*this == other); }

private:
    qint64 dayLength() const;

    Timecode m_start;
    Timecode m_end;
};

QDebug operator<<(QDebug debug, const TimecodePeriod &period);

} // namespace Media

Q_DECLARE_METATYPE(Media::TimecodePeriod)
