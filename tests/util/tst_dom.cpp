/*
 * Checks the XML helpers of Util::Dom: building nodes, writing documents, finding elements and
 * text, and parsing within bounds on nesting, entity declarations and attributes. Most tests are a
 * table in a _data() function and a body that Qt Test runs once per row. Parses of deeply nested
 * input go through TestSupport::onThreadStack(), since the parser's recursion uses stack for each
 * level, and the stop test uses a worker thread of its own. What the writers produce is compared
 * byte by byte or read back with QXmlStreamReader.
 */
#include "support/deepnesting.h"
#include "support/messagelog.h"
#include "support/xmlreadback.h"
#include "util/dom.h"
#include "util/stoprequest.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtTest>

using TestSupport::MessageLog;

class TestDom : public QObject
{
    Q_OBJECT

private slots:
    void buildersAppendInOrder();
    void numberAndDateTimeTexts_data();
    void numberAndDateTimeTexts();
    void nullParentTakesNoChild();
    void declarations_data();
    void declarations();
    void childElementFindsDirectChildrenOnly();
    void elementText_data();
    void elementText();
    void readXmlFile();
    void readXmlFileEndsWhenAskedToStop_data();
    void readXmlFileEndsWhenAskedToStop();
    void nestingBound_data();
    void nestingBound();
    void streamNestingBound_data();
    void streamNestingBound();
    void attributeBound_data();
    void attributeBound();
    void everyCharacterIsCarried_data();
    void everyCharacterIsCarried();
};

void TestDom::buildersAppendInOrder()
{
    QDomDocument document;
    // The document is both the maker of the element and its parent. A QDomNode is a handle to
    // shared data, so what is appended through root ends up in the document.
    QDomNode root = Util::Dom::appendElement(document, document, "root");
    Util::Dom::appendAttributeElement(document, root, "clip", "id", "a&\"b");
    Util::Dom::appendTextElement(document, root, "name", "<x> & y");
    Util::Dom::appendText(document, root, "tail");
    // A ">" in text may stay as it is, while "<", "&" and a quote within an attribute must be
    // escaped. The text "tail" follows </name> directly: no line break or indent is put around
    // text beside elements, as that would change the content.
    QCOMPARE(Util::Dom::toXmlBytes(document),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<root>\n"
                        "    <clip id=\"a&amp;&quot;b\"/>\n"
                        "    <name>&lt;x> &amp; y</name>tail</root>\n"));
}

void TestDom::numberAndDateTimeTexts_data()
{
    // Holds an int or a QDateTime; the body picks the builder by the type.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative") << QVariant(-7) << QStringLiteral("-7");
    QTest::newRow("large") << QVariant(2147483647) << QStringLiteral("2147483647");
    // Times are written in UTC: 10:15:30 at 3600 seconds east becomes 09:15:30Z.
    QTest::newRow("one hour east") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30),
                                                         QTimeZone(3600)))
                                   << QStringLiteral("2024-03-01T09:15:30Z");
    // The conversion carries into the date: half past midnight on 1 January, one hour east, falls
    // in the year before.
    QTest::newRow("across midnight") << QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 30),
                                                           QTimeZone(3600)))
                                     << QStringLiteral("2023-12-31T23:30:00Z");
    // The element is still appended, with no text in it.
    QTest::newRow("invalid") << QVariant(QDateTime()) << QString();
}

void TestDom::numberAndDateTimeTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QDomDocument document;
    QDomNode root = Util::Dom::appendElement(document, document, "root");
    // An invalid QDateTime keeps its type within the QVariant, so that row reaches the date
    // builder too.
    const QDomElement element = value.userType() == QMetaType::Int
                                    ? Util::Dom::appendNumberElement(document, root, "n", value.toInt())
                                    : Util::Dom::appendDateTimeElement(document, root, "n", value.toDateTime());
    QCOMPARE(element.text(), expected);
    // Nodes compare equal only when they are the same node, so this shows that the element handed
    // back is the one in the tree and not a copy.
    QCOMPARE(root.lastChild(), QDomNode(element));
}

void TestDom::nullParentTakesNoChild()
{
    QDomDocument document;
    QDomNode parent;
    // A null node takes no children, yet the caller still gets a usable element that belongs to no
    // parent.
    const QDomElement element = Util::Dom::appendTextElement(document, parent, "x", "y");
    QVERIFY(!element.isNull());
    QCOMPARE(element.text(), QStringLiteral("y"));
    QVERIFY(parent.isNull());
}

void TestDom::declarations_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("withRoot");
    // Expected from toXmlBytes().
    QTest::addColumn<QByteArray>("plain");
    // Expected from toXmlBytesWithEncoding(), which differs in line breaks and in the document
    // type.
    QTest::addColumn<QByteArray>("withEncoding");

    QTest::newRow("empty") << QString() << false << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The second writer leaves the DOCTYPE out, and its declaration is then followed by a line
    // break.
    QTest::newRow("typed") << QStringLiteral("kelm") << true
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<!DOCTYPE kelm>\n<kelm>\n    <a/>\n</kelm>\n")
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<kelm>\n    <a/>\n</kelm>\n");
    // Without a document type the second writer puts the root right behind the declaration, on the
    // same line.
    QTest::newRow("untyped") << QString() << true
                             << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<kelm>\n    <a/>\n</kelm>\n")
                             << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelm>\n    <a/>\n</kelm>\n");
}

void TestDom::declarations()
{
    QFETCH(QString, typeName);
    QFETCH(bool, withRoot);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, withEncoding);
    // A default QDomDocument is null, so the "empty" row also covers writing a document that has
    // no content at all.
    QDomDocument document = typeName.isEmpty() ? QDomDocument() : QDomDocument(typeName);
    if (withRoot) {
        QDomNode root = Util::Dom::appendElement(document, document, "kelm");
        Util::Dom::appendElement(document, root, "a");
    }
    QCOMPARE(Util::Dom::toXmlBytes(document), plain);
    QCOMPARE(Util::Dom::toXmlBytesWithEncoding(document, "UTF-8"), withEncoding);
}

void TestDom::childElementFindsDirectChildrenOnly()
{
    QDomDocument document;
    // The nested b comes first in document order and B differs only by case, so a search that went
    // deep or ignored case would give "deep" or "upper" instead of "first".
    QVERIFY(document.setContent(QByteArray("<r><a><b id='deep'/></a><B id='upper'/><b id='first'/><b/></r>")));
    const QDomElement root = document.documentElement();
    QCOMPARE(Util::Dom::childElement(root, "b").attribute("id"), QStringLiteral("first"));
    QCOMPARE(Util::Dom::childElement(root, "B").attribute("id"), QStringLiteral("upper"));
    QVERIFY(Util::Dom::childElement(root, "c").isNull());
    // The inner b has no children at all, which must give a null element as well.
    QVERIFY(Util::Dom::childElement(root.firstChildElement("a").firstChildElement("b"), "x").isNull());
}

void TestDom::elementText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << QByteArray("<r><x><name>abc</name></x></r>") << "name" << "abc";
    // Document order decides, not depth: the nested name precedes the direct child.
    QTest::newRow("first in document order")
        << QByteArray("<r><a><name>one</name></a><name>two</name></r>") << "name" << "one";
    QTest::newRow("cdata") << QByteArray("<r><name><![CDATA[a<b]]></name></r>") << "name" << "a<b";
    // The result is the value of the first child node, whatever its kind, so a comment gives its
    // own text and hides what follows.
    QTest::newRow("comment first") << QByteArray("<r><name><!--c-->rest</name></r>") << "name" << "c";
    QTest::newRow("split by comment") << QByteArray("<r><name>a<!--c-->b</name></r>") << "name" << "a";
    // An element node has no value of its own, and the text inside it is not gathered.
    QTest::newRow("element first") << QByteArray("<r><name><i>x</i></name></r>") << "name" << QString();
    QTest::newRow("empty") << QByteArray("<r><name/></r>") << "name" << QString();
    QTest::newRow("missing") << QByteArray("<r><other>x</other></r>") << "name" << QString();
}

void TestDom::elementText()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QString text = Util::Dom::elementText(document.documentElement(), tag);
    QCOMPARE(text, expected);
    // QCOMPARE takes a null and an empty string as equal. The rows without a text expect a null
    // one, so that is compared separately.
    QCOMPARE(text.isNull(), expected.isNull());
}

void TestDom::readXmlFile()
{
    MessageLog log;
    QDomDocument document;
    QVERIFY(Util::Dom::readXMLFile(document, "<a xmlns:k='urn:x'><k:b>1</k:b></a>"));
    // nodeName() keeps the prefix, so code looking for this element has to ask for "k:b".
    QCOMPARE(document.documentElement().firstChildElement().nodeName(), QStringLiteral("k:b"));
    QVERIFY(log.texts(QtWarningMsg).isEmpty());

    QVERIFY(!Util::Dom::readXMLFile(document, "<a>\n<b></a>"));
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    QVERIFY2(log.texts(QtWarningMsg).first().startsWith("readXMLFile:"), qPrintable(log.texts(QtWarningMsg).first()));
    // The mismatched end tag is on the second line of the input. The column is left open.
    QVERIFY2(log.texts(QtWarningMsg).first().contains("( 2 ,"), qPrintable(log.texts(QtWarningMsg).first()));
}

void TestDom::readXmlFileEndsWhenAskedToStop_data()
{
    // There are two ways to ask for a stop: an interruption of the thread that parses, or the flag
    // for the whole run.
    QTest::addColumn<bool>("threadStopped");
    QTest::addColumn<bool>("runEnding");
    QTest::addColumn<bool>("read");
    QTest::newRow("a worker asked to stop reads nothing") << true << false << false;
    QTest::newRow("the run ending: nothing is read") << false << true << false;
    QTest::newRow("unasked: the whole document") << false << false << true;
}

void TestDom::readXmlFileEndsWhenAskedToStop()
{
    QFETCH(bool, threadStopped);
    QFETCH(bool, runEnding);
    QFETCH(bool, read);
    // Many blocks long, so that a parse which ignored the stop would read it all.
    QByteArray xml = "<r>";
    for (int i = 0; i < 2000; ++i)
        xml += "<note n=\"" + QByteArray::number(i) + "\">a note of the take</note>";
    xml += "</r>";
    MessageLog log;
    Util::setRunEnding(runEnding);
    // The flag is shared by the whole process. The guard resets it even when a failed check leaves
    // the function early; otherwise later tests would read nothing.
    const auto restore = qScopeGuard([] { Util::setRunEnding(false); });
    // Starts as the opposite of what is expected, like the -1 below, so a worker that never got to
    // its parse cannot pass.
    bool parsed = !read;
    int notes = -1;
    QScopedPointer<QThread> worker(QThread::create([&] {
        // Asked from within the running thread, since a request made before start() would not
        // last.
        if (threadStopped)
            QThread::currentThread()->requestInterruption();
        QDomDocument document;
        parsed = Util::Dom::readXMLFile(document, xml);
        notes = document.elementsByTagName("note").size();
    }));
    worker->start();
    // Also the point after which parsed and notes may be read, as the worker writes them by
    // reference.
    QVERIFY(worker->wait(60000));
    QCOMPARE(parsed, read);
    // A stop leaves no half-read document behind: it is all 2000 notes or none.
    QCOMPARE(notes, read ? 2000 : 0);
    // A stop is no fault of the file: nothing to warn of.
    QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts(QtWarningMsg).join("\n")));
}

namespace {

//! Entities each holding the one before, in an element of its own when
//! \a elements: \a count levels below the root.
QByteArray entityChain(int count, bool elements = true)
{
    // For a count of 3, e0 is "<b/>", e1 is "<b>&e0;</b>" and e2 is "<b>&e1;</b>". The root refers
    // to e2, which opens into three levels of b below it. Without elements the chain adds no depth
    // and only the number of declarations grows.
    const QByteArray open = elements ? "<b>" : "";
    const QByteArray close = elements ? "</b>" : "";
    QByteArray xml = "<!DOCTYPE r [<!ENTITY e0 \"" + (elements ? QByteArray("<b/>") : QByteArray("x")) + "\">";
    for (int i = 1; i < count; ++i)
        xml += "<!ENTITY e" + QByteArray::number(i) + " \"" + open + "&e" + QByteArray::number(i - 1) + ";" + close
               + "\">";
    // Only the last entity is used in the content, the others through it. The count must be at
    // least 1.
    return xml + "]><r>&e" + QByteArray::number(count - 1) + ";</r>";
}

} // namespace

void TestDom::nestingBound_data()
{
    using TestSupport::nestedXml;
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("parsed");
    // Told apart from a plain syntax error: refused means that a bound was passed.
    QTest::addColumn<bool>("refused");
    // A part of the error text. An empty one is contained in every text, so those rows check
    // nothing by it.
    QTest::addColumn<QString>("message");

    // The texts below spell the bound out as 256 and must change along with the constant.
    const int bound = Util::Dom::MaxNesting;
    QTest::newRow("at the bound") << nestedXml(bound, "x") << true << false << QString();
    QTest::newRow("one past") << nestedXml(bound + 1) << false << true << "nested deeper than 256";
    QTest::newRow("50,000 levels") << nestedXml(50000) << false << true << "nested deeper than 256";
    // QXmlStreamReader stops at the undeclared entity; the DOM's parser goes on.
    QTest::newRow("past an undeclared entity") << nestedXml(50000, QByteArray(), "a").prepend("<r>&nbsp;").append("</r>")
                                               << false << true << "nested deeper than 256";
    QTest::newRow("past an unknown encoding")
        << nestedXml(50000).prepend("<?xml version=\"1.0\" encoding=\"bogus\"?>") << false << true
        << "nested deeper than 256";
    // The root is a level too: bound - 1 entities below it reach the bound exactly, and the next
    // row goes one past it.
    QTest::newRow("entities within the bound") << entityChain(bound - 1) << true << false << QString();
    QTest::newRow("entities past the bound") << entityChain(bound) << false << true << "nested deeper than 256";
    // Qt's reader checks each declaration against those before it: 10,000 took 50 s.
    QTest::newRow("thousands of entities") << entityChain(20000, false) << false << true
                                           << "more than 1024 entity declarations";
    QTest::newRow("not well formed: what was read stays")
        << QByteArray("<a><b>1</b><c></a>") << false << false << "tag mismatch";
}

// Qt's parser recurses once per level: the bound must come before it does,
// on the smallest stack a parse runs on.
void TestDom::nestingBound()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, parsed);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    // Carries plain values out of the thread; the document itself is destroyed there.
    struct Result
    {
        bool parsed;
        Util::Dom::ParseError error;
        bool null;
        QString text;
    };
    const Result result = TestSupport::onThreadStack([&] {
        QDomDocument document;
        Util::Dom::ParseError error;
        const bool ok = Util::Dom::parse(document, xml, false, &error);
        // The text is taken here as well, while the document still exists.
        return Result{ok, error, document.isNull(), document.documentElement().text()};
    });
    QCOMPARE(result.parsed, parsed);
    QCOMPARE(result.error.refused, refused);
    QVERIFY2(result.error.message.contains(message), qPrintable(result.error.message));
    // A refused document is left null, while one that is merely not well formed keeps what was
    // read before the error.
    QCOMPARE(result.null, refused);
    if (parsed)
        QCOMPARE(result.error.line, 0);
    else
        QVERIFY(result.error.line >= 1);
    // In the row with the mismatched tag, <b>1</b> was complete before the error, and its text is
    // still there.
    if (!parsed && !refused)
        QCOMPARE(result.text, QStringLiteral("1"));

    MessageLog log;
    // The same input through the function that logs, which must reach the same verdict and name
    // the reason in its warning.
    const bool read = TestSupport::onThreadStack([&] {
        QDomDocument document;
        return Util::Dom::readXMLFile(document, xml);
    });
    QCOMPARE(read, parsed);
    if (refused)
        QVERIFY2(log.contains(QtWarningMsg, QStringList({"readXMLFile:", "refused", message})),
                 qPrintable(log.texts(QtWarningMsg).join("\n")));
}

void TestDom::streamNestingBound_data()
{
    using TestSupport::nestedXml;
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("within");

    QTest::newRow("at the bound") << nestedXml(Util::Dom::MaxNesting) << true;
    QTest::newRow("one past") << nestedXml(Util::Dom::MaxNesting + 1) << false;
    // The depth is judged before the broken end is reached, so the later error does not hide it.
    QTest::newRow("past the bound, then not well formed") << nestedXml(50000).append("<") << false;
    // A syntax error is not this check's concern: it answers for the nesting alone and leaves the
    // error to the real parse.
    QTest::newRow("not well formed within it") << QByteArray("<a><b></a>") << true;
}

void TestDom::streamNestingBound()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, within);
    QBuffer buffer(&xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Moved off the start on purpose: the check has to judge the whole document from its beginning
    // and leave the buffer at 0 for the parser that follows.
    buffer.seek(3);
    QString message;
    QCOMPARE(Util::Dom::nestsWithinBound(&buffer, &message), within);
    QCOMPARE(buffer.pos(), 0);
    // Within the bound, the message must not claim that it was passed.
    QCOMPARE(message.contains("nested deeper than 256"), !within);
}

void TestDom::attributeBound_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("within");
    // Leaves the tag open for the caller to close: a count of 2 gives "<r a0='0' a1='1'". The
    // names differ because an element may not repeat an attribute.
    const auto attributes = [](int count, const char *head = "<r") {
        QByteArray xml = head;
        for (int i = 0; i < count; ++i)
            xml += " a" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
        return xml;
    };
    // More than the bound of 1024, so a count that took in equals signs outside of tags or inside
    // values would refuse the rows that use it.
    const QByteArray equals(3000, '=');
    QTest::newRow("at the bound") << attributes(Util::Dom::MaxAttributes) + "/>" << true;
    QTest::newRow("one past") << attributes(Util::Dom::MaxAttributes + 1) + "/>" << false;
    // The count is kept for elements below the root too.
    QTest::newRow("one past, in a child")
        << attributes(Util::Dom::MaxAttributes + 1, "<r><c") + "/></r>" << false;
    // 40,000 attributes took the stream reader 6 s in one step.
    QTest::newRow("200,000 attributes") << attributes(200000) + "/>" << false;
    // The count starts anew at each element: eight of them at the bound are fine together.
    QTest::newRow("the bound on each of many elements")
        << "<r>" + attributes(Util::Dom::MaxAttributes, "<c").append("/>").repeated(8) + "</r>" << true;
    // The comment holds a "--" that does not end it, and the CDATA section has one more bracket
    // before its real end. Leaving either too early or too late would upset the count.
    QTest::newRow("equals signs in values, text, comments, CDATA and instructions")
        << "<r a='" + equals + "' b=\"" + equals + "\">" + equals + "<!--" + equals + "-- -->" + "<![CDATA[" +
               equals + "]]]>" + "<?pi " + equals + "?>" + "</r>"
        << true;
    // The apostrophe in "it's" must not be taken for an opening quote, or the search for the end
    // of the document type would run past it.
    QTest::newRow("equals signs in a document type with quotes in its comments")
        << "<!DOCTYPE r [<!-- it's -->" + QByteArray("<!ENTITY e \"") + equals + "\">" + "<?pi it's ?>" +
               "<!ATTLIST r a CDATA '" + equals + "'>]><r a='1'/>"
        << true;
    // Skipping the document type must stop at its end, so that the 2000 attributes of the root are
    // still counted.
    QTest::newRow("after a document type, counted")
        << "<!DOCTYPE r [<!ENTITY e 'x'>]>" + attributes(2000) + "/>" << false;
}

// Counted before any parser reads the document: the stream reader checks
// each attribute against all those before it.
void TestDom::attributeBound()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, within);
    QElapsedTimer timer;
    timer.start();
    QString message;
    QCOMPARE(Util::Dom::attributesWithinBound(xml, &message), within);
    QCOMPARE(message.contains("an element with more than 1024 attributes"), !within);
    // nestsWithinBound() has to apply the attribute bound as well, with the same verdict and text,
    // and again from the start of the buffer.
    QBuffer buffer(&xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    buffer.seek(3);
    // Cleared so that the text of the first check cannot satisfy the second.
    message.clear();
    QCOMPARE(Util::Dom::nestsWithinBound(&buffer, &message), within);
    QCOMPARE(buffer.pos(), 0);
    QCOMPARE(message.contains("an element with more than 1024 attributes"), !within);
    // Covers both checks. Time that grew with the square of the count would show in the row with
    // 200,000 attributes.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void TestDom::everyCharacterIsCarried_data()
{
    // Written as a text and as an attribute's value; read back as each.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attribute");
    // Puts raw UTF-16 units between "a" and "b", which allows lone surrogates and shows whether
    // the neighbours survive.
    const auto with = [](std::initializer_list<ushort> units) {
        QString text = QStringLiteral("a");
        for (ushort unit : units)
            text.append(QChar(unit));
        return text + QStringLiteral("b");
    };
    // XML 1.0 has no way to hold this character. It becomes a line break in a text but a space in
    // an attribute, while other forbidden characters are dropped.
    QTest::newRow("vertical tab") << with({0x0B}) << "a\nb" << "a b";
    QTest::newRow("form feed") << with({0x0C}) << "a\nb" << "a b";
    QTest::newRow("nul") << with({0x00}) << "ab" << "ab";
    QTest::newRow("escape") << with({0x1B}) << "ab" << "ab";
    QString controls;
    for (ushort c = 0; c < 0x20; ++c) {
        if (c != 0x0D)
            controls.append(QChar(c));
    }
    // Of the 31 characters only four leave a trace: tab and line feed stay, and the vertical tab
    // and form feed become two line feeds in the text or two spaces in the attribute.
    QTest::newRow("every control but carriage return") << controls << "\t\n\n\n" << "\t\n  ";
    QTest::newRow("U+FFFE and U+FFFF") << with({0xFFFE, 0xFFFF}) << "ab" << "ab";
    QTest::newRow("lone high surrogate") << with({0xD800}) << "ab" << "ab";
    QTest::newRow("lone low surrogate") << with({0xDC00}) << "ab" << "ab";
    // A low surrogate before a high one makes no pair, so both are dropped.
    QTest::newRow("reversed pair") << with({0xDE00, 0xD83D}) << "ab" << "ab";
    // In the right order the same two units are one character and must come through whole.
    const QString face = with({0xD83D, 0xDE00});
    QTest::newRow("surrogate pair kept") << face << face << face;
    // A reader turns a raw tab or line feed in an attribute into a space, so getting them back
    // means they were written as character references.
    QTest::newRow("tab and line feed kept") << "a\tb\nc" << "a\tb\nc" << "a\tb\nc";
    // The "&" is escaped, so this comes back as the letters typed and not as a reference to a
    // character XML forbids.
    QTest::newRow("text that looks like a reference") << "&#xb; &#0;" << "&#xb; &#0;" << "&#xb; &#0;";
    // The allowed neighbours of the dropped ranges: U+FFFD lies just below U+FFFE, and U+E000 just
    // above the last surrogate.
    QTest::newRow("U+FFFD and U+E000 kept") << with({0xFFFD, 0xE000}) << with({0xFFFD, 0xE000}) << with({0xFFFD, 0xE000});
}

void TestDom::everyCharacterIsCarried()
{
    QFETCH(QString, written);
    QFETCH(QString, text);
    QFETCH(QString, attribute);
    QDomDocument document;
    QDomNode root = Util::Dom::appendElement(document, document, "root");
    // The same string goes into an attribute of clip and into the text of comment, and is read
    // back below by those two names.
    Util::Dom::appendAttributeElement(document, root, "clip", "comment", written);
    Util::Dom::appendTextElement(document, root, "comment", written);
    // The two writers must treat characters alike, so each form goes through the same checks.
    const QList<QByteArray> forms{Util::Dom::toXmlBytes(document),
                                  Util::Dom::toXmlBytesWithEncoding(document, QStringLiteral("UTF-8"))};
    for (const QByteArray &bytes : forms) {
        const QByteArray lintErrors = TestSupport::xmllintErrors(bytes);
        QVERIFY2(lintErrors.isEmpty(), lintErrors.constData());
        // A reader that normalises attribute values as the standard says
        // (Qt's DOM keeps a raw line break in one).
        QXmlStreamReader back(bytes);
        // Both start null, so an element missing from the output fails the comparison.
        QString readAttribute, readText;
        while (!back.atEnd()) {
            if (back.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (back.name() == QLatin1String("clip"))
                readAttribute = back.attributes().value("comment").toString();
            else if (back.name() == QLatin1String("comment"))
                readText = back.readElementText();
        }
        // atEnd() is also true after an error, so the loop ending does not show that the whole
        // document was read.
        QVERIFY2(!back.hasError(), qPrintable(back.errorString()));
        QCOMPARE(readAttribute, attribute);
        QCOMPARE(readText, text);
    }
}

QTEST_GUILESS_MAIN(TestDom)
#include "tst_dom.moc"
