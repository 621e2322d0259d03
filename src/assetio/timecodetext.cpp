#include "assetio/timecodetext.h"

#include "data/logentrydata.h"

#include <QDebug>
#include <QStringList>

namespace AssetIO {

namespace {

// Whether the minutes, seconds and frame written are the time's own:
// Media::Timecode zeroes every field of a label with one out of range.
bool fieldsKept(const QString &text, const Media::Timecode &time)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts.size() >= 4 && parts.at(1).toInt() == time.minutes() && parts.at(2).toInt() == time.seconds()
        && parts.at(3).toInt() == time.frame();
}

} // namespace

Media::FrameRate placeholderRate() { return Kelm::LogEntryData::placeholderRate(); }

Media::FrameRate millisecondRate() { return Media::FrameRate(1000, 1, false); }

QString normaliseTimecodeString(const QString &text)
{
    QString result = text;
    if (result.startsWith(QLatin1Char(':')))
        result.prepend(QLatin1String("00"));
    if (result.startsWith(QLatin1String("0:")))
        result.prepend(QLatin1Char('0'));
    if (result.endsWith(QLatin1Char(':')))
        result.append(QLatin1String("00"));
    while (result.contains(QLatin1String("::")))
        result.replace(QLatin1String("::"), QLatin1String(":00:"));
    return result;
}

Media::Timecode timecodeFromString(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty() || text == Media::Timecode::InvalidText || text == Media::Timecode::InvalidTextWithRate)
        return Media::Timecode();
    text.replace(QLatin1Char(';'), QLatin1Char(':'));
    text = normaliseTimecodeString(text);
    if (!text.contains(QLatin1Char('/'))) {
        while (text.size() < 11)
            text.append(QLatin1String(":00"));
    }
    if (text.size() == 12) {
        text.replace(QLatin1Char(','), QLatin1Char(':'));
        if (text.size() - text.lastIndexOf(QLatin1Char(':')) - 1 == 3)
            text.append(QLatin1Char(':') + millisecondRate().toRationalString());
    }
    // Only a text with a rational rate can be the form with a rate; trying
    // others would only log the rate reader's complaint.
    Media::Timecode time;
    if (text.contains(QLatin1Char('/')))
        time = Media::Timecode::fromString(text, Media::Timecode::FormatWithRate, Media::FrameRate());
    if (!time.frameRate().isValid())
        time = Media::Timecode::fromColonString(text, placeholderRate());
    // A label its own rate cannot show is no time: frame 25 at 25 fps would
    // pass the rate's last frame once put on a clip, and a label with minute 75
    // would come back as midnight.
    if (!time.isNull() && (time.frame() >= time.frameRate().nominalFps() || !fieldsKept(text, time))) {
        qWarning() << "AssetIO::timecodeFromString: no time at its rate:" << input.left(40);
        return Media::Timecode();
    }
    return time;
}

} // namespace AssetIO
