#include "util/secretmask.h"

#include "util/dom.h"
#include "util/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

#include <algorithm>

namespace Util {

namespace {

// The parts of a name that make its value a secret. "pass" counts only as a word
// of its own ("smb_pass", "pass"), so that "passthrough" or "bypass" do not.
const char *const secretNameParts[] = {
    "passw",        "passphrase",      "pwd",          "secret",          "token",
    "authoriz",     "cookie",          "credential",   "session[-_]?id",  "api[-_]?key",
    "private[-_]?key", "auth[-_]?key", "access[-_]?key", "(?:^|[^a-z])pass(?:$|[^a-z])",
};

const QRegularExpression &secretNamePattern()
{
    static const QRegularExpression pattern = [] {
        QStringList parts;
        for (const char *part : secretNameParts)
            parts << QLatin1String(part);
        return QRegularExpression(parts.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
}

// "Pass" as a word of a camel-case name ("smbPass", "userPass2"), where letter
// case is all that marks the word: "bypass" and "PassThrough" stay readable.
const QRegularExpression &camelCasePassPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?<=[A-Za-z0-9])Pass(?![A-Za-z])"));
    return pattern;
}

// Names under which a record says which setting it carries ("name": "password"),
// and those under which it carries the setting's value.
bool isMarkerName(const QString &name)
{
    static const QStringList markers{QStringLiteral("name"),  QStringLiteral("key"),       QStringLiteral("type"),
                                     QStringLiteral("field"), QStringLiteral("parameter"), QStringLiteral("param"),
                                     QStringLiteral("property")};
    return markers.contains(name, Qt::CaseInsensitive);
}

bool isValueName(const QString &name)
{
    // Asked for every member of a text: a list, not a pattern.
    static const QStringList values{QStringLiteral("value"),          QStringLiteral("values"),
                                    QStringLiteral("default"),        QStringLiteral("defaultvalue"),
                                    QStringLiteral("defaultvalues"),  QStringLiteral("default-value"),
                                    QStringLiteral("default-values"), QStringLiteral("default_value"),
                                    QStringLiteral("default_values")};
    return values.contains(name, Qt::CaseInsensitive);
}

// A URL's scheme and "//" (also JSON's escaped "\/\/"), then its user information.
const QRegularExpression &userInfoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*:(?:\\?/){2})([^\s/?#@"\\]+)@)"));
    return pattern;
}

bool mayHoldUserInfo(const QByteArray &text)
{
    return text.contains('@') && text.contains('/');
}

const QByteArray maskedJsonValue = QByteArray("\"") + secretMask + '"';

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int skipBlanks(const QByteArray &text, int i)
{
    while (i < text.size() && isJsonBlank(text.at(i)))
        ++i;
    return i;
}

// Index just past the string literal that starts at \a i, or the end of a cut text.
int skipString(const QByteArray &text, int i)
{
    for (++i; i < text.size(); ++i) {
        if (text.at(i) == '\\')
            ++i;
        else if (text.at(i) == '"')
            return i + 1;
    }
    return text.size();
}

// Index just past the value that starts at \a i: a string, a whole array or
// object (strings inside taken as such), or a bare number or literal.
int skipValue(const QByteArray &text, int i)
{
    const char first = text.at(i);
    if (first == '"')
        return skipString(text, i);
    if (first == '{' || first == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text.at(i);
            if (c == '"') {
                i = skipString(text, i);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
            ++i;
        }
        return text.size();
    }
    while (i < text.size() && !isJsonBlank(text.at(i)) && text.at(i) != ',' && text.at(i) != '}' && text.at(i) != ']')
        ++i;
    return i;
}

bool isWholeLiteral(const QByteArray &literal)
{
    return literal.size() >= 2 && literal.endsWith('"') && skipString(literal, 0) == literal.size();
}

// The text of a string literal, escapes resolved where the literal is whole.
QString literalText(const QByteArray &literal)
{
    // Read without a warning: the warning's excerpt is masked by this code.
    JSON::ParseError error;
    const QVariant value = JSON::toVariant(literal, &error);
    return error.failed() ? QString::fromUtf8(literal.mid(1)) : value.toString();
}

QByteArray jsonLiteral(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

bool startsLikeJson(const QByteArray &text)
{
    const QByteArray start = text.trimmed().left(1);
    return start == "{" || start == "[";
}

// A string literal in a value's place: a URL's password in it and the secrets of
// JSON text it holds are masked.
QByteArray maskedValueLiteral(const QByteArray &literal)
{
    const bool json = literal.size() > 2 && (literal.at(1) == '{' || literal.at(1) == '[' || isJsonBlank(literal.at(1)));
    if (!isWholeLiteral(literal) || (!json && !mayHoldUserInfo(literal)))
        return literal;
    const QString text = literalText(literal);
    if (startsLikeJson(text.toUtf8())) {
        const QByteArray inner = text.toUtf8();
        const QByteArray masked = maskJsonText(inner);
        return masked == inner ? literal : jsonLiteral(QString::fromUtf8(masked));
    }
    // Matched on the literal itself, so that its escapes stay as they were.
    const QString raw = QString::fromUtf8(literal);
    const QString masked = maskUrlUserInfo(raw);
    return masked == raw ? literal : masked.toUtf8();
}

// The values of the objects that name or flag a secret ({"name": "password",
// "value": ...}, {"value": ..., "password": true}), as [start, end) ranges in
// order. The name may come after the value, so each object is read whole
// before its values are taken; a text cut short still gives the objects it began.
QVector<QPair<int, int>> flaggedValueRanges(const QByteArray &text)
{
    struct Frame
    {
        bool object = false;
        bool flagged = false;
        QVector<QPair<int, int>> values;
        //! The entry of the enclosing object's values that this object or array
        //! is, whose end is known when it closes (-1: none).
        int valueOfParent = -1;
    };
    QVector<QPair<int, int>> ranges;
    QVector<Frame> stack;
    // An object's or array's value ends where the walk closes it: finding its end
    // ahead of the walk would read a deep text once per level.
    int pendingValue = -1;
    const auto close = [&](int end) {
        const Frame frame = stack.takeLast();
        if (frame.valueOfParent >= 0 && !stack.isEmpty())
            stack.last().values[frame.valueOfParent].second = end;
        if (frame.flagged)
            ranges += frame.values;
    };
    int i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            Frame frame;
            frame.object = c == '{';
            frame.valueOfParent = pendingValue;
            pendingValue = -1;
            stack.append(frame);
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                close(i + 1);
            ++i;
            continue;
        }
        if (c != '"') {
            ++i;
            continue;
        }
        const int end = skipString(text, i);
        const int colon = skipBlanks(text, end);
        if (stack.isEmpty() || !stack.last().object || colon >= text.size() || text.at(colon) != ':') {
            i = end;
            continue;
        }
        const QString name = literalText(text.mid(i, end - i));
        const int value = skipBlanks(text, colon + 1);
        if (value >= text.size())
            break;
        Frame &frame = stack.last();
        const bool container = text.at(value) == '{' || text.at(value) == '[';
        if (container) {
            // Entered, so that its own objects are read too; a text cut short
            // ends it at the text's end.
            if (isValueName(name)) {
                frame.values.append({value, int(text.size())});
                pendingValue = frame.values.size() - 1;
            }
            i = value;
            continue;
        }
        const int valueEnd = skipValue(text, value);
        if (isValueName(name))
            frame.values.append({value, valueEnd});
        if (text.at(value) == '"' && isMarkerName(name) && isSecretName(literalText(text.mid(value, valueEnd - value))))
            frame.flagged = true;
        if (text.mid(value, valueEnd - value) == "true" && isSecretName(name))
            frame.flagged = true;
        i = valueEnd;
    }
    while (!stack.isEmpty())
        close(int(text.size()));
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

QVariant maskedValue()
{
    return QString::fromLatin1(secretMask);
}

bool namesOrFlagsSecret(const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isMarkerName(it.key()) && it.value().userType() == QMetaType::QString
            && isSecretName(it.value().toString()))
            return true;
        if (it.value().userType() == QMetaType::Bool && it.value().toBool() && isSecretName(it.key()))
            return true;
    }
    return false;
}

QString maskedText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (startsLikeJson(utf8)) {
        const QByteArray masked = maskJsonText(utf8);
        return masked == utf8 ? text : QString::fromUtf8(masked);
    }
    return mayHoldUserInfo(utf8) ? maskUrlUserInfo(text) : text;
}

// Form and query values as they travel: percent-encoded, "+" for a blank.
QByteArray maskedFormValue(const QByteArray &value)
{
    if (!value.contains('@') && !value.contains("%40"))
        return value;
    const QString text = QUrl::fromPercentEncoding(QByteArray(value).replace('+', ' '));
    const QString masked = maskUrlUserInfo(text);
    return masked == text ? value : QUrl::toPercentEncoding(masked, "*");
}

QByteArray partHeaderValue(const QByteArray &headers, const QByteArray &name)
{
    for (const QByteArray &line : headers.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// A parameter of a header value ("form-data; name=\"password\"").
QByteArray headerParameter(const QByteArray &value, const QByteArray &parameter)
{
    static const QRegularExpression pattern(QStringLiteral(R"re((?:^|;)\s*([A-Za-z0-9_*-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^;\s]*)))re"));
    auto matches = pattern.globalMatch(QString::fromLatin1(value));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.captured(1).compare(QLatin1String(parameter), Qt::CaseInsensitive) == 0)
            return (match.capturedLength(2) > 0 ? match.captured(2) : match.captured(3)).toLatin1();
    }
    return QByteArray();
}

QByteArray maskedPart(const QByteArray &part)
{
    // A part is its header lines, a blank line and its content.
    int headerEnd = part.indexOf("\r\n\r\n");
    int separator = 4;
    if (headerEnd < 0) {
        headerEnd = part.indexOf("\n\n");
        separator = 2;
    }
    if (headerEnd < 0)
        return part;
    const QByteArray headers = part.left(headerEnd);
    QByteArray content = part.mid(headerEnd + separator);
    QByteArray tail;
    for (const char *end : {"\r\n", "\n"}) {
        if (content.endsWith(end)) {
            tail = end;
            content.chop(tail.size());
            break;
        }
    }
    QList<QByteArray> lines = headers.split('\n');
    for (QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && isSecretName(QString::fromLatin1(line.left(colon).trimmed())))
            line = line.left(colon + 1) + ' ' + secretMask + (line.endsWith('\r') ? "\r" : "");
    }
    const QByteArray name = headerParameter(partHeaderValue(headers, "content-disposition"), "name");
    const QByteArray masked = isSecretName(QString::fromUtf8(name))
        ? QByteArray(secretMask)
        : maskBodyText(content, partHeaderValue(headers, "content-type"));
    return lines.join('\n') + part.mid(headerEnd, separator) + masked + tail;
}

enum class BodyKind { Json, Xml, Form, Multipart, Other };

const char utf8Bom[] = "\xEF\xBB\xBF";

// The boundary line a multipart body begins with ("--" and the boundary), when it does.
QByteArray sniffedBoundary(const QByteArray &body)
{
    if (!body.startsWith("--"))
        return QByteArray();
    const int end = body.indexOf('\n');
    if (end < 0)
        return QByteArray();
    const QByteArray boundary = body.mid(2, end - 2).trimmed();
    if (boundary.isEmpty() || boundary.size() > 70 || !body.contains("--" + boundary + "--"))
        return QByteArray();
    return boundary;
}

// A JSON object or array as far as its ends show: a form text may begin with a
// brace ("{token}=1") but not with a brace and a member name.
bool readsAsJson(const QByteArray &body)
{
    const QByteArray text = (body.startsWith(utf8Bom) ? body.mid(3) : body).trimmed();
    if (text.startsWith('['))
        return text.endsWith(']');
    if (!text.startsWith('{') || !text.endsWith('}'))
        return false;
    const int next = skipBlanks(text, 1);
    return text.at(next) == '"' || text.at(next) == '}';
}

BodyKind kindOf(const QByteArray &body, const QByteArray &contentType, QByteArray *boundary)
{
    const QByteArray type = contentType.toLower();
    if (type.contains("multipart/")) {
        *boundary = headerParameter(contentType, "boundary");
        return boundary->isEmpty() ? BodyKind::Other : BodyKind::Multipart;
    }
    if (type.contains("json"))
        return BodyKind::Json;
    if (type.contains("xml"))
        return BodyKind::Xml;
    if (type.contains("x-www-form-urlencoded"))
        return BodyKind::Form;
    const QByteArray text = body.startsWith(utf8Bom) ? body.mid(3) : body;
    const QByteArray start = text.trimmed().left(1);
    if (start == "{" || start == "[")
        return BodyKind::Json;
    if (start == "<")
        return BodyKind::Xml;
    *boundary = sniffedBoundary(text);
    if (!boundary->isEmpty())
        return BodyKind::Multipart;
    if (body.contains('='))
        return BodyKind::Form;
    return BodyKind::Other;
}

} // namespace

bool isSecretName(const QString &name)
{
    return secretNamePattern().match(name).hasMatch() || camelCasePassPattern().match(name).hasMatch();
}

QString maskUrlUserInfo(const QString &text)
{
    QString result;
    int done = 0;
    auto matches = userInfoPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString userInfo = match.captured(2);
        const int colon = userInfo.indexOf(QLatin1Char(':'));
        result += text.midRef(done, match.capturedStart(2) - done);
        if (colon > 0)
            result += userInfo.leftRef(colon + 1);
        result += QLatin1String(secretMask);
        done = match.capturedEnd(2);
    }
    if (done == 0)
        return text;
    result += text.midRef(done);
    return result;
}

QVariant maskSecrets(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map = value.toMap();
        const bool flagged = namesOrFlagsSecret(map);
        for (auto it = map.begin(); it != map.end(); ++it) {
            const bool secret = isSecretName(it.key()) || (flagged && isValueName(it.key()));
            it.value() = secret ? maskedValue() : maskSecrets(it.value());
        }
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = maskSecrets(element);
        return list;
    }
    case QMetaType::QString:
        return maskedText(value.toString());
    default:
        return value;
    }
}

QByteArray maskJsonText(const QByteArray &text)
{
    const QVector<QPair<int, int>> flagged = flaggedValueRanges(text);
    int nextFlagged = 0;
    QByteArray out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        while (nextFlagged < flagged.size() && flagged.at(nextFlagged).first < i)
            ++nextFlagged;
        if (nextFlagged < flagged.size() && flagged.at(nextFlagged).first == i) {
            out += maskedJsonValue;
            i = qMax(i + 1, flagged.at(nextFlagged).second);
            continue;
        }
        if (text.at(i) != '"') {
            out += text.at(i++);
            continue;
        }
        const int end = skipString(text, i);
        const QByteArray literal = text.mid(i, end - i);
        i = end;
        // A string followed by a colon is a member name, whatever came before.
        const int colon = skipBlanks(text, end);
        if (colon >= text.size() || text.at(colon) != ':') {
            out += maskedValueLiteral(literal);
            continue;
        }
        out += literal;
        if (!isSecretName(literalText(literal)))
            continue;
        const int value = skipBlanks(text, colon + 1);
        out += text.mid(end, value - end);
        i = value;
        if (value < text.size()) {
            out += maskedJsonValue;
            i = skipValue(text, value);
        }
    }
    return out;
}

QByteArray maskFormText(const QByteArray &text)
{
    QList<QByteArray> fields = text.split('&');
    for (QByteArray &field : fields) {
        const int equals = field.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = field.left(equals);
        if (isSecretName(QUrl::fromPercentEncoding(QByteArray(name).replace('+', ' '))))
            field = name + '=' + secretMask;
        else
            field = name + '=' + maskedFormValue(field.mid(equals + 1));
    }
    return fields.join('&');
}

QByteArray maskXmlText(const QByteArray &text)
{
    // The stream reader would take such an element in a time that grows with
    // the square of its attributes.
    QString refusal;
    if (!Util::Dom::attributesWithinBound(text, &refusal))
        return QByteArrayLiteral("[XML left out: ") + refusal.toUtf8() + ']';
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    const QString mask = QString::fromLatin1(secretMask);
    int secretDepth = 0; // elements open inside a secret element, itself included
    // An element that names a secret gets the mask only where it has content,
    // so that an empty one keeps its form.
    bool maskPending = false;
    const auto writePendingMask = [&] {
        if (maskPending)
            writer.writeCharacters(mask);
        maskPending = false;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            // Reported for every document; written only where the text declares one.
            if (!reader.documentVersion().isEmpty())
                writer.writeStartDocument(reader.documentVersion().toString());
            break;
        case QXmlStreamReader::DTD:
            writer.writeDTD(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            if (secretDepth > 0) {
                writePendingMask();
                ++secretDepth;
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            const QXmlStreamAttributes attributes = reader.attributes();
            bool flagged = false;
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QString name = attribute.qualifiedName().toString();
                const QString value = attribute.value().toString();
                if ((isMarkerName(name) && isSecretName(value))
                    || (isSecretName(name) && value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0))
                    flagged = true;
            }
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QString name = attribute.qualifiedName().toString();
                const bool secret = isSecretName(name) || (flagged && isValueName(name));
                writer.writeAttribute(name, secret ? mask : maskUrlUserInfo(attribute.value().toString()));
            }
            if (isSecretName(reader.qualifiedName().toString())) {
                writer.writeCharacters(mask);
                secretDepth = 1;
            } else if (flagged) {
                maskPending = true;
                secretDepth = 1;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (secretDepth > 1) {
                --secretDepth;
                break;
            }
            secretDepth = 0;
            maskPending = false;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (secretDepth > 0) {
                if (!reader.isWhitespace())
                    writePendingMask();
                break;
            }
            if (reader.isCDATA())
                writer.writeCDATA(maskUrlUserInfo(reader.text().toString()));
            else
                writer.writeCharacters(maskUrlUserInfo(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            if (secretDepth == 0)
                writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            if (secretDepth == 0)
                writer.writeEntityReference(reader.name().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        out += " [unreadable rest left out]";
    return out;
}

QByteArray maskMultipartText(const QByteArray &text, const QByteArray &boundary)
{
    if (boundary.isEmpty())
        return text;
    const QByteArray delimiter = "--" + boundary;
    QByteArray out;
    int at = text.indexOf(delimiter);
    if (at < 0)
        return text;
    out += text.left(at); // the preamble, which nothing reads
    while (at >= 0) {
        const int start = at + delimiter.size();
        out += delimiter;
        if (text.mid(start, 2) == "--") {
            out += text.mid(start);
            break;
        }
        const int next = text.indexOf(delimiter, start);
        out += maskedPart(text.mid(start, next < 0 ? -1 : next - start));
        at = next;
    }
    return out;
}

QByteArray maskBodyText(const QByteArray &body, const QByteArray &contentType)
{
    if (body.isEmpty())
        return body;
    QByteArray boundary;
    switch (kindOf(body, contentType, &boundary)) {
    case BodyKind::Json:
        return maskJsonText(body);
    case BodyKind::Xml:
        return maskXmlText(body);
    case BodyKind::Form:
        // Some clients send JSON under a form's content type.
        return readsAsJson(body) ? maskJsonText(body) : maskFormText(body);
    case BodyKind::Multipart:
        return maskMultipartText(body, boundary);
    case BodyKind::Other:
        break;
    }
    return body;
}

QString maskedJsonExcerpt(const QByteArray &text, int position)
{
    const int radius = 40;
    position = qBound(0, position, text.size());
    // Masked whole, so that a secret whose name lies before the window (or, for
    // a value that a record's "name" flags, after it) is masked inside it too.
    const QByteArray masked = maskJsonText(text);
    const int centre = qMin(maskJsonText(text.left(position)).size(), masked.size());
    const int start = qMax(0, centre - radius);
    QString excerpt = QString::fromUtf8(masked.mid(start, centre + radius - start));
    if (start > 0)
        excerpt.prepend(QStringLiteral("..."));
    if (position + radius < text.size())
        excerpt.append(QStringLiteral("..."));
    return excerpt;
}

QString maskedExcerpt(const QString &text, const QString &name)
{
    if (!name.isEmpty() && isSecretName(name))
        return QLatin1String(secretMask);
    const int shown = 60;
    // Masked before it is cut, with room for a URL or a JSON member that the
    // cut would otherwise split before its secret could be recognised.
    const int masked = shown + 200;
    QString excerpt = maskedText(text.left(masked));
    if (excerpt.size() <= shown && text.size() <= masked)
        return excerpt;
    excerpt.truncate(shown);
    return excerpt + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString maskKnownSecret(const QString &text, const QString &secret)
{
    QString masked = text;
    if (!secret.isEmpty())
        masked.replace(secret, QLatin1String(secretMask));
    return maskUrlUserInfo(masked);
}

} // namespace Util
