#include "data/systemdata.h"

#include "media/timecode.h"
#include "util/cronconfig.h"
#include "util/json.h"
#include "util/secretmask.h"
#include "util/utilities.h"

#include <QColor>
#include <QMetaType>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QUrl>

#include <cmath>
#include <limits>

namespace Kelm {

SystemData::~SystemData() = default;

void SystemData::clearModifiedChildren() {}

void SystemData::clearModified()
{
    m_modifiedFields.clear();
    m_modifiedCustom.clear();
    clearModifiedChildren();
}

int SystemData::intFromJSON(const QVariantMap &json, const QString &key)
{
    int value = -1;
    readInt(json, key, value);
    return value;
}

namespace {

// A JSON number arrives as a double: one outside the target's range (or not a
// finite number) would convert to garbage, or to no defined value at all.
template<typename T>
bool numberFromJSON(const QVariant &value, T &out)
{
    if (value.userType() == QMetaType::Double) {
        const double rounded = std::round(value.toDouble());
        if (!(rounded >= double(std::numeric_limits<T>::min()) && rounded < -double(std::numeric_limits<T>::min())))
            return false;
        out = T(rounded);
        return true;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
        return false;
    out = T(number);
    return true;
}

template<typename T>
bool readNumber(const QVariantMap &json, const QString &key, T &out)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd() || it->isNull())
        return false;
    return numberFromJSON(*it, out);
}

} // namespace

bool SystemData::readInt(const QVariantMap &json, const QString &key, int &out)
{
    return readNumber(json, key, out);
}

bool SystemData::readInt64(const QVariantMap &json, const QString &key, qint64 &out)
{
    return readNumber(json, key, out);
}

QDateTime SystemData::dateTimeFromJSON(const QString &text, bool *ok)
{
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
    const bool good = dateTime.isValid() || text.isEmpty();
    if (!good)
        qDebug() << "invalid date string:" << text;
    if (ok)
        *ok = good;
    return dateTime;
}

QVariant SystemData::dateTimeToJSON(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QVariant();
    return dateTime.toUTC().toString(Qt::ISODate);
}

QVariant SystemData::idToVariant(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

QVariant SystemData::stringToVariant(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QDateTime SystemData::truncateToSeconds(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return dateTime;
    QDateTime result = dateTime;
    const QTime time = result.time();
    result.setTime(QTime(time.hour(), time.minute(), time.second()));
    return result;
}

QDebug SystemData::debugMap(QDebug debug, const QVariantMap &map)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    const QVariantMap masked = Util::maskSecrets(map).toMap();
    for (auto it = masked.constBegin(); it != masked.constEnd(); ++it)
        debug << '\t' << it.key() << " : " << it.value() << '\n';
    return debug;
}

QString SystemData::uuidText(const QUuid &uuid)
{
    return Util::uuidString(uuid);
}

QVariant SystemData::uuidToVariant(const QUuid &uuid)
{
    return uuid.isNull() ? QVariant() : QVariant(uuidText(uuid));
}

QUuid SystemData::uuidFromJSON(const QVariant &value)
{
    return QUuid(value.toString());
}

bool SystemData::readUuid(const QVariantMap &json, const QString &key, QUuid &out)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return false;
    const QString text = it->toString().trimmed();
    if (isJsonNull(*it) || text.isEmpty()) {
        out = QUuid();
        return true;
    }
    const QUuid uuid(text);
    // QUuid reads the nil uuid and every text it cannot parse alike.
    static const QRegularExpression nil(QStringLiteral("^\\{?0{8}-0{4}-0{4}-0{4}-0{12}\\}?$"));
    if (uuid.isNull() && !nil.match(text).hasMatch()) {
        qWarning() << "SystemData::readUuid - ignoring unreadable" << key << ":" << text;
        return false;
    }
    out = uuid;
    return true;
}

bool SystemData::isJsonNull(const QVariant &value)
{
    return !value.isValid() || value.userType() == QMetaType::Nullptr;
}

bool SystemData::isErrorReply(const QVariantMap &map)
{
    static const QStringList errorKeys{QStringLiteral("error"),  QStringLiteral("message"),
                                       QStringLiteral("code"),   QStringLiteral("status"),
                                       QStringLiteral("detail"), QStringLiteral("details"),
                                       QStringLiteral("description")};
    if (!map.contains(QStringLiteral("error")))
        return false;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!errorKeys.contains(it.key()))
            return false;
    }
    return true;
}

bool SystemData::bodyToMap(const QVariant &json, QVariantMap &map, const char *who)
{
    if (json.userType() != QMetaType::QVariantMap && json.userType() != QMetaType::QVariantHash) {
        qWarning().nospace() << who << "::fromJSON - body is not an object: " << json.typeName();
        return false;
    }
    const QVariantMap body = json.toMap();
    if (isErrorReply(body)) {
        // Read as a record, it would reset every field its reader resets.
        qWarning().nospace() << who << "::fromJSON - body is an error reply: "
                             << Util::JSON::toJson(Util::maskSecrets(body));
        return false;
    }
    map = body;
    return true;
}

bool SystemData::readDateTime(const QVariantMap &json, const QString &key, QDateTime &out)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return false;
    bool ok = false;
    const QDateTime value = dateTimeFromJSON(it->toString(), &ok);
    if (ok)
        out = value;
    return ok;
}

namespace {

// Whether the label holds the four fields the text gave: the constructor zeroes
// fields out of range (10:61:00:00 becomes 00:00:00:00, a valid label) and takes
// hours modulo 24.
bool holdsFieldsOf(const Media::Timecode &timecode, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 4)
        return false;
    const int fields[] = {timecode.hours(), timecode.minutes(), timecode.seconds(), timecode.frame()};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        if (parts.at(i).toInt(&ok, 10) != fields[i] || !ok)
            return false;
    }
    return true;
}

} // namespace

QVariant SystemData::timecodeToVariant(const Media::Timecode &timecode, int format)
{
    if (timecode.frameRate().isNull())
        return QVariant();
    return timecode.toString(format);
}

bool SystemData::readTimecode(const QVariantMap &json, const QString &key, Media::Timecode &out)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return false;
    const QString text = it->toString();
    if (it->isNull() || text.isEmpty() || text == Media::Timecode::InvalidText
        || text == Media::Timecode::InvalidTextWithRate) {
        out = Media::Timecode();
        return true;
    }
    const Media::Timecode timecode = Media::Timecode::fromString(text, Media::Timecode::FormatWithRate,
                                                                 Media::FrameRate());
    if (!timecode.isValid() || !holdsFieldsOf(timecode, text)) {
        // Storing it (or the zeroed label the constructor makes of fields out of
        // range) would send another time back over the server's value.
        qWarning() << "SystemData::readTimecode - ignoring unreadable" << key << ":" << text;
        return false;
    }
    out = timecode;
    return true;
}

bool SystemData::readColor(const QVariantMap &json, const QString &key, QColor &out)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return false;
    const QString text = it->toString();
    if (it->isNull() || text.isEmpty()) {
        out = QColor();
        return true;
    }
    const QColor color(text);
    if (!color.isValid()) {
        qWarning() << "SystemData::readColor - ignoring unreadable" << key << ":" << text;
        return false;
    }
    out = color;
    return true;
}

// ---------------------------------------------------------------------------

void CustomSystemData::setCustomValue(const QString &name, const QVariant &value)
{
    m_custom.insert(name, value);
    markCustomModified(name);
}

bool CustomSystemData::isNullText(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QString lower = text.toLower();
    return lower == QLatin1String("null") || lower == QLatin1String("nan")
           || lower.contains(QLatin1String("undefined"));
}

bool CustomSystemData::convertCustomValue(QVariant &value, int type)
{
    QVariant converted = value;
    if (!converted.canConvert(type) || !converted.convert(type)) {
        qWarning() << "CustomSystemData::convertCustomValue - can't convert" << value << "to"
                   << QMetaType::typeName(type);
        return false;
    }
    value = converted;
    return true;
}

namespace {

enum class TimeKind { Date, Time, DateTime };

// A date, time or date-time custom value; false when the text is no such value.
bool parseTemporal(TimeKind kind, QVariant &value)
{
    const QString text = value.toString();
    switch (kind) {
    case TimeKind::Date: {
        const QDate date = CustomSystemData::isNullText(text) ? QDate() : QDate::fromString(text, Qt::ISODate);
        value = date;
        return date.isValid() || CustomSystemData::isNullText(text);
    }
    case TimeKind::Time: {
        const QTime time = CustomSystemData::isNullText(text) ? QTime() : QTime::fromString(text, Qt::ISODate);
        value = time;
        return time.isValid() || CustomSystemData::isNullText(text);
    }
    case TimeKind::DateTime: {
        const QDateTime dt = CustomSystemData::isNullText(text) ? QDateTime()
                                                                : QDateTime::fromString(text, Qt::ISODate);
        value = dt;
        return dt.isValid() || CustomSystemData::isNullText(text);
    }
    }
    return false;
}

QRect rectFromText(const QString &text, bool *ok = nullptr)
{
    if (ok)
        *ok = false;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return QRect();
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool read = false;
        numbers[i] = parts.at(i).trimmed().toInt(&read);
        if (!read)
            return QRect();
    }
    if (ok)
        *ok = true;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Whether a text stands for a value of a type with a text form of its own
// (a rectangle, a colour); other types and non-text values are left to the
// variant's own conversion.
bool readsAsOwnTextForm(int type, const QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return true;
    bool ok = true;
    if (type == QMetaType::QRect)
        rectFromText(value.toString(), &ok);
    else if (type == QMetaType::QColor)
        ok = QColor(value.toString()).isValid();
    return ok;
}

} // namespace

bool CustomSystemData::customFromJSON(const QVariantMap &json)
{
    const auto customIt = json.constFind(QStringLiteral("custom"));
    if (customIt == json.constEnd())
        return true;
    const QVariantMap values = customIt->toMap();
    const QVariantMap types = json.value(QStringLiteral("customtypes")).toMap();
    bool result = true;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QVariant value = it.value();
        if (isJsonNull(value)) {
            // No value, whatever its type: held as a null variant, never written.
            m_custom.insert(it.key(), QVariant());
            markCustomModified(it.key());
            continue;
        }
        const QByteArray typeName = types.value(it.key()).toString().toLatin1();
        const int type = typeName.isEmpty() ? QMetaType::UnknownType : QMetaType::type(typeName.constData());
        bool stored = true;
        switch (type) {
        case QMetaType::UnknownType:
            qWarning().nospace() << "customFromJSON can't convert: " << value << " - no type information supplied";
            break;
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime: {
            const QVariant original = value;
            const TimeKind kind = type == QMetaType::QDate   ? TimeKind::Date
                                  : type == QMetaType::QTime ? TimeKind::Time
                                                             : TimeKind::DateTime;
            if (!parseTemporal(kind, value)) {
                const char *what = kind == TimeKind::Date ? " to a date"
                                   : kind == TimeKind::Time ? " to a time"
                                                            : " to a datetime";
                qWarning().nospace() << "customFromJSON can't convert: " << original.toString() << what;
                // Junk must not replace what the server holds on the next update.
                stored = false;
                result = false;
            }
            break;
        }
        case QMetaType::QUrl:
            value = isNullText(value.toString()) ? QUrl() : QUrl(value.toString(), QUrl::TolerantMode);
            break;
        case QMetaType::QVariantMap:
            value = value.toString();
            break;
        case QMetaType::QVariantList:
        case QMetaType::QString:
        case QMetaType::QStringList:
            if (value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QStringList)
                value = value.toStringList();
            else if (!convertCustomValue(value, QMetaType::QString))
                stored = false;
            break;
        default: {
            if (value.userType() == QMetaType::QString && isNullText(value.toString())) {
                value = QVariant(); // as JSON null: no value, never written
                break;
            }
            // Rectangles and colours travel in a text form of their own. A value
            // that is none is not stored: it would go back to the server changed.
            bool converted = readsAsOwnTextForm(type, value);
            if (converted) {
                customValueFromJSON(type, value);
                converted = value.userType() == type || convertCustomValue(value, type);
            }
            if (!converted) {
                qWarning().nospace() << "customFromJSON failed to convert: " << it.value()
                                     << " to type: " << typeName.constData();
                stored = false;
                result = false;
            }
            break;
        }
        }
        if (!stored)
            continue;
        m_custom.insert(it.key(), value);
        markCustomModified(it.key());
    }
    return result;
}

bool CustomSystemData::customValueToJSON(int type, QVariant &value)
{
    switch (type) {
    case QMetaType::QDateTime:
        value = dateTimeToJSON(value.toDateTime());
        break;
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        value = time.isValid() ? QVariant(time.toString(Qt::ISODate)) : QVariant();
        break;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        value = date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
        break;
    }
    case QMetaType::QUrl:
        value = value.toUrl().toString();
        break;
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        value = QStringLiteral("%1, %2, %3, %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
        break;
    }
    case QMetaType::QColor:
        value = value.value<QColor>().name();
        break;
    default:
        if (type == qMetaTypeId<Cron::Config>())
            value = value.value<Cron::Config>().toString();
        break;
    }
    return true;
}

bool CustomSystemData::customValueFromJSON(int type, QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return true;
    const QString text = value.toString();
    switch (type) {
    case QMetaType::QDateTime:
        value = QDateTime::fromString(text, Qt::ISODate);
        break;
    case QMetaType::QTime:
        value = QTime::fromString(text, Qt::ISODate);
        break;
    case QMetaType::QDate:
        value = QDate::fromString(text, Qt::ISODate);
        break;
    case QMetaType::QUrl:
        value = QUrl(text, QUrl::TolerantMode);
        break;
    case QMetaType::QRect:
        value = rectFromText(text);
        break;
    case QMetaType::QColor:
        value = QColor(text);
        break;
    default:
        if (type == qMetaTypeId<Cron::Config>())
            value = QVariant::fromValue(Cron::Config(text));
        break;
    }
    return true;
}

QVariant CustomSystemData::customToJSON(QVariantMap &json, int flags) const
{
    const bool withTypes = !(flags & NoCustomTypes);
    QVariantMap values;
    QVariantMap types;
    for (auto it = m_custom.constBegin(); it != m_custom.constEnd(); ++it) {
        if (!writesCustom(flags, it.key()))
            continue;
        QVariant value = it.value();
        const int type = value.userType();
        if (type == QMetaType::UnknownType)
            continue;
        customValueToJSON(value.type(), value);
        values.insert(it.key(), value);
        if (withTypes) {
            const bool list = type == QMetaType::QStringList || type == QMetaType::QVariantList;
            types.insert(it.key(), list ? QStringLiteral("QString") : QString::fromLatin1(QMetaType::typeName(type)));
        }
    }
    if (!values.isEmpty()) {
        json.insert(QStringLiteral("custom"), values);
        if (withTypes)
            json.insert(QStringLiteral("customtypes"), types);
    }
    return json;
}

} // namespace Kelm
