#include "util/dom.h"

#include "util/stoppabledevice.h"

#include <QBuffer>
#include <QDebug>
#include <QDomCharacterData>
#include <QDomNodeList>

namespace Util::Dom {

void appendText(QDomDocument &document, QDomNode &parent, const QString &text)
{
    parent.appendChild(document.createTextNode(text));
}

QDomElement appendElement(QDomDocument &document, QDomNode &parent, const QString &tagName)
{
    QDomElement element = document.createElement(tagName);
    parent.appendChild(element);
    return element;
}

QDomElement appendAttributeElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                   const QString &attributeName, const QString &attributeValue)
{
    QDomElement element = document.createElement(tagName);
    element.setAttribute(attributeName, attributeValue);
    parent.appendChild(element);
    return element;
}

QDomElement appendTextElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                              const QString &text)
{
    QDomElement element = document.createElement(tagName);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
    return element;
}

QDomElement appendNumberElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                qint32 number)
{
    return appendTextElement(document, parent, tagName, QString::number(number));
}

QDomElement appendDateTimeElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                  const QDateTime &dateTime)
{
    QString text;
    if (dateTime.isValid())
        text = dateTime.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    return appendTextElement(document, parent, tagName, text);
}

QByteArray toXmlBytes(const QDomDocument &document)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + document.toByteArray(4);
}

QByteArray toXmlBytesWithEncoding(const QDomDocument &document, const QString &encoding)
{
    const QByteArray declaration =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding).toLatin1();
    QByteArray body = document.toByteArray(4);
    if (body.startsWith("<!DOCTYPE")) {
        const int end = body.indexOf('>');
        body.remove(0, end + 1);
    }
    return declaration + body;
}

QDomElement childElement(const QDomNode &node, const QString &tagName)
{
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.nodeName() == tagName)
            return child;
    }
    return QDomElement();
}

QString elementText(const QDomElement &element, const QString &tagName)
{
    const QDomNodeList found = element.elementsByTagName(tagName);
    if (found.isEmpty())
        return QString();
    const QDomNode first = found.at(0).firstChild();
    // Qt does not count CDATA as character data, although it is a text node.
    if (first.isText())
        return first.toText().data();
    if (first.isCharacterData())
        return first.toCharacterData().data();
    return QString();
}

bool readXMLFile(QDomDocument &document, const QByteArray &bytes)
{
    // The parser takes the bytes a block at a time from a device whose reads end
    // once the parsing thread is asked to stop: a sidecar of many megabytes
    // has no other point at which its parse could give up.
    Util::StoppableDevice<QBuffer> device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QString message;
    int line = 0;
    int column = 0;
    if (document.setContent(&device, false, &message, &line, &column))
        return true;
    if (Util::stopRequested()) {
        document.clear();
        qDebug() << "readXMLFile: the parse was stopped at line" << line;
        return false;
    }
    qWarning() << "readXMLFile:" << message << "(" << line << "," << column << ")";
    return false;
}

} // namespace Util::Dom
