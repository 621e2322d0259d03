#pragma once

#include "media/framerate.h"
#include "media/timecode.h"
#include "media/timecodeperiod.h"
#include "util/dom.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <limits>

// Small value helpers shared by the xmeml writers of both flavours.
namespace NLE::FCP::Xmeml {

inline QString flag(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Frame counts of a day fit 32 bits; anything larger is a broken record and is
// clamped rather than wrapped into a negative number.
inline qint32 toInt32(qint64 value)
{
    return qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), value, std::numeric_limits<qint32>::max()));
}

inline QDomElement appendNumber(QDomDocument &document, QDomNode &parent, const QString &tag, qint64 value)
{
    return Util::Dom::appendNumberElement(document, parent, tag, toInt32(value));
}

//! Frames from one timecode to the other, the second not counted.
inline qint64 distance(const Media::Timecode &from, const Media::Timecode &to)
{
    return Media::TimecodePeriod(from, to).duration();
}

// ntsc says the rate runs 1000/1001 slow; whether the timecode drops frames
// is the timecode's own display format, not the rate's.
inline QString ntscText(const Media::FrameRate &rate)
{
    return flag(rate.isValid() && rate.denominator() == 1001);
}

inline int timebase(const Media::FrameRate &rate)
{
    return rate.isValid() ? rate.nominalFps() : 0;
}

} // namespace NLE::FCP::Xmeml
