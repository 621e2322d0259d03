#pragma once

#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

namespace Media {

//! A video or timecode rate: numerator frames per denominator seconds, with
//! the SMPTE drop-frame labelling flag. The default rate (-1/-1) is invalid.
class FrameRate
{
public:
    FrameRate() = default;
    FrameRate(int numerator, int denominator, bool dropFrame)
        : m_numerator(numerator), m_denominator(denominator), m_dropFrame(dropFrame)
    {
    }
    //! From a one-hot rate code (2 = 23.976 ... 256 = 60); bit 15 is the drop flag.
    explicit FrameRate(int code);

    static FrameRate fromDouble(double fps);
    static FrameRate fromString(const QString &text);
    //! Reads "num/den", optionally followed by "nd" (non-drop), or "--".
    static FrameRate fromRationalString(const QString &text);

    int numerator() const { return m_numerator; }
    int denominator() const { return m_denominator; }
    bool isDropFrame() const { return m_dropFrame; }
    bool isNull() const { return m_numerator < 1 || m_denominator < 1; }
    bool isValid() const { return !isNull(); }
    bool differsOnlyByDropFlag(const FrameRate &other) const
    {
        return m_numerator == other.m_numerator && m_denominator == other.m_denominator
            && m_dropFrame != other.m_dropFrame;
    }

    double toDouble() const;
    //! Frames in one timecode second: the rate rounded up (30 for 29.97).
    int nominalFps() const;
    //! Duration of a number of frames in units of 100 ns, truncated.
    qint64 framesToHns(qint64 frames) const;

    QString toRationalString() const;
    QString toFpsString() const;
    QString toScanString(bool progressive) const;
    QString toDisplayString() const;

    bool operator==(const FrameRate &other) const
    {
        return m_numerator == other.m_numerator && m_denominator == other.m_denominator
            && m_dropFrame == other.m_dropFrame;
    }
    bool operator!=(const FrameRate &other) const { return !(*this == other); }

private:
    qint32 m_numerator = -1;
    qint32 m_denominator = -1;
    bool m_dropFrame = false;
};

//! Fixed two-decimal text of a number with trailing zeros and a bare point removed.
QString decimalText(double value);
//! Removes trailing "0" characters, then at most one ".", from a decimal text.
QString stripTrailingZeros(const QString &text);

QDataStream &operator<<(QDataStream &stream, const FrameRate &rate);
QDataStream &operator>>(QDataStream &stream, FrameRate &rate);
QDebug operator<<(QDebug debug, const FrameRate &rate);

} // namespace Media

Q_DECLARE_METATYPE(Media::FrameRate)
