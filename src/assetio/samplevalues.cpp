/*
 * Converts sample texts to typed values and back, and guesses the type of a text. Value formats
 * are first rewritten into Qt's letters by qtFormat, which also reports how a two-digit year is
 * meant; placed then moves the parsed date into the right century. stringToDate and
 * stringToLocalDateTime share these two steps, and stringToDateTime adds the zone handling before
 * converting to UTC. Failed conversions come back as invalid values.
 */
#include "assetio/samplevalues.h"

#include "media/timecode.h"
#include "util/secretmask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

namespace {

// The century rule that qtFormat finds in a format and placed applies after parsing, because Qt's
// "yy" alone cannot carry it.
enum class YearForm { AsWritten, From1970, From2000 };

//! The Qt format of a value format, and how its two-digit year is read.
YearForm qtFormat(QString &format)
{
    // Four-digit years first, so that "YYYY" never reads as two "YY" forms.
    format.replace(QLatin1String("YYYY"), QLatin1String("yyyy"));
    // Must run before the test for "UU", which would otherwise find a two-digit year inside
    // "UUUU".
    format.replace(QLatin1String("UUUU"), QLatin1String("yyyy"));
    if (format.contains(QLatin1String("YY"))) {
        format.replace(QLatin1String("YY"), QLatin1String("yy"));
        return YearForm::From1970;
    }
    if (format.contains(QLatin1String("UU"))) {
        format.replace(QLatin1String("UU"), QLatin1String("yy"));
        return YearForm::From2000;
    }
    return YearForm::AsWritten;
}

// Shifts a date parsed with "yy" into the century its form asks for. With From1970, "70" stays
// 1970 while "69" is read as 1969 and becomes 2069; with From2000, "99" is read as 1999 and
// becomes 2099. Four-digit years are left alone.
QDate placed(const QDate &date, YearForm form)
{
    if (!date.isValid())
        return date;
    // Qt reads "yy" as 1900 to 1999.
    if (form == YearForm::From2000 || (form == YearForm::From1970 && date < QDate(1970, 1, 1)))
        return date.addYears(100);
    return date;
}

// The words are translated once, on the first call, and kept in lower case, so a text must be
// lowered before it is looked up.
const QSet<QString> &booleanWords()
{
    static const QSet<QString> words{QCoreApplication::translate("AssetIO", "true").toLower(),
                                     QCoreApplication::translate("AssetIO", "false").toLower(), QStringLiteral("0"),
                                     QStringLiteral("1")};
    return words;
}

} // namespace

namespace AssetIO {

QDate stringToDate(const QString &text, const QString &valueFormat)
{
    QString format = valueFormat;
    const YearForm form = qtFormat(format);
    return placed(QDate::fromString(text, format), form);
}

QDateTime stringToLocalDateTime(const QString &text, const QString &valueFormat)
{
    QString format = valueFormat;
    const YearForm form = qtFormat(format);
    QDateTime result = QDateTime::fromString(text, format);
    if (!result.isValid())
        return result;
    // Only the date is moved to its century; the time of day stays as parsed.
    const QDate date = placed(result.date(), form);
    result.setDate(date);
    return result;
}

QDateTime stringToDateTime(const QString &input, const QString &valueFormat)
{
    QString text = input;
    QString format = valueFormat;
    bool haveOffset = false;
    int offset = 0;
    // The letter is dropped from text and format alike, so a text without its "Z" is read as UTC
    // too. The offset stays 0.
    if (format.contains(QLatin1Char('Z'))) {
        text.remove(QLatin1Char('Z'));
        format.remove(QLatin1Char('Z'));
        haveOffset = true;
    } else if (format.contains(QLatin1String("+-"))) {
        // The zone is parsed as a time of day. With "yyyy-MM-dd hh:mm+-hh:mm", the text
        // "2024-03-05 10:00+02:00" splits before "+02:00", the offset is (2 * 60 + 0) * 60 = 7200
        // seconds, and the result is 08:00 UTC.
        const int formatZone = format.lastIndexOf(QLatin1String("+-"));
        const QString zoneFormat = format.mid(formatZone + 2);
        int textZone = text.lastIndexOf(QLatin1Char('+'));
        if (textZone < 0)
            textZone = text.lastIndexOf(QLatin1Char('-'));
        // In a text without a zone the last "-" may belong to the date; what follows it, such as
        // "05 10:00", does not fit "hh:mm", so the text is refused.
        const QTime zone = textZone < 0 ? QTime() : QTime::fromString(text.mid(textZone + 1), zoneFormat);
        if (!zone.isValid()) {
            qWarning() << "stringToDateTime - unable to parse time zone offset specified in format:" << valueFormat
                       << "for date:" << Util::maskedExcerpt(input);
            return QDateTime();
        }
        offset = (zone.hour() * 60 + zone.minute()) * 60;
        if (text.at(textZone) == QLatin1Char('-'))
            offset = -offset;
        text = text.left(textZone);
        format = format.left(formatZone);
        haveOffset = true;
    }
    QDateTime result = stringToLocalDateTime(text, format);
    if (!result.isValid())
        return result;
    // The date and time were parsed as local time. Rebuilding the value keeps the clock reading
    // and changes only the zone it counts in; without an offset, toUTC() converts from the
    // machine's local zone.
    if (haveOffset)
        result = QDateTime(result.date(), result.time(), Qt::OffsetFromUTC, offset);
    return result.toUTC();
}

QString dateTimeToString(const QDateTime &dateTime, const QString &valueFormat)
{
    QString format = valueFormat;
    // Pairs are replaced one by one, so "UUUU" and "YYYY" turn into "yyyy" as well.
    format.replace(QLatin1String("UU"), QLatin1String("yy"));
    format.replace(QLatin1String("YY"), QLatin1String("yy"));
    return dateTime.toString(format);
}

QVariant convertSampleText(const QString &text, int type, const QString &format)
{
    if (type == 0)
        return QVariant(text);
    if (type == qMetaTypeId<Media::Timecode>()) {
        const Media::Timecode timecode = Media::Timecode::parse(text, Media::FrameRate(256));
        return timecode.isNull() ? QVariant() : QVariant::fromValue(timecode);
    }
    if (type == qMetaTypeId<Media::FrameRate>()) {
        const Media::FrameRate rate = text.contains(QLatin1Char('/')) ? Media::FrameRate::fromRationalString(text)
                                                                       : Media::FrameRate::fromString(text);
        return rate.isValid() ? QVariant::fromValue(rate) : QVariant();
    }
    if (type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime) {
        if (format.isEmpty())
            return QVariant();
        QVariant value;
        if (type == QMetaType::QDate)
            value = stringToDate(text, format);
        else if (type == QMetaType::QDateTime)
            value = stringToDateTime(text, format);
        else
            value = QTime::fromString(text, format);
        // A variant that holds an invalid date or time is itself valid, so the content has to be
        // tested; otherwise a caller checking isValid() would accept a failed parse.
        const bool valid = type == QMetaType::QDate       ? value.toDate().isValid()
                           : type == QMetaType::QDateTime ? value.toDateTime().isValid()
                                                          : value.toTime().isValid();
        return valid ? value : QVariant();
    }
    // Qt turns a string into false only for "0", "false" or an empty text, so " 0 " would become
    // true if it were not trimmed.
    QVariant value(type == QMetaType::Bool ? text.trimmed() : text);
    if (!value.convert(type))
        return QVariant();
    return value;
}

QString sampleVariantToString(const QVariant &value, const QString &format)
{
    if (value.userType() == qMetaTypeId<Media::Timecode>())
        return value.value<Media::Timecode>().toString(Media::Timecode::FormatColons);
    if (value.userType() == qMetaTypeId<Media::FrameRate>())
        return value.value<Media::FrameRate>().toDisplayString();
    // A date goes through dateTimeToString at midnight so that "YY" and "UU" are understood; a
    // time has no year and uses the format directly.
    if (value.userType() == QMetaType::QDate)
        return dateTimeToString(QDateTime(value.toDate(), QTime(0, 0)), format);
    if (value.userType() == QMetaType::QDateTime)
        return dateTimeToString(value.toDateTime(), format);
    if (value.userType() == QMetaType::QTime)
        return value.toTime().toString(format);
    return value.toString();
}

// Tries the narrower types first, and the first fit wins. "1" is a Bool, "2" an Int, and
// "3000000000" overflows int and becomes a Double. The format matters only for the time, date and
// date-time tests at the end; a text that fits nothing is a string.
int sampleTextType(const QString &sample, const QString &format)
{
    if (sample.isEmpty())
        return QMetaType::QString;
    const QString word = sample.trimmed().toLower();
    if (booleanWords().contains(word))
        return QMetaType::Bool;
    bool ok = false;
    sample.toInt(&ok, 10);
    if (ok)
        return QMetaType::Int;
    sample.toDouble(&ok);
    if (ok)
        return QMetaType::Double;
    const QString lower = sample.toLower();
    if (lower.startsWith(QLatin1String("http:")) || lower.startsWith(QLatin1String("https:"))
        || lower.startsWith(QLatin1String("www.")))
        return QMetaType::QUrl;
    if (QTime::fromString(sample, format).isValid())
        return QMetaType::QTime;
    if (stringToDate(sample, format).isValid())
        return QMetaType::QDate;
    if (stringToDateTime(sample, format).isValid())
        return QMetaType::QDateTime;
    return QMetaType::QString;
}

} // namespace AssetIO
