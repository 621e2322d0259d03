#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QString>

//! Builders and readers over Qt's DOM for the import and export code. Every
//! builder creates its node with the document and appends it as the parent's
//! last child; a null parent takes no child and the new node is still returned.
namespace Util::Dom {

void appendText(QDomDocument &document, QDomNode &parent, const QString &text);
QDomElement appendElement(QDomDocument &document, QDomNode &parent, const QString &tagName);
QDomElement appendAttributeElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                   const QString &attributeName, const QString &attributeValue);
QDomElement appendTextElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                              const QString &text);
QDomElement appendNumberElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                qint32 number);
//! Written in UTC as yyyy-MM-ddThh:mm:ssZ; an invalid date-time gives an empty element.
QDomElement appendDateTimeElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                  const QDateTime &dateTime);

//! The UTF-8 declaration and a line break, then the document indented by 4.
QByteArray toXmlBytes(const QDomDocument &document);
//! The declaration naming the encoding (the body is UTF-8 whatever the name),
//! followed directly by the indented document; a DOCTYPE is replaced by the
//! declaration.
QByteArray toXmlBytesWithEncoding(const QDomDocument &document, const QString &encoding);

//! The first direct child element with exactly this tag name, or a null element.
QDomElement childElement(const QDomNode &node, const QString &tagName);
//! The character data that first begins the first descendant with this tag
//! name; a null text when there is no such descendant or it starts with an element.
QString elementText(const QDomElement &element, const QString &tagName);

//! Parses the bytes (no namespace processing); a failure is logged with its
//! line and column and returns false. A parse on a thread asked to stop
//! (Util::stopRequested) ends at once and returns false with an empty document.
bool readXMLFile(QDomDocument &document, const QByteArray &bytes);

} // namespace Util::Dom
