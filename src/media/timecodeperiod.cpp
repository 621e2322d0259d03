/*
 * Implements an inclusive timecode span on a 24-hour clock by turning labels into frame counts and
 * treating an end that counts fewer frames than the start as lying on the next day. The
 * containment tests are the base: overlap, intersection and union are decided by asking which ends
 * of one period lie in the other. These tests compare bare frame counts, so intersection, union
 * and ordering check the frame rates first. An invalid period can be constructed, with a warning
 * at most, and the set operations then answer it with a default period.
 */
#include "media/timecodeperiod.h"

#include <QDebug>

namespace Media {

namespace {

// Initialised for its side effect: the type is registered with Qt's meta-object system by name
// during static initialisation.
const int registeredTimecodePeriod = qRegisterMetaType<TimecodePeriod>("Media::TimecodePeriod");

// Takes the count of the day's last label plus one, so that labels skipped by drop-frame counting
// are left out. At 25 fps this gives 2159999 + 1 = 2160000.
qint64 dayLengthAt(const FrameRate &rate)
{
    return Timecode(23, 59, 59, rate.nominalFps() - 1, rate).frames() + 1;
}

} // namespace

TimecodePeriod::TimecodePeriod(const Timecode &start, const Timecode &end) : m_start(start), m_end(end)
{
    const FrameRate &a = start.frameRate();
    const FrameRate &b = end.frameRate();
    // Two null rates are the default period and pass silently; just one null rate earns a warning.
    if (a.isNull() && b.isNull())
        return;
    if (a.isNull() || b.isNull()) {
        qWarning() << "TimecodePeriod::CTOR: invalid start or end times:" << start << end;
        return;
    }
    if (a == b)
        return;
    if (a.differsOnlyByDropFlag(b))
        qWarning() << "TimecodePeriod::CTOR: drop frame flag mismatch:" << start << end;
    else
        qWarning() << "TimecodePeriod::CTOR: framerate mismatch:" << start << end;
}

qint64 TimecodePeriod::dayLength() const
{
    return dayLengthAt(m_start.frameRate());
}

qint64 TimecodePeriod::framesBetween(const Timecode &a, const Timecode &b)
{
    const qint64 fa = a.frames();
    const qint64 fb = b.frames();
    if (fa <= fb)
        return fb - fa;
    // Across midnight: the frames left in a's day plus those b has counted. At 25 fps, from
    // 23:59:59:24 (2159999) to 00:00:00:01 (1) is 1 + 1 = 2.
    return fb + (dayLengthAt(a.frameRate()) - fa);
}

bool TimecodePeriod::contains(const Timecode &time) const
{
    const qint64 s = m_start.frames();
    const qint64 e = m_end.frames();
    const qint64 x = time.frames();
    if (s <= e)
        return s <= x && x <= e;
    // The period wraps, so it covers two stretches: from the start to the last frame of the day,
    // and from frame 0 to the end.
    if (s <= x && x < dayLength())
        return true;
    if (x < 0)
        return false;
    return x <= e;
}

bool TimecodePeriod::contains(const TimecodePeriod &period) const
{
    // Both ends inside are not enough. For 10:00 to 12:00, a period from 11:30 round midnight to
    // 10:30 has both ends inside, but its start lies further along than its end, so it is refused.
    return contains(period.m_start) && contains(period.m_end)
        && framesBetween(m_start, period.m_start) <= framesBetween(m_start, period.m_end);
}

bool TimecodePeriod::overlaps(const TimecodePeriod &period) const
{
    return contains(period.m_start) || contains(period.m_end) || period.contains(m_start)
        || period.contains(m_end);
}

TimecodePeriod TimecodePeriod::intersected(const TimecodePeriod &period) const
{
    if (!isValid() || !period.isValid() || m_start.frameRate() != period.m_start.frameRate())
        return TimecodePeriod();
    // Full containment goes first: for an inner period the partial cases below would run on to the
    // outer end.
    if (contains(period))
        return period;
    if (period.contains(*this))
        return *this;
    if (contains(period.m_start))
        return TimecodePeriod(period.m_start, m_end);
    if (contains(period.m_end))
        return TimecodePeriod(m_start, period.m_end);
    return TimecodePeriod();
}

TimecodePeriod TimecodePeriod::united(const TimecodePeriod &period) const
{
    if (!isValid() || !period.isValid() || m_start.frameRate() != period.m_start.frameRate())
        return TimecodePeriod();
    if (contains(period))
        return *this;
    if (period.contains(*this))
        return period;
    // Ends are inclusive, so periods touch when one starts a frame after the other ends: an end at
    // 99 joins a start at 100.
    if (m_end.frames() + 1 == period.m_start.frames())
        return TimecodePeriod(m_start, period.m_end);
    if (period.m_end.frames() + 1 == m_start.frames())
        return TimecodePeriod(period.m_start, m_end);
    if (contains(period.m_start))
        return TimecodePeriod(m_start, period.m_end);
    if (period.contains(m_start))
        return TimecodePeriod(period.m_start, m_end);
    return TimecodePeriod();
}

bool TimecodePeriod::compare(const Timecode &a, const Timecode &b) const
{
    const FrameRate &rate = m_start.frameRate();
    if (a.frameRate() != b.frameRate() || a.frameRate() != rate) {
        qWarning() << "TimecodePeriod::compare: framerate mismatch:"
                   << "FrameRate:" << rate << "a:" << a.frameRate() << "b::" << b.frameRate();
        return false;
    }
    const char *notInPeriod = "TimecodePeriod::compare: time is not in this period.  Can't compare";
    if (!contains(a)) {
        qWarning() << notInPeriod << "Start:" << m_start.toString() << "End::" << m_end.toString() << "a:"
                   << a.toString();
        return false;
    }
    if (!contains(b)) {
        qWarning() << notInPeriod << "Start:" << m_start.toString() << "End::" << m_end.toString() << "b::"
                   << b.toString();
        return false;
    }
    // Measured from the start, not by label, so in 23:00 to 01:00 the time 23:30 comes before
    // 00:30. Equal times give false, as do the refusals above.
    return framesBetween(m_start, a) < framesBetween(m_start, b);
}

QString TimecodePeriod::toString() const
{
    return QStringLiteral("%1 - %2").arg(m_start.toString(), m_end.toString());
}

QDebug operator<<(QDebug debug, const TimecodePeriod &period)
{
    QDebugStateSaver saver(debug);
    debug << "TimecodPeriod [" << period.start() << ", to" << period.end() << "]";
    return debug;
}

} // namespace Media
