#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QString>

class QIODevice;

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

//! The text with every character XML 1.0 cannot carry taken out, raw or as a
//! character reference: controls other than tab, line feed and carriage
//! return, U+FFFE, U+FFFF and lone surrogates. A vertical tab or form feed
//! (a line break in pasted word-processor text) becomes a line feed.
QString carriedText(const QString &text);
//! The document indented by 4, in UTF-8, with carriedText's characters only.
QByteArray documentBytes(const QDomDocument &document);
//! The UTF-8 declaration and a line break, then documentBytes.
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

//! Elements nest no deeper than this in a document read from outside. Real
//! documents nest a few dozen levels at most; Qt's parser and every walk of a
//! DOM tree (its destructor, text(), toString()) recurse once per level, up to
//! 1.5 KB of stack each, so the bound keeps them far inside the smallest
//! thread stack a parse runs on (2 MB).
constexpr int MaxNesting = 256;
//! Entity declarations a document's DTD may make: Qt's parser checks each new
//! one against all those before it, and a few thousand chained ones take minutes.
constexpr int MaxEntityDeclarations = 1024;

//! Attributes one element may carry in a document read by QXmlStreamReader
//! (and so XmlPatterns): it checks each against all before it, so that one
//! element of 40,000 attributes took 6 s in a single step no Stop can end.
constexpr int MaxAttributes = 1024;

struct ParseError
{
    QString message;
    int line = 0;
    int column = 0;
    //! The document was refused for its nesting or its DTD, not for its syntax.
    bool refused = false;
};

//! QDomDocument::setContent for bytes from a file, a stream or a peer: the
//! same parser, stopped at the first element nested deeper than MaxNesting or
//! the declaration past MaxEntityDeclarations. Such a document is refused:
//! false, the document null and error->refused set. Any other failure leaves
//! what was parsed up to it, as setContent does. Nothing is logged.
bool parse(QDomDocument &document, QIODevice *device, bool namespaceProcessing, ParseError *error = nullptr);
bool parse(QDomDocument &document, const QByteArray &bytes, bool namespaceProcessing = false,
           ParseError *error = nullptr);

//! Whether no start tag of the bytes carries more than MaxAttributes
//! attributes, found by a look at the bytes before any parser reads them
//! (comments, CDATA sections, processing instructions, declarations and
//! quoted values hold none). False sets the message.
bool attributesWithinBound(const QByteArray &bytes, QString *message = nullptr);

//! Whether the device's XML nests within MaxNesting as QXmlStreamReader (and so
//! XmlPatterns) reads it, with no element carrying more than MaxAttributes;
//! text that is not well formed counts up to its fault. The device is read
//! from its start and left there; one that cannot seek is refused. False sets
//! the message.
bool nestsWithinBound(QIODevice *device, QString *message = nullptr);

//! Parses the bytes (no namespace processing); a failure is logged with its
//! line and column and returns false. A parse on a thread asked to stop
//! (Util::stopRequested) ends at once and returns false with an empty document.
//! A document nesting deeper than MaxNesting is refused with a warning.
bool readXMLFile(QDomDocument &document, const QByteArray &bytes);

} // namespace Util::Dom
