/*
 * Parses the document once in the constructor and reads the start timecode from the first
 * LtcChange of the first LtcChangeTable. The root element alone decides isValid(); a check that
 * fails after it logs a warning and returns, so a valid document can still have the null timecode.
 * The rate has to be known before the digits are decoded, because it decides how the frame pair is
 * split and whether it is doubled.
 */
#include "media/reader/mov/movxdcamexxml.h"

#include "util/dom.h"

#include <QDebug>
#include <QRegularExpression>

namespace Media {

namespace {

struct RateCode
{
    const char *fps;
    const char *halfStep;
    // Nominal frames per second, doubled where halfStep is true. No row has the code 0, so 0 can
    // mean that nothing matched.
    int code;
};

// The "tcFps" and "halfStep" attributes and the rate code they stand for.
const RateCode rateCodes[] = {
    {"24", "false", 24}, {"25", "false", 25}, {"30", "false", 30}, {"25", "true", 50}, {"30", "true", 60},
};

} // namespace

MovXdcamExXml::MovXdcamExXml(const QByteArray &xml)
{
    Util::Dom::ParseError error;
    if (!Util::Dom::parse(m_document, xml, false, &error)) {
        qWarning() << "MovXdcamExXml:" << error.message << error.line << error.column;
        return;
    }
    if (m_document.documentElement().tagName() != QLatin1String("NonRealTimeMeta"))
        return;
    m_valid = true;
    readStartTimecode();
}

void MovXdcamExXml::readStartTimecode()
{
    const QDomNodeList tables = m_document.elementsByTagName(QStringLiteral("LtcChangeTable"));
    if (tables.isEmpty()) {
        qWarning() << "MovXdcamExXml: no LtcChangeTable";
        return;
    }
    const QDomNodeList changes = tables.at(0).toElement().elementsByTagName(QStringLiteral("LtcChange"));
    if (changes.isEmpty()) {
        qWarning() << "MovXdcamExXml: no LtcChange entries";
        return;
    }
    const QDomElement change = changes.at(0).toElement();
    if (change.attribute(QStringLiteral("frameCount")) != QLatin1String("0")) {
        qWarning() << "MovXdcamExXml: LtcChange entry doesn't have frame count 0";
        return;
    }
    // Cameras write the rate on the table; an entry may repeat it.
    const QDomElement table = tables.at(0).toElement();
    // The entry's own attribute wins over the table's. Missing on both gives an empty string,
    // which matches no row and ends in the warning below.
    const auto rateAttribute = [&change, &table](const QString &name) {
        return change.hasAttribute(name) ? change.attribute(name) : table.attribute(name);
    };
    const QString fps = rateAttribute(QStringLiteral("tcFps"));
    const QString halfStep = rateAttribute(QStringLiteral("halfStep"));
    int code = 0;
    for (const RateCode &rate : rateCodes) {
        if (fps == QLatin1String(rate.fps) && halfStep == QLatin1String(rate.halfStep))
            code = rate.code;
    }
    if (code == 0) {
        qWarning() << "MovXdcamExXml: unhandled fps" << fps << halfStep;
        return;
    }
    const QString value = change.attribute(QStringLiteral("value"));
    static const QRegularExpression format(QStringLiteral("^(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)$"));
    const QRegularExpressionMatch match = format.match(value);
    if (!match.hasMatch()) {
        qWarning() << "MovXdcamExXml: unexpected start time format" << value;
        return;
    }
    // Frames, seconds, minutes, hours; flags ride in the tens digits.
    const int f = match.captured(1).toInt();
    // The remainders strip flags worth 80, or 40 in the hours: a seconds pair of 92 gives 12, an
    // hours pair of 51 gives 11.
    int seconds = match.captured(2).toInt() % 80;
    int minutes = match.captured(3).toInt() % 80;
    int hours = match.captured(4).toInt() % 40;
    // A pair of 45 is frame 5 with the drop flag; 85 is frame 5 without it, since 85 / 40 is even.
    const bool dropFlag = (f / 40) % 2 == 1;
    int frames = 0;
    FrameRate rate;
    switch (code) {
    case 24:
        // Whole seconds in the pair are carried upward: 26 at 23:59:59 becomes frame 2 of
        // 00:00:00.
        frames = f % 24;
        seconds += f / 24;
        minutes += seconds / 60;
        seconds %= 60;
        hours += minutes / 60;
        minutes %= 60;
        hours %= 24;
        rate = FrameRate(24000, 1001, false);
        break;
    case 25:
        frames = f % 40;
        rate = FrameRate(25, 1, false);
        break;
    case 30:
        frames = f % 40;
        rate = FrameRate(30000, 1001, dropFlag);
        break;
    case 50:
        // The pair counts steps of two frames: 12 is frame 24.
        frames = 2 * (f % 40);
        rate = FrameRate(50, 1, false);
        break;
    // Only code 60 is left here, as 0 has returned above.
    default:
        frames = 2 * (f % 40);
        rate = FrameRate(60000, 1001, dropFlag);
        break;
    }
    m_startTimecode = Timecode(hours, minutes, seconds, frames, rate);
}

} // namespace Media
