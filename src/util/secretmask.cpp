#include "util/secretmask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

const QByteArray maskedJsonValue = QByteArray("\"") + secretMask + '"';

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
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

// The text of a string literal, escapes resolved where the literal is whole.
QString literalText(const QByteArray &literal)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + literal + ']', &error);
    if (error.error == QJsonParseError::NoError && document.isArray())
        return document.array().first().toString();
    return QString::fromUtf8(literal.mid(1));
}

QVariant maskedValue()
{
    return QString::fromLatin1(secretMask);
}

} // namespace

bool isSecretName(const QString &name)
{
    return secretNamePattern().match(name).hasMatch();
}

QVariant maskSecrets(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = isSecretName(it.key()) ? maskedValue() : maskSecrets(it.value());
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = maskSecrets(element);
        return list;
    }
    default:
        return value;
    }
}

QByteArray maskJsonText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        if (text.at(i) != '"') {
            out += text.at(i++);
            continue;
        }
        const int end = skipString(text, i);
        const QByteArray literal = text.mid(i, end - i);
        out += literal;
        i = end;
        // A string followed by a colon is a member name, whatever came before.
        int colon = end;
        while (colon < text.size() && isJsonBlank(text.at(colon)))
            ++colon;
        if (colon >= text.size() || text.at(colon) != ':' || !isSecretName(literalText(literal)))
            continue;
        int value = colon + 1;
        while (value < text.size() && isJsonBlank(text.at(value)))
            ++value;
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
    }
    return fields.join('&');
}

QByteArray maskXmlText(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    const QString mask = QString::fromLatin1(secretMask);
    int secretDepth = 0; // elements open inside a secret element, itself included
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
        case QXmlStreamReader::StartElement:
            if (secretDepth > 0) {
                ++secretDepth;
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                const QString name = attribute.qualifiedName().toString();
                writer.writeAttribute(name, isSecretName(name) ? mask : attribute.value().toString());
            }
            if (isSecretName(reader.qualifiedName().toString())) {
                writer.writeCharacters(mask);
                secretDepth = 1;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (secretDepth > 1) {
                --secretDepth;
                break;
            }
            secretDepth = 0;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (secretDepth > 0)
                break;
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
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

QString maskedJsonExcerpt(const QByteArray &text, int position)
{
    const int radius = 40;
    position = qBound(0, position, text.size());
    // Masked from the start, so that a secret whose name lies before the window
    // is masked inside it too.
    const QByteArray masked = maskJsonText(text.left(position + radius));
    const int centre = qMin(maskJsonText(text.left(position)).size(), masked.size());
    const int start = qMax(0, centre - radius);
    QString excerpt = QString::fromUtf8(masked.mid(start, centre + radius - start));
    if (start > 0)
        excerpt.prepend(QStringLiteral("..."));
    if (position + radius < text.size())
        excerpt.append(QStringLiteral("..."));
    return excerpt;
}

} // namespace Util
