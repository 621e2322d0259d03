/*
 * Builds, writes and parses QDomDocument trees, with bounds on nesting, entity declarations and
 * attributes per element. Parsing goes through GuardedReader, whose two guards sit between the SAX
 * reader and the DOM's handlers and end the parse at the first excess; readXMLFile adds a device
 * that can be stopped. The attribute bound is kept apart from parse, in AttributeScan, which
 * attributesWithinBound and nestsWithinBound run over the raw bytes without building a tree.
 * Writing passes the serialised text through carriedText, so that characters XML cannot carry are
 * gone before it is encoded.
 */
#include "util/dom.h"

#include "util/stoppabledevice.h"

#include <limits>
#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDomCharacterData>
#include <QDomNodeList>
#include <QXmlInputSource>
#include <QXmlSimpleReader>
#include <QXmlStreamReader>

// The bound sits in the SAX reader QDomDocument itself parses with (the one of
// its QByteArray and QIODevice overloads), so that it sees exactly the
// elements the tree gets, those of entities included. A check with another
// parser first would not: QXmlStreamReader stops at an undeclared entity or an
// unknown encoding that this one reads on past.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace Util::Dom {

namespace {

QString tooDeepMessage()
{
    return QCoreApplication::translate("Util::Dom", "elements nested deeper than %1 levels").arg(MaxNesting);
}

//! Passes every event on to the DOM's own handler and ends the parse at the
//! first element too deep.
class NestingGuard : public QXmlContentHandler
{
public:
    // Must be set before the parse starts, as the callbacks use it unchecked;
    // GuardedReader::setContentHandler sees to that.
    QXmlContentHandler *inner = nullptr;
    // Tells a refusal from an ordinary syntax error, since both end the parse with false.
    bool refused = false;

    void setDocumentLocator(QXmlLocator *locator) override { inner->setDocumentLocator(locator); }
    bool startDocument() override { return inner->startDocument(); }
    bool endDocument() override { return inner->endDocument(); }
    bool startPrefixMapping(const QString &prefix, const QString &uri) override
    {
        return inner->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString &prefix) override { return inner->endPrefixMapping(prefix); }
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        // Counted before the event is passed on, so the DOM never gets the element that is too
        // deep. The root is level 1, and an element at exactly MaxNesting is still taken.
        // Returning false makes the reader stop and ask errorString for the reason.
        if (++m_depth > MaxNesting) {
            refused = true;
            return false;
        }
        return inner->startElement(namespaceURI, localName, qName, attributes);
    }
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override
    {
        // The reader reports an end for an empty element such as "<a/>" too, so the depth stays
        // balanced.
        --m_depth;
        return inner->endElement(namespaceURI, localName, qName);
    }
    bool characters(const QString &text) override { return inner->characters(text); }
    bool ignorableWhitespace(const QString &text) override { return inner->ignorableWhitespace(text); }
    bool processingInstruction(const QString &target, const QString &data) override
    {
        return inner->processingInstruction(target, data);
    }
    bool skippedEntity(const QString &name) override { return inner->skippedEntity(name); }
    QString errorString() const override { return refused ? tooDeepMessage() : inner->errorString(); }

private:
    int m_depth = 0;
};

// Ends the parse once the internal and external entity declarations together exceed
// MaxEntityDeclarations. Attribute declarations are passed on uncounted.
class DeclarationGuard : public QXmlDeclHandler
{
public:
    QXmlDeclHandler *inner = nullptr;
    bool refused = false;

    bool attributeDecl(const QString &element, const QString &attribute, const QString &type,
                       const QString &valueDefault, const QString &value) override
    {
        return inner->attributeDecl(element, attribute, type, valueDefault, value);
    }
    bool internalEntityDecl(const QString &name, const QString &value) override
    {
        if (!count())
            return false;
        return inner->internalEntityDecl(name, value);
    }
    bool externalEntityDecl(const QString &name, const QString &publicId, const QString &systemId) override
    {
        if (!count())
            return false;
        return inner->externalEntityDecl(name, publicId, systemId);
    }
    QString errorString() const override
    {
        return refused ? QCoreApplication::translate("Util::Dom", "more than %1 entity declarations")
                             .arg(MaxEntityDeclarations)
                       : inner->errorString();
    }

private:
    bool count()
    {
        // The declaration numbered MaxEntityDeclarations is still accepted; the next one is
        // refused and is not passed on.
        refused = ++m_declarations > MaxEntityDeclarations;
        return !refused;
    }

    int m_declarations = 0;
};

//! The reader QDomDocument::setContent makes for itself, with the guards put
//! between it and the handlers the document gives it.
class GuardedReader : public QXmlSimpleReader
{
public:
    explicit GuardedReader(bool namespaceProcessing)
    {
        // Exactly one of these two features is on. Without namespace processing, names keep their
        // prefix as written and "xmlns" attributes are reported like other attributes.
        setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), namespaceProcessing);
        setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), !namespaceProcessing);
        // Text made of white space alone, such as the indentation between tags, gives no text
        // nodes.
        setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), false);
    }

    bool refused() const { return m_nesting.refused || m_declarations.refused; }

    // QDomDocument::setContent installs its handlers through these virtual setters, which is how
    // the guards get in between. A null handler is passed on as null, so a guard is never called
    // without an inner handler.
    void setContentHandler(QXmlContentHandler *handler) override
    {
        m_nesting.inner = handler;
        QXmlSimpleReader::setContentHandler(handler ? &m_nesting : nullptr);
    }
    void setDeclHandler(QXmlDeclHandler *handler) override
    {
        m_declarations.inner = handler;
        QXmlSimpleReader::setDeclHandler(handler ? &m_declarations : nullptr);
    }

private:
    NestingGuard m_nesting;
    DeclarationGuard m_declarations;
};

//! Counts the attributes of each start tag in bytes fed a block at a time.
class AttributeScan
{
public:
    //! False once a start tag has carried more than MaxAttributes.
    bool feed(const char *data, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i) {
            if (!step(data[i]))
                return false;
        }
        return true;
    }

private:
    // What the scan is inside of. The state outlives a call of feed, so a block may end in the
    // middle of a tag or of a "-->". Quoted values, comments, CDATA and instructions have states
    // of their own because an "=", a quote or a ">" in them means nothing to the count.
    enum State {
        Text,
        Open,
        Bang,
        StartTag,
        Value,
        EndTag,
        Comment,
        CData,
        Instruction,
        Declaration,
        DeclarationValue,
        SubsetOpen
    };

    // Takes one byte and returns false only when a start tag exceeds the bound. Where a byte shows
    // that the guessed state was wrong, the state is changed and the same byte is stepped again.
    bool step(char c)
    {
        switch (m_state) {
        case Text:
            if (c == '<')
                m_state = Open;
            break;
        case Open:
            m_pending.clear();
            // The byte after "<" settles the kind of markup. In a start tag it is already part of
            // the tag, so it is stepped again there.
            m_state = c == '!' ? Bang : c == '?' ? Instruction : c == '/' ? EndTag : StartTag;
            m_attributes = 0;
            m_run = 0;
            if (m_state == StartTag)
                return step(c);
            break;
        case Bang:
            // Collects bytes while they can still become "--" or "[CDATA[". With "<!DOCTYPE" the
            // "D" fits neither, so the state becomes Declaration at once.
            m_pending += c;
            if (m_pending == "--") {
                enterComment(Text);
            } else if (m_pending == "[CDATA[") {
                m_state = CData;
            } else if (!QByteArrayLiteral("--").startsWith(m_pending) &&
                       !QByteArrayLiteral("[CDATA[").startsWith(m_pending)) {
                m_state = Declaration;
                m_brackets = 0;
                return step(c);
            }
            break;
        case StartTag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = Value;
            } else if (c == '=') {
                // One "=" outside quotes stands for one attribute: a tag with b="1=2" and c="3"
                // counts 2, because the "=" between the quotes is read in Value.
                return ++m_attributes <= MaxAttributes;
            } else if (c == '>') {
                m_state = Text;
            }
            break;
        case Value:
            if (c == m_quote)
                m_state = StartTag;
            break;
        case EndTag:
            if (c == '>')
                m_state = Text;
            break;
        case Comment:
            // Tested before m_run is updated, since the ">" itself sets the run back to 0. The run
            // stays at 2 for further dashes, so "--->" ends the comment too.
            if (c == '>' && m_run >= 2)
                m_state = m_afterComment;
            m_run = c == '-' ? qMin(m_run + 1, 2) : 0; // only whether two came last
            break;
        case CData:
            // Works like the comment's end, with "]" for "-": "]]]>" ends the section as well.
            if (c == '>' && m_run >= 2)
                m_state = Text;
            m_run = c == ']' ? qMin(m_run + 1, 2) : 0;
            break;
        case Instruction:
            // Open brackets mean that the instruction stood inside a document type's subset, so
            // the scan goes back there and not to the text.
            if (c == '>' && m_run > 0)
                m_state = m_brackets > 0 ? Declaration : Text;
            m_run = c == '?' ? 1 : 0;
            break;
        // In "<!DOCTYPE a [<!ELEMENT b ANY>]>" the "[" raises m_brackets to 1, so the ">" after
        // ANY is passed over; the "]" brings it back to 0 and only the last ">" leads to Text.
        case Declaration:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = DeclarationValue;
            } else if (c == '[') {
                // Counted within the int's range whatever a file of brackets holds.
                m_brackets = qMin(m_brackets + 1, std::numeric_limits<int>::max() - 1);
            } else if (c == ']') {
                m_brackets = qMax(m_brackets - 1, 0);
            } else if (c == '<' && m_brackets > 0) {
                m_pending.clear();
                m_state = SubsetOpen;
            } else if (c == '>' && m_brackets <= 0) {
                m_state = Text;
            }
            break;
        // Brackets and ">" inside a quoted entity value must not count as the declaration's own.
        case DeclarationValue:
            if (c == m_quote)
                m_state = Declaration;
            break;
        case SubsetOpen:
            // A comment or an instruction inside the document type's subset
            // may hold a lone quote.
            m_pending += c;
            if (m_pending == "?") {
                m_run = 0;
                m_state = Instruction;
            } else if (m_pending == "!--") {
                enterComment(Declaration);
            } else if (!QByteArrayLiteral("!--").startsWith(m_pending)) {
                // Another declaration, such as "<!ENTITY", is scanned as part of the enclosing
                // one; its quotes are handled there.
                m_state = Declaration;
                return step(c);
            }
            break;
        }
        return true;
    }

    // Clears the run so that the dashes of "<!--" do not count towards the end: "<!-->" leaves the
    // comment open.
    void enterComment(State after)
    {
        m_state = Comment;
        m_afterComment = after;
        m_run = 0;
    }

    State m_state = Text;
    // Where a comment leads back to: Text, or Declaration for one inside a subset.
    State m_afterComment = Text;
    // The bytes seen since "<!" or, inside a subset, since "<", until they settle the kind of
    // markup.
    QByteArray m_pending;
    char m_quote = 0;
    int m_attributes = 0;
    // How many closing characters came last: "-" or "]" up to 2, "?" up to 1.
    int m_run = 0;
    // The depth of open "[" in a declaration; above 0 the scan is inside a subset.
    int m_brackets = 0;
};

QString tooManyAttributesMessage()
{
    return QCoreApplication::translate("Util::Dom", "an element with more than %1 attributes")
        .arg(MaxAttributes);
}

} // namespace

void appendText(QDomDocument &document, QDomNode &parent, const QString &text)
{
    parent.appendChild(document.createTextNode(text));
}

// The returned element is a handle to the node now in the tree, so the caller can go on filling
// it.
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

// The time is converted to UTC because the format writes a literal "Z": 14:30 at +02:00 becomes
// 12:30:00Z. Fractions of a second are dropped, and an invalid date gives an element with empty
// text.
QDomElement appendDateTimeElement(QDomDocument &document, QDomNode &parent, const QString &tagName,
                                  const QDateTime &dateTime)
{
    QString text;
    if (dateTime.isValid())
        text = dateTime.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    return appendTextElement(document, parent, tagName, text);
}

namespace {

// The character range of XML 1.0: tab, line feed and carriage return are the only control
// characters below 0x20, and surrogates, 0xFFFE and 0xFFFF are left out.
bool carried(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Where "&#" at `at` begins a character reference, its end (the ";") and the
// character it names (past 0x10FFFF: 0x110000); else -1.
int referenceEnd(const QString &text, int at, uint *named)
{
    // Skips the "&#". Only a small "x" starts a hexadecimal reference, as in XML; "&#X41;" gives
    // -1.
    int i = at + 2;
    const bool hex = i < text.size() && text.at(i) == QLatin1Char('x');
    if (hex)
        ++i;
    uint value = 0;
    const int first = i;
    for (; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        int digit = u >= '0' && u <= '9' ? u - '0' : -1;
        if (hex && digit < 0)
            digit = u >= 'a' && u <= 'f' ? u - 'a' + 10 : u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
        if (digit < 0)
            break;
        // Held at 0x110000, so a reference with any number of digits cannot wrap round to a
        // permitted character.
        value = qMin<uint>(value * (hex ? 16 : 10) + uint(digit), 0x110000);
    }
    // No digits ("&#;"), the end of the text or a missing ";" mean that this is no reference;
    // named is then left untouched.
    if (i == first || i >= text.size() || text.at(i) != QLatin1Char(';'))
        return -1;
    *named = value;
    return i;
}

} // namespace

// Works on serialised XML, not on plain text: there a typed "&#1;" already reads "&amp;#1;" and is
// kept, while a real reference to a character outside XML is removed.
QString carriedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // A surrogate pair names a character from 0x10000 to 0x10FFFF, all of which are carried,
        // so both halves are copied together.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(++i));
            continue;
        }
        // The DOM writes a character its encoder cannot take (a lone
        // surrogate) as a reference, which a reader refuses just the same.
        uint named = 0;
        const int end = c == QLatin1Char('&') && text.midRef(i + 1, 1) == QLatin1String("#")
            ? referenceEnd(text, i, &named)
            : -1;
        // The reference is copied or dropped as a whole: "a&#1;b" becomes "ab", while "&#10;"
        // stays. Moving i to the ";" lets the loop go on behind it.
        if (end >= 0) {
            if (carried(named))
                out.append(text.midRef(i, end - i + 1));
            i = end;
            continue;
        }
        // Vertical tab and form feed break lines in pasted word-processor text.
        if (c == QChar(0x0B) || c == QChar(0x0C))
            out.append(QLatin1Char('\n'));
        else if (!c.isSurrogate() && carried(c.unicode()))
            out.append(c);
    }
    return out;
}

// Filtering the whole serialised text covers names, attributes and text content in one place.
QByteArray documentBytes(const QDomDocument &document)
{
    return carriedText(document.toString(4)).toUtf8();
}

QByteArray toXmlBytes(const QDomDocument &document)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + documentBytes(document);
}

QByteArray toXmlBytesWithEncoding(const QDomDocument &document, const QString &encoding)
{
    const QByteArray declaration =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding).toLatin1();
    QByteArray body = documentBytes(document);
    // Drops the document type up to its first ">", so that the output holds only the declaration
    // and what follows the type.
    if (body.startsWith("<!DOCTYPE")) {
        const int end = body.indexOf('>');
        body.remove(0, end + 1);
    }
    return declaration + body;
}

// Looks at direct children only and returns a null element when none matches.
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
    // Unlike childElement this searches all descendants, in document order, so the first match may
    // lie several levels down.
    const QDomNodeList found = element.elementsByTagName(tagName);
    if (found.isEmpty())
        return QString();
    // Only the first child node is read: content "ab<i/>cd" gives "ab". A missing element and an
    // empty one both give a null text.
    const QDomNode first = found.at(0).firstChild();
    // Qt does not count CDATA as character data, although it is a text node.
    if (first.isText())
        return first.toText().data();
    if (first.isCharacterData())
        return first.toCharacterData().data();
    return QString();
}

bool parse(QDomDocument &document, QIODevice *device, bool namespaceProcessing, ParseError *error)
{
    ParseError ignored;
    ParseError &e = error ? *error : ignored;
    // Clears what an earlier parse may have left in the caller's structure.
    e = ParseError();
    if (!device) {
        document.clear();
        return false;
    }
    QXmlInputSource source(device);
    GuardedReader reader(namespaceProcessing);
    if (document.setContent(&source, &reader, &e.message, &e.line, &e.column))
        return true;
    // After a refusal the document is emptied, so that no half-built tree is taken for the whole.
    // The message already holds the guard's text, and e.refused lets the caller tell this from
    // malformed XML.
    if (reader.refused()) {
        e.refused = true;
        document.clear();
    }
    return false;
}

bool parse(QDomDocument &document, const QByteArray &bytes, bool namespaceProcessing, ParseError *error)
{
    // Bytes are handed over as a device, undecoded, so that the reader itself applies the encoding
    // the document declares.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return parse(document, &buffer, namespaceProcessing, error);
}

// Counts attributes only; true does not mean that the bytes are well-formed XML. The message is
// written only on failure.
bool attributesWithinBound(const QByteArray &bytes, QString *message)
{
    AttributeScan scan;
    if (scan.feed(bytes.constData(), bytes.size()))
        return true;
    if (message)
        *message = tooManyAttributesMessage();
    return false;
}

// Needs a device that can seek, and moves it back to the start when the scan is over. True means
// that no bound was exceeded before the reading ended, not that the document is well formed.
bool nestsWithinBound(QIODevice *device, QString *message)
{
    if (!device || !device->seek(0)) {
        if (message)
            *message = QStringLiteral("the document cannot be read from its start");
        return false;
    }
    // One pass over the device: each block is looked at for its attributes
    // before the stream reader reads it.
    AttributeScan scan;
    QXmlStreamReader reader;
    QByteArray block(1 << 16, Qt::Uninitialized);
    int depth = 0;
    bool nests = true;
    bool attributes = true;
    while (nests) {
        // The reader has no device of its own: it reports a premature end whenever its data runs
        // out, the first time before any block is added, and goes on after addData.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Any other error is malformed XML, which this check does not judge; both flags stay
            // true.
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                break;
            const qint64 n = device->read(block.data(), block.size());
            if (n <= 0)
                break;
            // The scan comes first, so a block with an oversized start tag never reaches the
            // reader.
            attributes = scan.feed(block.constData(), n);
            if (!attributes)
                break;
            // Only the n bytes just read are passed on; the rest of the block is uninitialised or
            // left from an earlier read.
            reader.addData(block.left(int(n)));
        } else if (token == QXmlStreamReader::StartElement) {
            nests = ++depth <= MaxNesting;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    // Either excess ends the loop, so at most one flag is false. Only the nesting message has a
    // position, because the attribute scan keeps none.
    if (message && !attributes)
        *message = tooManyAttributesMessage();
    else if (message && !nests)
        *message = QStringLiteral("%1 (line %2, column %3)")
                       .arg(tooDeepMessage())
                       .arg(reader.lineNumber())
                       .arg(reader.columnNumber());
    device->seek(0);
    return nests && attributes;
}

bool readXMLFile(QDomDocument &document, const QByteArray &bytes)
{
    // The parser takes the bytes a block at a time from a device whose reads end
    // once the parsing thread is asked to stop: a sidecar of many megabytes
    // has no other point at which its parse could give up.
    Util::StoppableDevice<QBuffer> device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    ParseError error;
    if (parse(document, &device, false, &error))
        return true;
    // Asked only after a failure, so a parse that was completed counts even if the stop came
    // meanwhile. A read cut short looks like a syntax error to the parser, hence the debug line in
    // place of a warning.
    if (Util::stopRequested()) {
        document.clear();
        qDebug() << "readXMLFile: the parse was stopped at line" << error.line;
        return false;
    }
    qWarning() << "readXMLFile:" << (error.refused ? "refused:" : "") << error.message << "(" << error.line << ","
               << error.column << ")";
    return false;
}

} // namespace Util::Dom

QT_WARNING_POP
