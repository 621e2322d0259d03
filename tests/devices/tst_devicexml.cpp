/*
 * Checks DeviceXML's queries, typed conversions and file reading against one small clip sidecar
 * written to a temporary directory before the tests run. Query results and capture times are
 * compared with what the external programs xmllint and date make of the same input, so a machine
 * without them fails those tests. The remaining tests compare with fixed values, and expected
 * warnings are caught by a MessageLog created ahead of the call that raises them. Tests share just
 * the sidecar's path and read the file afresh, so none depends on another's result.
 */
#include "devices/devicexml.h"
#include "support/messagelog.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::MessageLog;

namespace {

// Several tests rely on this shape: two LtcChange and two Item elements for repeated names, a
// Description that starts with a child, and a Title after well-formed content, where badFiles()
// cuts the text. The XML declaration must directly follow the opening parenthesis, since nothing
// may precede it.
const QByteArray sidecar = R"(<?xml version="1.0"?>
<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.1.30">
  <Duration value="250"/>
  <LtcChangeTable tcFps="25" halfStep="false">
    <LtcChange frameCount="0" value="10203040" status="increment"/>
    <LtcChange frameCount="249" value="19203040" status="end"/>
  </LtcChangeTable>
  <CreationDate value="2026-03-01T12:00:00+02:00"/>
  <VideoFormat><VideoFrame videoCodec="IMX50" formatFps="25p"/></VideoFormat>
  <Title usAscii="Interview" international="Interview"/>
  <Description><Inner>x</Inner>after</Description>
  <Item key="a" v="one">first</Item>
  <Item key="b" v="two">second</Item>
  <Count>42</Count>
</NonRealTimeMeta>
)";

} // namespace

class TestDeviceXml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("C0001M01.XML"));
        // The file is closed, and so flushed, when this local goes out of scope, before a test
        // reads it.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sidecar);
    }

    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("xpath");
        // The elements sit in a default namespace, so a plain //Count would match nothing in
        // XPath; local-name() ignores the namespace.
        QTest::newRow("text") << "Count" << "string(//*[local-name()='Count'])";
        QTest::newRow("attribute") << "Title:usAscii" << "string(//*[local-name()='Title']/@usAscii)";
        // Two LtcChange elements match, and the first in document order counts: 10203040, not
        // 19203040.
        QTest::newRow("first of several") << "LtcChange:value"
                                          << "string((//*[local-name()='LtcChange'])[1]/@value)";
        // With a trailing attribute name the query gives that attribute, here "two"; the next row
        // leaves it out and gets the element's text, "second".
        QTest::newRow("matched element") << "Item key='b' v" << "string(//*[local-name()='Item'][@key='b']/@v)";
        QTest::newRow("matched text") << "Item key=b" << "string(//*[local-name()='Item'][@key='b'])";
        QTest::newRow("surplus blanks") << "  Item   key=\"a\"   v  " << "string(//*[local-name()='Item'][@key='a']/@v)";
    }

    // Every query is checked against xmllint reading the same file.
    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QString, xpath);
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), xpath, m_path});
        // Also false when xmllint could not be started.
        QVERIFY(xmllint.waitForFinished(30000));
        QCOMPARE(xmllint.exitCode(), 0);
        const QString expected = QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
        // An XPath that matches nothing prints an empty string and still exits with 0, which would
        // agree with a failed look-up and hide a mistake in the row.
        QVERIFY(!expected.isEmpty());
        const QDomDocument document = DeviceXML::readClipData(m_path);
        QCOMPARE(DeviceXML::value(document, query), expected);
    }

    void parseQuery()
    {
        // The value attribute is named twice, after the colon and as the last word; the last word
        // wins, so y replaces x.
        const DeviceXML::Query overwritten = DeviceXML::parseQuery(QStringLiteral("Tag:x y"));
        QCOMPARE(overwritten.element, QStringLiteral("Tag"));
        QCOMPARE(overwritten.valueAttribute, QStringLiteral("y"));
        const DeviceXML::Query colons = DeviceXML::parseQuery(QStringLiteral(":::"));
        QVERIFY(colons.element.isEmpty());
        QCOMPARE(DeviceXML::value(DeviceXML::readClipData(m_path), colons), QString());
    }

    void missesWarnAndGiveEmpty()
    {
        const QDomDocument document = DeviceXML::readClipData(m_path);
        MessageLog log;
        QCOMPARE(DeviceXML::value(document, QStringLiteral("Item key=c v")), QString());
        QVERIFY(log.contains(QtWarningMsg, {QStringLiteral("DeviceXML: no"), QStringLiteral("nodes with attribute")}));
        log.clear();
        QCOMPARE(DeviceXML::value(document, QStringLiteral("Item key=a missing")), QString());
        // The log was cleared after the first miss, so this counts the warnings of the missing
        // attribute alone.
        QCOMPARE(log.warnings().size(), 1);
        // The text of an element that starts with a child element is empty.
        QCOMPARE(DeviceXML::elementText(document, QStringLiteral("Description")), QString());
        // Two Item children exist, so there is no single one to return.
        QVERIFY(DeviceXML::singleElement(document.documentElement(), QStringLiteral("Item")).isNull());
        // A null parent gives a result that tests false, which count() takes as 0; a real parent
        // without matches gives a valid, empty list, as checked below.
        QVERIFY(!DeviceXML::childElements(QDomElement(), QStringLiteral("Item")));
        QCOMPARE(DeviceXML::count(DeviceXML::childElements(QDomElement(), QStringLiteral("Item"))), 0);
        const auto none = DeviceXML::childElements(document.documentElement(), QStringLiteral("Nothing"));
        QVERIFY(none && none->isEmpty());
    }

    void typedValues()
    {
        const QDomDocument document = DeviceXML::readClipData(m_path);
        QCOMPARE(DeviceXML::variantValue(document, QStringLiteral("Count"), QMetaType::Int), QVariant(42));
        const QVariant created =
            DeviceXML::variantValue(document, QStringLiteral("CreationDate:value"), QMetaType::QDateTime);
        // 12:00 at +02:00 is 10:00 UTC.
        QCOMPARE(created.toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        QVERIFY(!DeviceXML::variantValue(document, QStringLiteral("Nothing:value"), QMetaType::QDateTime).isValid());
    }

    // The instant agrees with date(1) reading the same text.
    void captureDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("offset") << "2026-03-01T12:00:00+02:00";
        QTest::newRow("utc") << "2026-03-01T23:30:00Z";
        // 23:59:59 at -05:30 is 05:29:59 UTC on 1 January 2027, so the conversion crosses a day
        // and a year.
        QTest::newRow("negative offset") << "2026-12-31T23:59:59-05:30";
    }

    void captureDateTime()
    {
        QFETCH(QString, text);
        QProcess date;
        date.start(QStringLiteral("date"), {QStringLiteral("-u"), QStringLiteral("-d"), text, QStringLiteral("+%s")});
        QVERIFY(date.waitForFinished(10000));
        const qint64 expected = date.readAllStandardOutput().trimmed().toLongLong();
        const QDateTime captured = DeviceXML::captureDateTime(text);
        // Checked apart from the instant, because the seconds since the epoch are the same in
        // every time zone.
        QCOMPARE(captured.timeSpec(), Qt::UTC);
        QCOMPARE(captured.toSecsSinceEpoch(), expected);
    }

    void frameRate_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<bool>("dropFrame");
        // Interlaced words count fields, two to a frame: 59.94i becomes 30000/1001, about 29.97
        // frames a second, while 59.94p below stays at 60000/1001.
        QTest::newRow("59.94i drop") << "59.94i" << true << 30000 << 1001 << true;
        QTest::newRow("59.94i plain") << "59.94i" << false << 30000 << 1001 << false;
        // Drop frame is asked for here and for 23.98, but the resulting rate does not carry it.
        QTest::newRow("50i is 25") << "50i" << true << 25 << 1 << false;
        QTest::newRow("23.98 never drops") << "23.98" << true << 24000 << 1001 << false;
        QTest::newRow("59.94p") << "59.94p" << true << 60000 << 1001 << true;
        QTest::newRow("60p") << "60p" << false << 60 << 1 << false;
        QTest::newRow("24p unsupported") << "24p" << false << -1 << -1 << false;
        QTest::newRow("empty") << "" << true << -1 << -1 << false;
    }

    void frameRate()
    {
        QFETCH(QString, word);
        QFETCH(bool, drop);
        MessageLog log;
        const Media::FrameRate rate = DeviceXML::frameRate(word, drop);
        QTEST(rate.numerator(), "numerator");
        QTEST(rate.denominator(), "denominator");
        QTEST(rate.isDropFrame(), "dropFrame");
        // The warning must appear exactly when the rate is null, so the empty word has to warn
        // too.
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("unsupported frameRate string")), rate.isNull());
    }

    // Missing and unreadable files give null documents; malformed text gives
    // a document of what parsed and a warning naming the position.
    void badFiles()
    {
        MessageLog log;
        QVERIFY(DeviceXML::readClipData(m_dir.filePath(QStringLiteral("none.xml"))).isNull());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("didn't find clips xml file")));
        // A directory exists but cannot be opened as a file, which reaches the second warning
        // instead of the first.
        QVERIFY(DeviceXML::readClipData(m_dir.path()).isNull());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("couldn't open clips xml file")));

        const QString broken = m_dir.filePath(QStringLiteral("broken.XML"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text ends inside an attribute value, so parsing fails after the elements before
        // Title have been read.
        file.write(sidecar.left(sidecar.indexOf("<Title")) + "<Title usAscii=\"cut");
        file.close();
        log.clear();
        const QDomDocument document = DeviceXML::readClipData(broken);
        QVERIFY(!document.isNull());
        QVERIFY(log.contains(QtWarningMsg, {QStringLiteral("XML error"), QStringLiteral("line")}));
        // The warning must not quote the broken text itself.
        QVERIFY(!log.warningText().contains(QStringLiteral("usAscii=\"cut")));
        QCOMPARE(DeviceXML::value(document, QStringLiteral("Title:usAscii")), QString());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestDeviceXml)
#include "tst_devicexml.moc"
