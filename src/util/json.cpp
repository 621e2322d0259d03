#include "util/json.h"

#include "util/secretmask.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtEndian>

namespace Util::JSON {

namespace {

// Qt maps JSON null to a variant holding nullptr; callers test null with
// isValid(), so null must stay an invalid variant at every depth.
QVariant fromJsonValue(const QJsonValue &value);

QVariantList fromJsonArray(const QJsonArray &array)
{
    QVariantList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(fromJsonValue(element));
    return list;
}

QVariantMap fromJsonObject(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), fromJsonValue(it.value()));
    return map;
}

QVariant fromJsonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return fromJsonArray(value.toArray());
    case QJsonValue::Object:
        return fromJsonObject(value.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

// Replies carry passwords and tokens, and a cut reply must not print them: a
// failure shows its position and a masked excerpt around it.
void warnParseError(const QString &what, const QByteArray &callersText, int position)
{
    position = qBound(0, position, callersText.size());
    qWarning() << "JSON - parse error:" << what << "at" << position << "of" << callersText.size() << "near"
               << Util::maskedJsonExcerpt(callersText, position);
}

// \a shift is where the caller's text starts inside \a json.
bool parse(const QByteArray &json, const QByteArray &callersText, int shift, QJsonDocument *document)
{
    const int control = rawControlByteInString(callersText);
    if (control >= 0) {
        warnParseError(QStringLiteral("raw control character in a string"), callersText, control);
        return false;
    }
    QJsonParseError error;
    *document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    warnParseError(error.errorString(), callersText, error.offset - shift);
    return false;
}

constexpr quint64 eachByte(quint8 byte)
{
    return 0x0101010101010101ULL * byte;
}

// The high bit of each of the eight bytes (first byte lowest) that is a quote, a
// backslash or below 0x20, by the classic tests for a zero byte and for a byte
// less than n. Bits above the lowest one may be false (a borrow carries up),
// but the lowest one always marks the first such byte.
inline quint64 specialBytes(quint64 word)
{
    constexpr quint64 high = eachByte(0x80);
    const quint64 quote = word ^ eachByte('"');
    const quint64 backslash = word ^ eachByte('\\');
    return (((quote - eachByte(1)) & ~quote) | ((backslash - eachByte(1)) & ~backslash)
            | ((word - eachByte(0x20)) & ~word))
        & high;
}

bool isDocumentType(const QVariant &value)
{
    const int type = value.userType();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

} // namespace

int rawControlByteInString(const QByteArray &text)
{
    const char *bytes = text.constData();
    const int size = text.size();
    bool inString = false;
    int i = 0;
    while (i < size) {
        // Runs of bytes that are no quote, backslash or control byte change
        // nothing: they are passed eight at a time, up to the next one that does.
        while (i + 8 <= size) {
            const quint64 special = specialBytes(qFromLittleEndian<quint64>(bytes + i));
            if (special) {
                i += __builtin_ctzll(special) / 8;
                break;
            }
            i += 8;
        }
        if (i >= size)
            break;
        const uchar c = uchar(bytes[i]);
        if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
        } else if (c == '\\') {
            ++i; // the escaped byte, whatever it is
        } else if (c < 0x20) {
            return i;
        }
        ++i;
    }
    return -1;
}

QVariant toVariant(const QByteArray &text)
{
    QJsonDocument document;
    if (text.startsWith('[') || text.startsWith('{')) {
        if (!parse(text, text, 0, &document))
            return QVariant();
        if (document.isObject())
            return fromJsonObject(document.object());
        return fromJsonArray(document.array());
    }
    if (!parse('[' + text + ']', text, 1, &document))
        return QVariant();
    const QJsonArray array = document.array();
    if (array.isEmpty())
        return QVariant();
    return fromJsonValue(array.first());
}

QVariant fromString(const QString &text)
{
    return toVariant(text.toUtf8());
}

QByteArray toJson(const QVariant &value)
{
    if (!value.isValid())
        return QByteArrayLiteral("null");
    if (isDocumentType(value))
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    // The document writer only takes arrays and objects: write the scalar as the
    // one element of an array and cut the brackets off.
    const QByteArray text =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    if (text.size() < 3)
        return text;
    return text.mid(1, text.size() - 2);
}

QString toJsonString(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    if (isDocumentType(value))
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Indented));
    QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Indented));
    static const QString head = QStringLiteral("[\n    ");
    static const QString tail = QStringLiteral("]\n");
    if (text.startsWith(head))
        text.remove(0, head.size());
    if (text.endsWith(tail))
        text.chop(tail.size());
    return text;
}

} // namespace Util::JSON
