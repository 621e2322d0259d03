#include "assetio/timecodetext.h"

namespace AssetIO {

Media::FrameRate placeholderRate() { return Media::FrameRate(100, 1, false); }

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
    if (text.contains(QLatin1Char('/'))) {
        const Media::Timecode withRate =
            Media::Timecode::fromString(text, Media::Timecode::FormatWithRate, Media::FrameRate());
        if (withRate.frameRate().isValid())
            return withRate;
    }
    return Media::Timecode::fromColonString(text, placeholderRate());
}

} // namespace AssetIO
