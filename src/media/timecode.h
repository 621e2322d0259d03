#pragma once

#include "media/framerate.h"

#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

namespace Media {

//! A time-of-day label of a video frame at a frame rate, counted in frames
//! since 00:00:00:00 with SMPTE drop-frame labelling; all arithmetic wraps at
//! 24 hours.
class Timecode
{
public:
    enum Format {
        FormatColons = 0,
        FormatSeparatorRate = 1,
        FormatDuration = 2,
        FormatWithRate = 3,
        FormatSmpte = 4,
        FormatDropSeparators = 5,
        FormatFCPX = 6,
        FormatMilliseconds = 7,
    };

    static const QString InvalidText;         // "--:--:--:--"
    static const QString InvalidTextWithRate; // "--:--:--:--:--"

    Timecode() = default;
    explicit Timecode(const FrameRate &rate) : m_rate(rate) {}
    //! Hours are taken modulo 24; out-of-range minutes, seconds or frame zero
    //! all four fields with a warning.
    Timecode(int hours, int minutes, int seconds, int frame, const FrameRate &rate);

    static Timecode fromFrames(qint64 count, const FrameRate &rate);
    //! From a SMPTE 12M time word (frame digits in the low byte).
    static Timecode fromBcd(quint32 word, const FrameRate &rate);
    static Timecode fromColonString(const QString &text, const FrameRate &rate);
    static Timecode fromString(const QString &text, int format, const FrameRate &rate);
    static Timecode fromSeconds(double seconds, const FrameRate &rate);
    //! Lenient reader: colons, text with rate, separators, FCPX seconds or a frame count.
    static Timecode parse(const QString &text, const FrameRate &rate);

    const FrameRate &frameRate() const { return m_rate; }
    //! Replaces the rate and keeps the four fields as they are.
    void setFrameRate(const FrameRate &rate) { m_rate = rate; }
    int hours() const { return m_hours; }
    int minutes() const { return m_minutes; }
    int seconds() const { return m_seconds; }
    int frame() const { return m_frame; }

    bool isNull() const { return m_rate.isNull(); }
    //! A real label: the rate is valid and the fields survive a frame-count round trip.
    bool isValid() const;

    qint64 frames() const;
    QString toString(int format = FormatColons) const;
    Timecode convertedTo(const FrameRate &target, bool round) const;
    //! The same four fields at another rate, taken as they stand (unlike the
    //! constructor, a frame beyond the new rate is kept).
    Timecode withFrameRate(const FrameRate &rate) const;
    Timecode addSeconds(int seconds) const;
    //! How many labels drop-frame counting skips at the start of this minute
    //! and second: the first two of every minute but each tenth at 29.97, the
    //! first four at 59.94, none at other rates or seconds.
    static int skippedLabels(int minutes, int seconds, const FrameRate &rate);
    //! This label, or where drop-frame counting skips it, the label that
    //! follows (hh:mm:00;02 at 29.97, hh:mm:00;04 at 59.94).
    Timecode existingLabel() const;

    //! Signed frame distance from a to b the shorter way round the day; 0 when the rates differ.
    static qint64 compare(const Timecode &a, const Timecode &b);
    //! Frames from the start of a recording of \a length frames to \a time:
    //! counted on from the start, past midnight and past half a day, while
    //! time lies in the recording; outside it, to the nearer of its ends, so
    //! that a label shortly before the start is negative. With no length
    //! (0 or less) the shorter way round midnight; where the rates differ,
    //! the difference of their day counts.
    static qint64 framesFrom(const Timecode &start, const Timecode &time, qint64 length);
    //! Inclusive length from a to b as a timecode (a to a is one frame).
    static Timecode durationTo(const Timecode &a, const Timecode &b);
    static bool isFollowedBy(const Timecode &a, const Timecode &b) { return compare(a, b) == 1; }

    bool operator==(const Timecode &other) const
    {
        return m_rate == other.m_rate && m_hours == other.m_hours && m_minutes == other.m_minutes
            && m_seconds == other.m_seconds && m_frame == other.m_frame;
    }
    bool operator!=(const Timecode &other) const { return !(*this == other); }
    bool operator<(const Timecode &other) const { return compare(other, *this) < 0; }
    bool operator>(const Timecode &other) const { return compare(other, *this) > 0; }
    Timecode operator+(const Timecode &other) const;
    Timecode operator-(const Timecode &other) const;
    Timecode operator+(int frames) const;
    Timecode operator-(int frames) const;
    Timecode &operator+=(const Timecode &other);

private:
    friend //! Refuses fields a timecode cannot hold (a warning, ReadCorruptData and the
//! default timecode).
QDataStream &operator>>(QDataStream &stream, Timecode &timecode);
    bool hasNegativeField() const;
    qint64 dayFrames() const;

    FrameRate m_rate;
    qint32 m_hours = 0;
    qint32 m_minutes = 0;
    qint32 m_seconds = 0;
    qint32 m_frame = 0;
};

QDataStream &operator<<(QDataStream &stream, const Timecode &timecode);
//! Refuses fields a timecode cannot hold (a warning, ReadCorruptData and the
//! default timecode).
QDataStream &operator>>(QDataStream &stream, Timecode &timecode);
QDebug operator<<(QDebug debug, const Timecode &timecode);

} // namespace Media

Q_DECLARE_METATYPE(Media::Timecode)
