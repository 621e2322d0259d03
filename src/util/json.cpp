#include "util/json.h"

#include "util/secretmask.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// \a shift is where the caller's text starts inside \a json. The texts Qt's
// parser would lose memory on are refused before it sees them.
bool parse(const QByteArray &json, const QByteArray &callersText, int shift, QJsonDocument *document,
           ParseError *error)
{
    const int control = rawControlByteInString(callersText);
    if (control >= 0) {
        *error = ParseError{QStringLiteral("raw control character in a string"), control};
        return false;
    }
    const int repeated = repeatedNameAfterContainer(callersText);
    if (repeated >= 0) {
        *error = ParseError{QStringLiteral("a name repeated after an object or array value"), repeated};
        return false;
    }
    QJsonParseError qtError;
    *document = QJsonDocument::fromJson(json, &qtError);
    if (qtError.error == QJsonParseError::NoError)
        return true;
    *error = ParseError{qtError.errorString(), qBound(0, qtError.offset - shift, callersText.size())};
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

// The offset of the first quote, backslash or byte below 0x20 at or after
// \a from, else \a size. Other bytes change nothing in a scan of JSON text:
// they are passed eight at a time.
int nextSpecialByte(const char *bytes, int size, int from)
{
    int i = from;
    while (i + 8 <= size) {
        const quint64 special = specialBytes(qFromLittleEndian<quint64>(bytes + i));
        if (special)
            return i + __builtin_ctzll(special) / 8;
        i += 8;
    }
    while (i < size && bytes[i] != '"' && bytes[i] != '\\' && uchar(bytes[i]) >= 0x20)
        ++i;
    return i;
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
        i = nextSpecialByte(bytes, size, i);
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

namespace {

// Deeper than this Qt's parser refuses the text (its limit is 1024), so no
// object below it is ever completed.
constexpr int deepestTracked = 4096;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A name with escapes as the parser decodes it, in a form that is equal
// exactly when the decoded names are: UTF-8, or, for a name with a lone
// surrogate (which UTF-8 cannot hold), its UTF-16 units behind a byte that no
// UTF-8 text holds. An escape the parser refuses decodes to anything: the
// parser stops there.
std::string decodedName(const char *begin, const char *end)
{
    QString name;
    const char *run = begin;
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\\')
            continue;
        name += QString::fromUtf8(run, int(p - run));
        if (++p == end)
            break;
        static const char plain[] = "bfnrt";
        static const char meant[] = "\b\f\n\r\t";
        if (const char *found = *p ? std::strchr(plain, *p) : nullptr) {
            name += QLatin1Char(meant[found - plain]);
        } else if (*p == 'u' && end - p > 4) {
            int unit = 0;
            for (int i = 1; i <= 4; ++i)
                unit = unit * 16 + qMax(0, hexDigit(p[i]));
            name += QChar(ushort(unit));
            p += 4;
        } else {
            name += QLatin1Char(*p);
        }
        run = p + 1;
    }
    if (run < end)
        name += QString::fromUtf8(run, int(end - run));
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool paired = c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        if (paired) {
            ++i;
        } else if (c.isSurrogate()) {
            std::string units(1, '\xff');
            units.append(reinterpret_cast<const char *>(name.utf16()), size_t(name.size()) * 2);
            return units;
        }
    }
    const QByteArray utf8 = name.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// One open object or array of the scan. The names of an object whose value
// was an object or an array are kept: a list while few, a set beyond.
struct OpenValue
{
    bool object = false;
    bool expectingName = false;
    bool named = false;
    std::string_view name;
    std::vector<std::string_view> containerNames;
    std::unordered_set<std::string_view> manyContainerNames;

    void reset(bool isObject)
    {
        object = isObject;
        expectingName = isObject;
        named = false;
        containerNames.clear();
        manyContainerNames.clear();
    }
    bool hadContainer(std::string_view candidate) const
    {
        if (!manyContainerNames.empty())
            return manyContainerNames.count(candidate) != 0;
        return std::find(containerNames.cbegin(), containerNames.cend(), candidate) != containerNames.cend();
    }
    void noteContainer()
    {
        if (hadContainer(name))
            return;
        constexpr size_t fewNames = 8;
        if (manyContainerNames.empty() && containerNames.size() < fewNames) {
            containerNames.push_back(name);
            return;
        }
        if (manyContainerNames.empty())
            manyContainerNames.insert(containerNames.cbegin(), containerNames.cend());
        manyContainerNames.insert(name);
    }
};

// The offset after the string literal whose opening quote is at \a quote (the
// text's size when it is not closed); \a escaped tells whether it has escapes.
int stringEnd(const char *bytes, int size, int quote, bool *escaped)
{
    *escaped = false;
    int i = quote + 1;
    while (i < size) {
        i = nextSpecialByte(bytes, size, i);
        if (i >= size)
            break;
        if (bytes[i] == '"')
            return i + 1;
        if (bytes[i] == '\\') {
            *escaped = true;
            ++i;
        }
        ++i;
    }
    return size;
}

} // namespace

int repeatedNameAfterContainer(const QByteArray &text)
{
    const char *bytes = text.constData();
    const int size = text.size();
    std::vector<OpenValue> open;
    int depth = 0;
    // Decoded names live as long as the scan; a deque never moves them.
    std::deque<std::string> decoded;
    for (int i = 0; i < size; ++i) {
        const char c = bytes[i];
        OpenValue *top = depth > 0 ? &open[size_t(depth - 1)] : nullptr;
        switch (c) {
        case '"': {
            bool escaped = false;
            const int end = stringEnd(bytes, size, i, &escaped);
            if (top && top->object && top->expectingName) {
                const char *first = bytes + i + 1;
                const char *last = bytes + qMax(i + 1, end - 1);
                if (escaped) {
                    decoded.push_back(decodedName(first, last));
                    top->name = decoded.back();
                } else {
                    top->name = std::string_view(first, size_t(last - first));
                }
                if (top->hadContainer(top->name))
                    return i;
                top->named = true;
                top->expectingName = false;
            }
            i = end - 1;
            break;
        }
        case '{':
        case '[':
            if (top && top->object && top->named)
                top->noteContainer();
            if (depth == deepestTracked)
                return -1;
            if (size_t(depth) == open.size())
                open.emplace_back();
            open[size_t(depth++)].reset(c == '{');
            break;
        case '}':
        case ']':
            if (depth > 0)
                --depth;
            break;
        case ',':
            if (top && top->object) {
                top->expectingName = true;
                top->named = false;
            }
            break;
        default:
            break;
        }
    }
    return -1;
}

QVariant toVariant(const QByteArray &text, ParseError *error)
{
    *error = ParseError();
    QJsonDocument document;
    if (text.startsWith('[') || text.startsWith('{')) {
        if (!parse(text, text, 0, &document, error))
            return QVariant();
        if (document.isObject())
            return fromJsonObject(document.object());
        return fromJsonArray(document.array());
    }
    if (!parse('[' + text + ']', text, 1, &document, error))
        return QVariant();
    const QJsonArray array = document.array();
    if (array.isEmpty())
        return QVariant();
    return fromJsonValue(array.first());
}

QVariant toVariant(const QByteArray &text)
{
    ParseError error;
    const QVariant value = toVariant(text, &error);
    if (error.failed())
        warnParseError(error.message, text, error.offset);
    return value;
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
