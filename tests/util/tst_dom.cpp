#include "support/messagelog.h"
#include "util/dom.h"
#include "util/stoprequest.h"

#include <QScopeGuard>
#include <QThread>
#include <QTimeZone>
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
};

void TestDom::buildersAppendInOrder()
{
    QDomDocument document;
    QDomNode root = Util::Dom::appendElement(document, document, "root");
    Util::Dom::appendAttributeElement(document, root, "clip", "id", "a&\"b");
    Util::Dom::appendTextElement(document, root, "name", "<x> & y");
    Util::Dom::appendText(document, root, "tail");
    QCOMPARE(Util::Dom::toXmlBytes(document),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<root>\n"
                        "    <clip id=\"a&amp;&quot;b\"/>\n"
                        "    <name>&lt;x> &amp; y</name>tail</root>\n"));
}

void TestDom::numberAndDateTimeTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative") << QVariant(-7) << QStringLiteral("-7");
    QTest::newRow("large") << QVariant(2147483647) << QStringLiteral("2147483647");
    QTest::newRow("one hour east") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30),
                                                         QTimeZone(3600)))
                                   << QStringLiteral("2024-03-01T09:15:30Z");
    QTest::newRow("across midnight") << QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 30),
                                                           QTimeZone(3600)))
                                     << QStringLiteral("2023-12-31T23:30:00Z");
    QTest::newRow("invalid") << QVariant(QDateTime()) << QString();
}

void TestDom::numberAndDateTimeTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QDomDocument document;
    QDomNode root = Util::Dom::appendElement(document, document, "root");
    const QDomElement element = value.userType() == QMetaType::Int
                                    ? Util::Dom::appendNumberElement(document, root, "n", value.toInt())
                                    : Util::Dom::appendDateTimeElement(document, root, "n", value.toDateTime());
    QCOMPARE(element.text(), expected);
    QCOMPARE(root.lastChild(), QDomNode(element));
}

void TestDom::nullParentTakesNoChild()
{
    QDomDocument document;
    QDomNode parent;
    const QDomElement element = Util::Dom::appendTextElement(document, parent, "x", "y");
    QVERIFY(!element.isNull());
    QCOMPARE(element.text(), QStringLiteral("y"));
    QVERIFY(parent.isNull());
}

void TestDom::declarations_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("withEncoding");

    QTest::newRow("empty") << QString() << false << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QTest::newRow("typed") << QStringLiteral("kelm") << true
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<!DOCTYPE kelm>\n<kelm>\n    <a/>\n</kelm>\n")
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<kelm>\n    <a/>\n</kelm>\n");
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
    QVERIFY(document.setContent(QByteArray("<r><a><b id='deep'/></a><B id='upper'/><b id='first'/><b/></r>")));
    const QDomElement root = document.documentElement();
    QCOMPARE(Util::Dom::childElement(root, "b").attribute("id"), QStringLiteral("first"));
    QCOMPARE(Util::Dom::childElement(root, "B").attribute("id"), QStringLiteral("upper"));
    QVERIFY(Util::Dom::childElement(root, "c").isNull());
    QVERIFY(Util::Dom::childElement(root.firstChildElement("a").firstChildElement("b"), "x").isNull());
}

void TestDom::elementText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << QByteArray("<r><x><name>abc</name></x></r>") << "name" << "abc";
    QTest::newRow("first in document order")
        << QByteArray("<r><a><name>one</name></a><name>two</name></r>") << "name" << "one";
    QTest::newRow("cdata") << QByteArray("<r><name><![CDATA[a<b]]></name></r>") << "name" << "a<b";
    QTest::newRow("comment first") << QByteArray("<r><name><!--c-->rest</name></r>") << "name" << "c";
    QTest::newRow("split by comment") << QByteArray("<r><name>a<!--c-->b</name></r>") << "name" << "a";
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
    QCOMPARE(text.isNull(), expected.isNull());
}

void TestDom::readXmlFile()
{
    MessageLog log;
    QDomDocument document;
    QVERIFY(Util::Dom::readXMLFile(document, "<a xmlns:k='urn:x'><k:b>1</k:b></a>"));
    QCOMPARE(document.documentElement().firstChildElement().nodeName(), QStringLiteral("k:b"));
    QVERIFY(log.texts(QtWarningMsg).isEmpty());

    QVERIFY(!Util::Dom::readXMLFile(document, "<a>\n<b></a>"));
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    QVERIFY2(log.texts(QtWarningMsg).first().startsWith("readXMLFile:"), qPrintable(log.texts(QtWarningMsg).first()));
    QVERIFY2(log.texts(QtWarningMsg).first().contains("( 2 ,"), qPrintable(log.texts(QtWarningMsg).first()));
}

void TestDom::readXmlFileEndsWhenAskedToStop_data()
{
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
    const auto restore = qScopeGuard([] { Util::setRunEnding(false); });
    bool parsed = !read;
    int notes = -1;
    QScopedPointer<QThread> worker(QThread::create([&] {
        if (threadStopped)
            QThread::currentThread()->requestInterruption();
        QDomDocument document;
        parsed = Util::Dom::readXMLFile(document, xml);
        notes = document.elementsByTagName("note").size();
    }));
    worker->start();
    QVERIFY(worker->wait(60000));
    QCOMPARE(parsed, read);
    QCOMPARE(notes, read ? 2000 : 0);
    // A stop is no fault of the file: nothing to warn of.
    QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts(QtWarningMsg).join("\n")));
}

QTEST_GUILESS_MAIN(TestDom)
#include "tst_dom.moc"
