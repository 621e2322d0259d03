#include "devices/devicexml.h"

#include "util/dom.h"

#include <QDebug>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>

namespace DeviceXML {

namespace {

//! The first element of the tag in document order, or a null element.
QDomElement firstByTag(const QDomDocument &document, const QString &tag)
{
    const QDomNodeList nodes = document.elementsByTagName(tag);
    return nodes.isEmpty() ? QDomElement() : nodes.at(0).toElement();
}

} // namespace

QDomDocument readClipData(const QString &path)
{
    qDebug().noquote() << "\nreadClipData:" << path << "\n";
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        qWarning() << "DeviceXML: didn't find clips xml file:" << path;
        return QDomDocument();
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning() << "DeviceXML: couldn't open clips xml file:" << path;
        return QDomDocument();
    }
    if (file.size() > MaxFileSize) {
        qWarning() << "DeviceXML: clips xml file too large:" << path << file.size();
        return QDomDocument();
    }
    // read() sizes its buffer to the bound it is given before reading: bound it
    // by the file, or every clip XML read allocates the whole limit.
    return parse(file.read(file.size()), path);
}

QDomDocument parse(const QByteArray &bytes, const QString &origin)
{
    QDomDocument document(QStringLiteral("clip"));
    Util::Dom::ParseError error;
    if (Util::Dom::parse(document, bytes, false, &error))
        return document;
    if (error.refused) {
        qWarning() << "DeviceXML: refused" << origin << "at line" << error.line << "column" << error.column << ":"
                   << error.message;
        return QDomDocument();
    }
    qWarning() << "DeviceXML: XML error in" << origin << "at line" << error.line << "column" << error.column << ":"
               << error.message;
    return document;
}

QString text(const QDomNode &node)
{
    const QDomNode first = node.firstChild();
    if (first.isNull() || !first.isCharacterData())
        return QString();
    return first.toCharacterData().data();
}

OptionalString optionalText(const QDomNode &node)
{
    if (node.isNull())
        return std::nullopt;
    if (!node.hasChildNodes())
        return QString();
    const QDomNode first = node.firstChild();
    if (!first.isCharacterData())
        return std::nullopt;
    return first.toCharacterData().data();
}

QString elementText(const QDomDocument &document, const QString &tag)
{
    const QDomElement element = firstByTag(document, tag);
    if (element.isNull()) {
        qWarning() << "DeviceXML: no" << tag << "nodes in xml file";
        return QString();
    }
    return text(element);
}

QString elementAttribute(const QDomDocument &document, const QString &tag, const QString &attribute, bool quiet)
{
    const QDomElement element = firstByTag(document, tag);
    if (element.isNull()) {
        qWarning() << "DeviceXML: no" << tag << "nodes";
        return QString();
    }
    if (!element.hasAttributes())
        return QString();
    if (element.hasAttribute(attribute))
        return element.attribute(attribute);
    if (!quiet)
        qWarning() << "DeviceXML: no" << attribute << "attribute on" << tag << "element";
    return QString();
}

int elementCount(const QDomDocument &document, const QString &tag)
{
    return document.elementsByTagName(tag).count();
}

QDomElement rootElement(const QDomDocument &document, const QString &tag)
{
    const QDomElement root = document.documentElement();
    return root.tagName() == tag ? root : QDomElement();
}

QDomElement childElement(const QDomElement &element, const QString &tag)
{
    if (element.isNull())
        return QDomElement();
    return element.firstChildElement(tag);
}

QDomElement singleElement(const QDomElement &element, const QString &tag)
{
    if (element.isNull())
        return QDomElement();
    const QDomNodeList nodes = element.elementsByTagName(tag);
    return nodes.count() == 1 ? nodes.at(0).toElement() : QDomElement();
}

OptionalElements childElements(const QDomElement &element, const QString &tag)
{
    if (element.isNull())
        return std::nullopt;
    QList<QDomElement> result;
    for (QDomElement child = element.firstChildElement(tag); !child.isNull(); child = child.nextSiblingElement(tag))
        result.append(child);
    return result;
}

int count(const OptionalElements &elements)
{
    return elements ? elements->size() : 0;
}

OptionalString attribute(const QDomElement &element, const QString &name)
{
    if (element.isNull())
        return std::nullopt;
    return element.attribute(name);
}

OptionalStringList attributes(const OptionalElements &elements, const QString &name)
{
    if (!elements)
        return std::nullopt;
    QStringList result;
    for (const QDomElement &element : *elements)
        result.append(element.attribute(name));
    return result;
}

OptionalElements withoutAttribute(const OptionalElements &elements, const QString &name)
{
    if (!elements)
        return std::nullopt;
    QList<QDomElement> result;
    for (const QDomElement &element : *elements) {
        if (!element.hasAttribute(name))
            result.append(element);
    }
    return result;
}

OptionalElements elements(const OptionalElements &elements)
{
    return elements;
}

QDateTime captureDateTime(const QString &text)
{
    qDebug() << "captured:" << text;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    switch (parsed.timeSpec()) {
    case Qt::LocalTime:
        qDebug() << "local time";
        break;
    case Qt::UTC:
        qDebug() << "utc time";
        break;
    case Qt::OffsetFromUTC:
        qDebug() << "offset time";
        break;
    default:
        break;
    }
    const QDateTime utc = parsed.toUTC();
    qDebug() << "captured (UTC):" << utc.toString();
    return utc;
}

Media::FrameRate frameRate(const QString &text, bool dropFrame)
{
    struct Word
    {
        const char *text;
        int code;
        bool mayDrop;
    };
    static const Word words[] = {
        {"23.98p", 2, false}, {"23.98", 2, false},   {"25p", 8, false},     {"50i", 8, false},
        {"29.97p", 16, true}, {"59.94i", 16, true},  {"50p", 64, false},    {"59.94p", 128, true},
        {"60p", 256, false},
    };
    for (const Word &word : words) {
        if (text == QLatin1String(word.text))
            return Media::FrameRate(word.code | (word.mayDrop && dropFrame ? 0x8000 : 0));
    }
    qWarning() << "DeviceXML: unsupported frameRate string:" << text;
    return Media::FrameRate();
}

Query parseQuery(const QString &text)
{
    Query query;
    QString elementPart = text.trimmed();
    QStringList qualifiers;
    if (elementPart.contains(QLatin1Char(' '))) {
        qualifiers = elementPart.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        elementPart = qualifiers.takeFirst();
    }
    if (elementPart.contains(QLatin1Char(':'))) {
        const QStringList pieces = elementPart.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        query.element = pieces.value(0);
        if (pieces.size() > 1)
            query.valueAttribute = pieces.at(1);
    } else {
        query.element = elementPart;
    }
    for (QString qualifier : qualifiers) {
        qualifier.remove(QLatin1Char('"')).remove(QLatin1Char('\'')).remove(QLatin1Char('?'));
        const QStringList pieces = qualifier.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (pieces.size() == 2) {
            query.matchAttribute = pieces.at(0);
            query.matchValue = pieces.at(1);
        } else if (pieces.size() == 1) {
            query.valueAttribute = pieces.at(0);
        }
    }
    return query;
}

QString value(const QDomDocument &document, const Query &query)
{
    if (document.isNull() || query.element.isEmpty())
        return QString();
    const QDomNodeList nodes = document.elementsByTagName(query.element);
    if (nodes.isEmpty()) {
        qWarning() << "DeviceXML: no" << query.element << "nodes";
        return QString();
    }
    QDomElement chosen;
    if (!query.matchAttribute.isEmpty()) {
        for (int i = 0; i < nodes.count(); ++i) {
            const QDomElement element = nodes.at(i).toElement();
            if (element.hasAttributes() && element.hasAttribute(query.matchAttribute)
                && element.attribute(query.matchAttribute) == query.matchValue) {
                chosen = element;
                break;
            }
        }
        if (chosen.isNull()) {
            qWarning() << "DeviceXML: no" << query.element << "nodes with attribute" << query.matchAttribute << "="
                       << query.matchValue;
            return QString();
        }
    } else {
        chosen = nodes.at(0).toElement();
    }
    if (query.valueAttribute.isEmpty())
        return text(chosen);
    if (chosen.hasAttribute(query.valueAttribute))
        return chosen.attribute(query.valueAttribute);
    qWarning() << "DeviceXML: no" << query.element << "nodes with attribute" << query.valueAttribute;
    return QString();
}

QString value(const QDomDocument &document, const QString &query)
{
    return value(document, parseQuery(query));
}

QVariant variantValue(const QDomDocument &document, const Query &query, int type)
{
    const QString string = value(document, query);
    if (string.isEmpty())
        return QVariant();
    if (type == QMetaType::QDateTime)
        return captureDateTime(string);
    QVariant variant(string);
    if (!QVariant(QVariant::String).canConvert(type)) {
        qWarning() << "can't convert" << string << "to" << QMetaType::typeName(type);
        return QVariant();
    }
    variant.convert(type);
    return variant;
}

QVariant variantValue(const QDomDocument &document, const QString &query, int type)
{
    return variantValue(document, parseQuery(query), type);
}

} // namespace DeviceXML
