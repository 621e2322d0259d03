#include "assetio/cachedmetadatacatdvxmlreader.h"
#include "assetio/catdvcatalogueindex.h"
#include "assetio/metadataimportbase.h"
#include "assetio/metadatareader.h"
#include "assetio/metadataxmlreader.h"
#include "data/searchfield.h"
#include "support/deepnesting.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using AssetIO::ImportAsset;
using AssetIO::MetadataXMLReader;
using TestSupport::MessageLog;

namespace {

Kelm::MetadataFieldMapping fieldMapping(const QVariantMap &json)
{
    Kelm::MetadataFieldMapping f;
    f.fromJSON(json);
    return f;
}

Kelm::MetadataMapping mappingOf(AssetIO::ImportExportFormat format, const QList<QVariantMap> &fields,
                                const QString &contentRule = QString())
{
    Kelm::MetadataMapping mapping;
    mapping.setName("xml mapping");
    mapping.setBaseFormat(format);
    QList<Kelm::MetadataFieldMapping> list;
    for (const QVariantMap &json : fields)
        list.append(fieldMapping(json));
    mapping.setFieldMappings(list);
    if (!contentRule.isNull()) {
        QVariantMap json = mapping.toJSON().toMap();
        json.insert("content_match_rule", contentRule);
        mapping.fromJSON(json);
    }
    return mapping;
}

QVariantMap custom(const QString &criteria, const QString &name, const QString &type = "QString")
{
    return {{"match_criteria", criteria}, {"custom_field", name}, {"type", type}, {"overwrite_behaviour", 1}};
}

ImportAsset readWith(const Kelm::MetadataMapping &mapping, const QByteArray &xml, const ImportAsset &base = {})
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return AssetIO::readMetaData(AssetIO::metadataReaderFor(mapping), &buffer, base, true);
}

const QByteArray comments = "<clip name=\"A001\" type=\"main\"><comment>\n  <p>One</p>\n  <p>Two</p>\n</comment>"
                            "<single><p>One</p></single></clip>";

// Counts the parses the cache is to spare.
class CountingCatDVReader : public AssetIO::MetadataCatDVXMLReader
{
public:
    using MetadataCatDVXMLReader::MetadataCatDVXMLReader;
    QList<ImportAsset> clips(QIODevice *device) override
    {
        ++parses;
        return MetadataCatDVXMLReader::clips(device);
    }
    int parses = 0;
};

ImportAsset assetNamed(const QString &path, const QString &clipName = QString())
{
    ImportAsset asset;
    asset.name = path;
    asset.clip.metadata().setClipName(clipName);
    return asset;
}

// Counts the passes over the file: every parser starts reading at the start.
class CountingBuffer : public QBuffer
{
public:
    int passes = 0;

protected:
    qint64 readData(char *data, qint64 length) override
    {
        if (pos() == 0)
            ++passes;
        return QBuffer::readData(data, length);
    }
};

const QByteArray catalog = "<CLIPS><CLIP INDEX=\"11\"><NAME>A.mov</NAME><NOTES>first</NOTES></CLIP>"
                           "<CLIP INDEX=\"12\"><NAME>B.mov</NAME><NOTES>second</NOTES>"
                           "<USER1 name=\"Camera\">B cam</USER1></CLIP></CLIPS>";

// A catalogue with what real ones hold besides one clip per INDEX: clips
// sharing an INDEX or a name, clips without INDEX, NOTES or NAME, a nested
// clip, a header, namespaces, CDATA, entities and a Latin-1 encoding.
const QByteArray untidyCatalog =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- exported -->\n"
    "<CLIPS xmlns:k=\"urn:k\" version=\"1\">\n <HEADER><NOTES>header</NOTES></HEADER>\n"
    " <CLIP INDEX=\"1\"><NAME>A.mov</NAME><NOTES>first A</NOTES><TAPE>T1</TAPE><k:REEL>r1</k:REEL>"
    "<USER1 name=\"Camera\">cam 1</USER1></CLIP>\n"
    " <CLIP INDEX=\"2\"><NAME>B.mov</NAME><TAPE>T2</TAPE></CLIP>\n"
    " <CLIP INDEX=\"2\"><NAME>C.mov</NAME><NOTES>dup index C</NOTES><TAPE>T3</TAPE></CLIP>\n"
    " <CLIP INDEX=\"3\"><NAME>A.mov</NAME><NOTES>second A</NOTES><k:REEL>r3</k:REEL></CLIP>\n"
    " <CLIP><NAME>D.mov</NAME><NOTES>no index</NOTES></CLIP>\n"
    " <CLIP INDEX=\"4\"><NAME>E.mov</NAME><NOTES><![CDATA[a < b]]> &amp; caf\xe9 &#x1F3AC;</NOTES><TAPE/></CLIP>\n"
    " <CLIP INDEX=\"5\"/>\n"
    " <CLIP INDEX=\"6\"><NOTES>no name</NOTES></CLIP>\n"
    " <GROUP><CLIP INDEX=\"7\"><NAME>F.mov</NAME><NOTES>nested</NOTES></CLIP></GROUP>\n"
    " <CLIP INDEX=\"8\"><NAME>G.mov</NAME><NOTES>one</NOTES><NOTES>two</NOTES></CLIP>\n"
    "</CLIPS>\n";

// Everything an import takes from a reader, as one comparable text.
QString describe(const ImportAsset &asset)
{
    QVariantList logEntries;
    for (const Kelm::LogEntryData &entry : asset.logEntries)
        logEntries.append(entry.toJSON());
    QVariantList markers;
    for (const Kelm::OldCaptureMarker &marker : asset.markers)
        markers.append(marker.toJSON());
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{{"name", asset.name},
                                                                    {"clip", asset.clip.toJSON()},
                                                                    {"asset", asset.asset.toJSON()},
                                                                    {"logEntries", logEntries},
                                                                    {"markers", markers},
                                                                    {"messages", asset.messages}})
                                 .toJson(QJsonDocument::Compact));
}

// A namespace URI that, pasted into a query, would end the query's string
// and go on as query text: one unary minus per character, which nests the
// query compiler as deep (30,000 overflowed an import's stack, 10,000 kept
// the compiler busy for minutes per field mapping).
QByteArray hostileNamespace(int minuses)
{
    return "xmlns:zz='urn:x\"; declare variable $v := " + QByteArray(minuses, '-')
           + "1; declare variable $w := \"x'";
}

// What a hostile file would be without its trap.
const QByteArray plainNamespace = "xmlns:zz='urn:x'";

// Per XML base format of an import: a document with the root's namespace
// declarations left as %NS, rules the format is read with, the asset read
// and the note it is to take.
struct HostileCase
{
    const char *name;
    AssetIO::ImportExportFormat format;
    QByteArray document;
    QList<QVariantMap> fields;
    QString asset;
    QString notes;
};

const QList<HostileCase> &hostileCases()
{
    static const QList<HostileCase> cases = {
        {"XML", AssetIO::ImportExportXML, "<CLIPS %NS><CLIP><NAME>A001</NAME><NOTES>first</NOTES></CLIP></CLIPS>",
         {custom("//NOTES", "Notes"), {{"match_criteria", "/CLIPS/CLIP/NAME"}, {"fixed_field", "SCENE"}}},
         "/media/A001.mov", "first"},
        {"KELM XML", AssetIO::ImportExportKelmXML,
         "<kelm version=\"2\" %NS><clips><clip name=\"C1\"><comment>c1</comment></clip></clips></kelm>",
         {custom("//clip/comment", "Notes"), custom("clip:name", "Name")}, "/media/C1.mov", "c1"},
        {"FCP 7", AssetIO::ImportExportFCPXML,
         "<xmeml version=\"5\" %NS><clip id=\"1\"><name>C1</name></clip><note>n</note></xmeml>",
         {custom("//note", "Notes"), custom("//clip/name", "Name")}, "/media/C1.mov", "n"},
        {"CatDV", AssetIO::ImportExportCatDVXML,
         "<CLIPS %NS><CLIP INDEX=\"1\"><NAME>A.mov</NAME><NOTES>first</NOTES></CLIP>"
         "<CLIP INDEX=\"2\"><NAME>B.mov</NAME><NOTES>second</NOTES></CLIP></CLIPS>",
         {custom("/CLIPS/CLIP/NOTES", "Notes"), custom("string(/CLIPS/CLIP/NAME)", "Name")}, "/media/B.mov",
         "second"},
    };
    return cases;
}

QByteArray withNamespaces(const QByteArray &document, const QByteArray &declarations)
{
    return QByteArray(document).replace("%NS", declarations);
}

// Asks the thread that reads to stop as it is about to run the first of its
// field mappings' queries, and notes when.
class StopAtFirstQuery
{
public:
    StopAtFirstQuery() : m_previous(qInstallMessageHandler(handler)) { s_current = this; }
    ~StopAtFirstQuery()
    {
        s_current = nullptr;
        qInstallMessageHandler(m_previous);
    }
    bool asked() const { return m_asked.load(); }
    qint64 sinceAsked() const { return m_clock.elapsed(); }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        StopAtFirstQuery *self = s_current;
        if (self && !self->m_asked.load() && text.startsWith(QLatin1String("MetadataXMLReader converted match:"))) {
            self->m_clock.start();
            self->m_asked.store(true);
            QThread::currentThread()->requestInterruption();
        }
    }

    static inline StopAtFirstQuery *s_current = nullptr;
    QtMessageHandler m_previous;
    QElapsedTimer m_clock;
    std::atomic<bool> m_asked{false};
};

} // namespace

class TestMetadataXMLReader : public QObject
{
    Q_OBJECT

private slots:
    void convertMatch_data();
    void convertMatch();
    void combining_data();
    void combining();
    void matchWarningsAreShortAndMasked_data();
    void matchWarningsAreShortAndMasked();
    void namespaces();
    void failures();
    void unparsable();
    void canRead();
    void noOutsideResources();
    void catDVMatching();
    void catDVCache();
    void catDVIndexKeepsResults();
    void catDVClipDocument();
    void staysInClip_data();
    void staysInClip();
    void formatReaders();
    void deepDocumentsAreRefused_data();
    void deepDocumentsAreRefused();
    void readsTheFileOncePerImport_data();
    void readsTheFileOncePerImport();
    void hostileNamespaceReadsAsItsPlainTwin_data();
    void hostileNamespaceReadsAsItsPlainTwin();
    void namespaceUrisAreReadAsWritten_data();
    void namespaceUrisAreReadAsWritten();
    void elementsOfManyAttributesAreRefusedAtOnce_data();
    void elementsOfManyAttributesAreRefusedAtOnce();
    void documentsNamingTooMuchAreRefused_data();
    void documentsNamingTooMuchAreRefused();
    void stopEndsAHostileImport_data();
    void stopEndsAHostileImport();
};

void TestMetadataXMLReader::convertMatch_data()
{
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("path");
    QTest::newRow("join") << "string-join(//take/note, \"; \")" << "//take/note";
    QTest::newRow("string") << "  string(//clip/comment)" << "//clip/comment";
    QTest::newRow("path") << "/kelm/clip/clipname" << "/kelm/clip/clipname";
    QTest::newRow("1 part") << "clip" << "//clip";
    QTest::newRow("2 parts") << "clip:name" << "//clip/@name";
    QTest::newRow("3 parts") << "clip:type=main" << "//clip[@type=main]";
    QTest::newRow("4 parts") << "clip:name:type=main" << "//clip[@type=main]/@name";
    QTest::newRow("5 parts") << "clip:type=main:name:x" << "//clip[@type=main]/@name";
    QTest::newRow("6 parts") << "a:b:c:d:e:f" << "a b c d e f";
    QTest::newRow("join without comma") << "string-join(//comment/p)" << "//comment/p)";
}

void TestMetadataXMLReader::convertMatch()
{
    QFETCH(QString, criteria);
    QFETCH(QString, path);
    QCOMPARE(MetadataXMLReader::convertMatch(criteria), path);
}

void TestMetadataXMLReader::combining_data()
{
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("warning");
    QTest::newRow("joined") << "string-join(//comment/p, \"; \")" << QVariant("One; Two") << QString();
    QTest::newRow("one joined") << "string-join(//single/p, \"; \")" << QVariant("One") << QString();
    QTest::newRow("string skips blanks") << "string(//comment)" << QVariant("OneTwo") << QString();
    QTest::newRow("several, no rule") << "//comment/p" << QVariant()
                                      << "MetadataXMLReader failed to combine matches for";
    QTest::newRow("single quotes") << "string-join(//comment/p, '; ')" << QVariant()
                                   << "MetadataXMLReader failed to combine matches for";
    QTest::newRow("attribute") << "clip:name" << QVariant("A001") << QString();
    QTest::newRow("predicate") << "clip:name:type='main'" << QVariant("A001") << QString();
    QTest::newRow("nothing found") << "//missing" << QVariant() << QString();
    QTest::newRow("atomic value") << "/clip/count(p)" << QVariant() << QString();
}

void TestMetadataXMLReader::combining()
{
    QFETCH(QString, criteria);
    QFETCH(QVariant, stored);
    QFETCH(QString, warning);
    MessageLog log;
    ImportAsset base;
    base.asset.setCustomValue("Other", "kept");
    const ImportAsset result = readWith(mappingOf(AssetIO::ImportExportXML, {custom(criteria, "Notes")}), comments, base);
    QCOMPARE(result.asset.customValue("Notes"), stored);
    QCOMPARE(result.asset.customValue("Other").toString(), QString("kept"));
    QCOMPARE(result.messages, QStringList());
    if (!warning.isEmpty())
        QVERIFY(log.contains(QtWarningMsg, warning));
}

void TestMetadataXMLReader::matchWarningsAreShortAndMasked_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QVariantMap>("rule");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QByteArray many = "<r>";
    for (int i = 0; i < 20000; ++i)
        many += "<v>" + QByteArray(500, 'x') + QByteArray::number(i) + "</v>";
    many += "</r>";
    QTest::newRow("many long matches") << many << custom("//v", "Notes") << QStringList{"20000 matches"}
                                       << QStringList{"x1</v>", QByteArray(200, 'x'), "19999"};
    QTest::newRow("secret element")
        << QByteArray("<r><password>hunter2</password><password>swordfish</password></r>")
        << custom("//password", "Notes") << QStringList{"2 matches", "******"} << QStringList{"hunter2", "swordfish"};
    QTest::newRow("password of a URL")
        << QByteArray("<r><url>amqp://ann:hunter2@broker/</url><url>x</url></r>") << custom("//url", "Notes")
        << QStringList{"amqp://ann:******@broker/"} << QStringList{"hunter2"};
    QTest::newRow("long value the field cannot take")
        << QByteArray("<r><n>" + QByteArray(100000, 'x') + "</n></r>") << custom("//n", "Count", "int")
        << QStringList{"Incorrect sample value", "(100000 characters)"} << QStringList{QByteArray(200, 'x')};
}

void TestMetadataXMLReader::matchWarningsAreShortAndMasked()
{
    QFETCH(QByteArray, xml);
    QFETCH(QVariantMap, rule);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    MessageLog log;
    const ImportAsset result = readWith(mappingOf(AssetIO::ImportExportXML, {rule}), xml);
    // What the log and the report say of the values: a count and the start of
    // one, masked where it may hold a secret; never the values themselves.
    const QString said = log.texts(QtWarningMsg).join('\n') + log.texts(QtDebugMsg).join('\n')
                         + result.messages.join('\n');
    for (const QString &text : shown)
        QVERIFY2(said.contains(text), qPrintable(text));
    for (const QString &text : hidden)
        QVERIFY2(!said.contains(text), qPrintable(text.left(40)));
    for (const QString &line : log.texts(QtWarningMsg) + log.texts(QtDebugMsg) + result.messages)
        QVERIFY2(line.size() < 1000, qPrintable(line.left(100)));
}

void TestMetadataXMLReader::namespaces()
{
    const QByteArray xml = "<root xmlns=\"urn:d\" xmlns:b=\"urn:b\"><name>N</name><b:take>3</b:take></root>";
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    const MetadataXMLReader::NamespaceMap map = MetadataXMLReader::documentNamespaces(&buffer);
    QCOMPARE(MetadataXMLReader::namespaceDeclarations("//b:x", map),
             QString("declare default element namespace \"urn:d\";\ndeclare namespace b = \"urn:b\";\n//b:x"));
    // A prefix the query does not name is not declared.
    QCOMPARE(MetadataXMLReader::namespaceDeclarations("//x", map),
             QString("declare default element namespace \"urn:d\";\n//x"));
    QCOMPARE(MetadataXMLReader::namespaceDeclarations("//x", {}), QString("//x"));
    const ImportAsset result = readWith(mappingOf(AssetIO::ImportExportP2Device,
                                                  {{{"match_criteria", "/root/name"}, {"fixed_field", "CLIPNAME"}},
                                                   {{"match_criteria", "//b:take"}, {"fixed_field", "TAKE"}}}),
                                        xml);
    QCOMPARE(result.clip.metadata().clipName(), QString("N"));
    QCOMPARE(result.clip.metadata().take(), QString("3"));
}

void TestMetadataXMLReader::failures()
{
    const QVariantMap first = custom("clip:name", "Name");
    const QVariantMap after = custom("//single/p", "After");
    QVariantMap date = custom("//single/p", "Shot", "QDateTime");
    date.insert("value_format", "yyyy-MM-dd");
    struct Case
    {
        QVariantMap failing;
        QString message;
    };
    const QList<Case> cases = {
        {custom("a:b:c:d:e:f", "Six"), "Unable to perform query for a:b:c:d:e:f"},
        {custom("string-join(//comment/p)", "Join"), "Unable to perform query for string-join(//comment/p)"},
        {date, "Incorrect sample value (One) for //single/p - expected value of type QDateTime"},
    };
    for (const Case &c : cases) {
        ImportAsset base;
        base.name = "/media/A001.mov";
        base.asset.setComment("base comment");
        const ImportAsset result =
            readWith(mappingOf(AssetIO::ImportExportXML, {first, c.failing, after}), comments, base);
        QCOMPARE(result.messages, QStringList{c.message});
        QVERIFY(result.asset.custom().isEmpty());
        QCOMPARE(result.asset.comment(), QString());
        QCOMPARE(result.name, QString());
    }
    // No field mappings: the base comes back as it was.
    ImportAsset base;
    base.asset.setComment("untouched");
    QCOMPARE(readWith(mappingOf(AssetIO::ImportExportXML, {}), "not xml", base).asset.comment(), QString("untouched"));
}

void TestMetadataXMLReader::unparsable()
{
    MessageLog log;
    ImportAsset base;
    base.asset.setComment("kept");
    const ImportAsset result =
        readWith(mappingOf(AssetIO::ImportExportXML, {custom("//p", "P")}), "<clip><p>secret text", base);
    QCOMPARE(result.messages, QStringList{"Unable to parse file"});
    QCOMPARE(result.asset.comment(), QString("kept"));
    QVERIFY(log.contains(QtWarningMsg, "MetadataXMLReader::focus failed"));
    QVERIFY(!log.contains(QtWarningMsg, "secret text"));
}

void TestMetadataXMLReader::canRead()
{
    const QByteArray xml = "<root xmlns=\"urn:d\"><camera>ALEXA</camera></root>";
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    QVERIFY(AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportARRIDevice, {}, "//camera"), &buffer));
    QCOMPARE(buffer.pos(), qint64(0));
    QVERIFY(!AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportARRIDevice, {}, "//lens"), &buffer));
    QVERIFY(!AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportARRIDevice, {}, "//camera[["), &buffer));
    QBuffer broken;
    broken.setData("<root>");
    broken.open(QIODevice::ReadOnly);
    QVERIFY(!AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportXML, {}, "//root"), &broken));
}

void TestMetadataXMLReader::noOutsideResources()
{
    // A query can name other documents; none of them is ever loaded.
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.xml"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("<secret>password</secret>");
    secret.close();
    const QString url = QUrl::fromLocalFile(secret.fileName()).toString();
    const QStringList queries = {
        QString("doc(\"%1\")//secret").arg(url),
        QString("//root[doc-available(\"%1\")]").arg(url),
        QString("collection(\"%1\")").arg(url),
        QString("doc(\"secret.xml\")//secret"),
        QString("doc(\"http://127.0.0.1:9/x.xml\")//secret"),
    };
    for (const QString &q : queries) {
        QBuffer buffer;
        buffer.setData("<root/>");
        buffer.open(QIODevice::ReadOnly);
        QVERIFY2(!AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportXML, {}, q), &buffer), qPrintable(q));
        buffer.seek(0);
        const ImportAsset result = readWith(mappingOf(AssetIO::ImportExportXML, {custom("/ | " + q, "Leak")}), "<root/>");
        QVERIFY2(!result.asset.customValue("Leak").toString().contains("password"), qPrintable(q));
    }
}

void TestMetadataXMLReader::catDVMatching()
{
    MessageLog log;
    const Kelm::MetadataMapping mapping = mappingOf(AssetIO::ImportExportCatDVXML,
                                                    {custom("/CLIPS/CLIP/NOTES", "Notes"), custom("//CLIPS/@x", "X")});
    // B.mov matches the second clip by file name although its clip name is A.
    ImportAsset result = readWith(mapping, catalog, assetNamed("/media/B.mov", "A"));
    QCOMPARE(result.asset.customValue("Notes").toString(), QString("second"));
    QVERIFY(!result.asset.custom().contains("CLIPINDEX"));
    result = readWith(mapping, catalog, assetNamed("/media/C.mov", "A"));
    QCOMPARE(result.asset.customValue("Notes").toString(), QString("first"));
    // Several clips and no match: skipped with a warning naming the asset.
    result = readWith(mapping, catalog, assetNamed("/media/Z.mov"));
    QVERIFY(result.asset.custom().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "Z.mov"));
    // One clip and another name: the whole file, nothing parsed handed over.
    const QByteArray one = "<CLIPS><CLIP INDEX=\"3\"><NAME>A.mov</NAME><NOTES>only</NOTES></CLIP></CLIPS>";
    result = readWith(mapping, one, assetNamed("/media/Q.mov"));
    QCOMPARE(result.asset.customValue("Notes").toString(), QString("only"));
    QCOMPARE(result.name, QString());

    QCOMPARE(AssetIO::MetadataCatDVXMLReader::restrictToClip("/CLIPS/CLIP/NOTES", "12"),
             QString("/CLIPS/CLIP[@INDEX=\"12\"]/NOTES"));
    QCOMPARE(AssetIO::MetadataCatDVXMLReader::restrictToClip("//NOTES", "12"), QString("//NOTES"));
    // An index that is not a number never enters a query.
    const QByteArray hostile = "<CLIPS><CLIP INDEX='1\"] | //SECRET | /x[\"'><NAME>A.mov</NAME></CLIP>"
                               "<CLIP INDEX=\"2\"><NAME>B.mov</NAME></CLIP><SECRET>s</SECRET></CLIPS>";
    result = readWith(mapping, hostile, assetNamed("/media/A.mov"));
    QVERIFY(result.asset.custom().isEmpty());
    QCOMPARE(result.messages.size(), 1);
    QVERIFY(result.messages.first().contains("INDEX"));
}

void TestMetadataXMLReader::catDVCache()
{
    const Kelm::MetadataMapping mapping =
        mappingOf(AssetIO::ImportExportCatDVXML, {custom("/CLIPS/CLIP/NOTES", "Notes")});
    AssetIO::CachedMetadataXMLReader<CountingCatDVReader> reader(mapping);
    auto scan = [&reader](QIODevice *device, const ImportAsset &asset) {
        reader.setBase(asset);
        return reader.scan(device, true);
    };
    auto *first = new QBuffer;
    first->setData(catalog);
    first->open(QIODevice::ReadOnly);
    QCOMPARE(scan(first, assetNamed("/m/A.mov")).asset.customValue("Notes").toString(), QString("first"));
    QCOMPARE(scan(first, assetNamed("/m/B.mov")).asset.customValue("Notes").toString(), QString("second"));
    QCOMPARE(reader.parses, 1);
    delete first;
    // A new device, even at the freed one's address, is a new file.
    QBuffer second;
    second.setData("<CLIPS><CLIP INDEX=\"11\"><NAME>A.mov</NAME><NOTES>other file</NOTES></CLIP></CLIPS>");
    second.open(QIODevice::ReadOnly);
    QCOMPARE(scan(&second, assetNamed("/m/A.mov")).asset.customValue("Notes").toString(), QString("other file"));
    QCOMPARE(reader.parses, 2);
}

void TestMetadataXMLReader::catDVIndexKeepsResults()
{
    MessageLog log;
    const QList<QVariantMap> inClip = {custom("/CLIPS/CLIP/NOTES", "Notes"),
                                       {{"match_criteria", "/CLIPS/CLIP/TAPE"}, {"fixed_field", "TAPE"}},
                                       custom("/CLIPS/CLIP/k:REEL", "Reel"),
                                       custom("/CLIPS/CLIP/*[@name=\"Camera\"]", "Camera"),
                                       custom("string-join(/CLIPS/CLIP/NOTES, \"; \")", "Joined")};
    // Criteria that look outside the clip run over the whole file.
    QList<QVariantMap> outside = inClip;
    outside.append(custom("/CLIPS/HEADER/NOTES", "Header"));
    QList<QVariantMap> parent = inClip;
    parent.append(custom("/CLIPS/CLIP/../@version", "Version"));
    QList<ImportAsset> assets;
    for (const char *name : {"A", "B", "C", "D", "E", "F", "G", "Z", ""})
        assets.append(assetNamed(QStringLiteral("/media/%1.mov").arg(name)));
    assets.append(assetNamed("/media/X.mov", "C"));
    assets.append(assetNamed(QString()));

    for (const QList<QVariantMap> &fields : {inClip, outside, parent}) {
        const Kelm::MetadataMapping mapping = mappingOf(AssetIO::ImportExportCatDVXML, fields);
        AssetIO::MetadataCatDVXMLReader plain(mapping);
        AssetIO::CachedMetadataCatDVXMLReader indexed(mapping);
        QBuffer file;
        file.setData(untidyCatalog);
        file.open(QIODevice::ReadOnly);
        for (const ImportAsset &asset : assets) {
            plain.setBase(asset);
            indexed.setBase(asset);
            // As the importer does between assets.
            file.seek(0);
            const QString expected = describe(plain.scan(&file, true));
            file.seek(0);
            const QString actual = describe(indexed.scan(&file, true));
            QVERIFY2(actual == expected, qPrintable(asset.name + "\n" + actual + "\n" + expected));
        }
    }
    // The values the comparison rests on, so that it compares something.
    const ImportAsset e = readWith(mappingOf(AssetIO::ImportExportCatDVXML, inClip), untidyCatalog,
                                   assetNamed("/media/E.mov"));
    QCOMPARE(e.asset.customValue("Notes").toString(), QString::fromUtf8("a < b & caf\u00e9 \U0001F3AC"));
    const ImportAsset b = readWith(mappingOf(AssetIO::ImportExportCatDVXML, inClip), untidyCatalog,
                                   assetNamed("/media/B.mov"));
    // INDEX 2 names two clips: the query of one reads both, as over the file.
    QCOMPARE(b.asset.customValue("Notes").toString(), QString("dup index C"));
    const ImportAsset a = readWith(mappingOf(AssetIO::ImportExportCatDVXML, inClip), untidyCatalog,
                                   assetNamed("/media/A.mov"));
    QVERIFY2(a.asset.customValue("Reel").toString() == "r1", qPrintable(describe(a)));
    QCOMPARE(a.asset.customValue("Camera").toString(), QString("cam 1"));
}

void TestMetadataXMLReader::catDVClipDocument()
{
    const AssetIO::CatDVCatalogueIndex untidy(untidyCatalog);
    QVERIFY(untidy.isValid());
    const QString root = "<CLIPS xmlns:k=\"urn:k\" version=\"1\">";
    QCOMPARE(QString::fromUtf8(untidy.clipDocument("2")),
             root + "<CLIP INDEX=\"2\"><NAME>B.mov</NAME><TAPE>T2</TAPE></CLIP>"
                    "<CLIP INDEX=\"2\"><NAME>C.mov</NAME><NOTES>dup index C</NOTES><TAPE>T3</TAPE></CLIP></CLIPS>");
    QCOMPARE(QString::fromUtf8(untidy.clipDocument("4")),
             root + QString::fromUtf8("<CLIP INDEX=\"4\"><NAME>E.mov</NAME><NOTES><![CDATA[a < b]]> &amp; caf\u00e9 "
                                      "&#x1F3AC;</NOTES><TAPE/></CLIP></CLIPS>"));
    QCOMPARE(QString::fromUtf8(untidy.clipDocument("5")), root + "<CLIP INDEX=\"5\"/></CLIPS>");
    // A nested clip is not one the clip queries name; a missing INDEX gives the bare root.
    QCOMPARE(QString::fromUtf8(untidy.clipDocument("7")), root + "</CLIPS>");
    // Characters beyond the first plane count right in UTF-8 files.
    const AssetIO::CatDVCatalogueIndex wide(QString::fromUtf8("<CLIPS><CLIP INDEX=\"1\"><NOTES>\U0001F3AC\U0001F3AC"
                                                              "</NOTES></CLIP><CLIP INDEX=\"2\"/></CLIPS>")
                                                .toUtf8());
    QCOMPARE(QString::fromUtf8(wide.clipDocument("2")), QString("<CLIPS><CLIP INDEX=\"2\"/></CLIPS>"));
    QCOMPARE(QString::fromUtf8(wide.clipDocument("1")),
             QString::fromUtf8("<CLIPS><CLIP INDEX=\"1\"><NOTES>\U0001F3AC\U0001F3AC</NOTES></CLIP></CLIPS>"));
    // No index where the pieces would not stand alone or the file is broken.
    QVERIFY(!AssetIO::CatDVCatalogueIndex("<!DOCTYPE CLIPS [<!ENTITY e \"x\">]><CLIPS><CLIP INDEX=\"1\">&e;</CLIP>"
                                          "</CLIPS>")
                 .isValid());
    QVERIFY(!AssetIO::CatDVCatalogueIndex("<CLIPS><CLIP INDEX=\"1\"><NAME>A</CLIP></CLIPS>").isValid());
    QVERIFY(!AssetIO::CatDVCatalogueIndex("").isValid());
    QVERIFY(AssetIO::CatDVCatalogueIndex("<CLIPS/>").isValid());
}

void TestMetadataXMLReader::staysInClip_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("stays");
    const QString clip = "/CLIPS/CLIP[@INDEX=\"12\"]";
    QTest::newRow("child") << clip + "/NOTES" << true;
    QTest::newRow("descendant") << clip + "//NOTES" << true;
    QTest::newRow("attribute") << clip + "/@NAME" << true;
    QTest::newRow("prefixed") << "/c:CLIPS/CLIP[@INDEX=\"12\"]/k:REEL/text()" << true;
    QTest::newRow("user field") << clip + "/*[@name=\"Shoot/Day\"]" << true;
    QTest::newRow("nested index") << clip + "/SUB/CLIP[@INDEX=\"12\"]/X" << true;
    QTest::newRow("unrestricted") << "/CLIPS/CLIP/NOTES" << false;
    QTest::newRow("deeper clip") << "/A/CLIPS/CLIP[@INDEX=\"12\"]/NOTES" << false;
    QTest::newRow("relative") << "//NOTES" << false;
    QTest::newRow("parent") << clip + "/../HEADER" << false;
    QTest::newRow("parent in predicate") << clip + "/NOTES[..=\"x\"]" << false;
    QTest::newRow("axis") << clip + "/ancestor::CLIPS" << false;
    QTest::newRow("axis in predicate") << clip + "/NOTES[ancestor::*=\"x\"]" << false;
    QTest::newRow("union") << clip + "/NOTES | /CLIPS/HEADER" << false;
    QTest::newRow("union word") << clip + "/NOTES union /CLIPS/HEADER" << false;
    QTest::newRow("comparison") << clip + "/NOTES=/CLIPS/HEADER" << false;
    QTest::newRow("absolute in predicate") << clip + "/NOTES[.=/CLIPS/HEADER]" << false;
    QTest::newRow("function") << clip + "/NOTES[root()]" << false;
    QTest::newRow("call") << clip + "/root()" << false;
    QTest::newRow("variable") << clip + "/NOTES[$x]" << false;
    QTest::newRow("not a number") << "/CLIPS/CLIP[@INDEX=\"1 or 1\"]/NOTES" << false;
    QTest::newRow("nothing after") << clip << false;
}

void TestMetadataXMLReader::staysInClip()
{
    QFETCH(QString, query);
    QFETCH(bool, stays);
    QCOMPARE(AssetIO::CatDVCatalogueIndex::staysInClip(query), stays);
}

void TestMetadataXMLReader::formatReaders()
{
    const QList<QVariantMap> noteField = {custom("//note", "Note")};
    // FCP 7 without a clip: the field mappings still run; the empty parse
    // hands over an empty name.
    ImportAsset base = assetNamed("/m/A.mov");
    ImportAsset result = readWith(mappingOf(AssetIO::ImportExportFCPXML, noteField), "<xmeml><note>n</note></xmeml>", base);
    QCOMPARE(result.asset.customValue("Note").toString(), QString("n"));
    QCOMPARE(result.name, QString());
    // Sports Code: instances at 100 frames a second whatever the clip's rate.
    const QByteArray code = "<file><ALL_INSTANCES><instance><ID>1</ID><start>12.5</start><end>20</end>"
                            "<code>Goal</code></instance></ALL_INSTANCES><note>s</note></file>";
    result = readWith(mappingOf(AssetIO::ImportExportSportsCodeXML, noteField), code, base);
    QCOMPARE(result.logEntries.size(), 1);
    QCOMPARE(result.logEntries.first().inTime().toString(), QString("00:00:12:50"));
    QCOMPARE(result.asset.customValue("Note").toString(), QString("s"));
    QCOMPARE(result.name, QString("/m/A.mov"));
    // EVS and KELM XML without their own content still apply the mappings.
    for (const auto format : {AssetIO::ImportExportEVSXML, AssetIO::ImportExportKelmXML}) {
        result = readWith(mappingOf(format, noteField), "<kelm><note>k</note></kelm>", base);
        QCOMPARE(result.asset.customValue("Note").toString(), QString("k"));
    }
    // Null devices give empty results from every format reader.
    for (const auto format : {AssetIO::ImportExportEVSXML, AssetIO::ImportExportKelmXML, AssetIO::ImportExportFCPXML,
                              AssetIO::ImportExportSportsCodeXML, AssetIO::ImportExportCatDVXML}) {
        const auto reader = AssetIO::MetadataReader::create(mappingOf(format, noteField));
        QVERIFY(reader);
        QVERIFY(reader->scan(nullptr, true).asset.custom().isEmpty());
    }
}

void TestMetadataXMLReader::deepDocumentsAreRefused_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("document");
    const QByteArray deep = TestSupport::nestedXml(50000);
    QTest::newRow("plain XML") << int(AssetIO::ImportExportXML) << "<r><note>n</note>" + deep + "</r>";
    QTest::newRow("KELM XML") << int(AssetIO::ImportExportKelmXML) << "<kelm><note>n</note>" + deep + "</kelm>";
    QTest::newRow("FCP 7") << int(AssetIO::ImportExportFCPXML)
                           << "<xmeml><clip id=\"1\"><name>C</name></clip><note>n</note>" + deep + "</xmeml>";
    QTest::newRow("EVS") << int(AssetIO::ImportExportEVSXML) << "<EVS_Metadatas><note>n</note>" + deep + "</EVS_Metadatas>";
    QTest::newRow("Sports Code") << int(AssetIO::ImportExportSportsCodeXML)
                                 << "<file><ALL_INSTANCES><instance><ID>1</ID><code>A</code></instance>"
                                    "</ALL_INSTANCES><note>n</note>" + deep + "</file>";
    QTest::newRow("CatDV") << int(AssetIO::ImportExportCatDVXML)
                           << "<xmeml><clip><name>A</name></clip><note>n</note>" + deep + "</xmeml>";
}

// A document nested deeper than any real file is refused with a warning by
// every format, on the smallest stack an import runs on: the import fails, it
// does not read as a file without values.
void TestMetadataXMLReader::deepDocumentsAreRefused()
{
    QFETCH(int, format);
    QFETCH(QByteArray, document);
    MessageLog log;
    const ImportAsset result = TestSupport::onThreadStack([&] {
        return readWith(mappingOf(AssetIO::ImportExportFormat(format), {custom("//note", "Note")}), document,
                        assetNamed("/m/A.mov", "A"));
    });
    QVERIFY(!result.asset.customValue("Note").isValid());
    QVERIFY2(result.messages.contains("Unable to parse file"), qPrintable(result.messages.join("\n")));
    QVERIFY2(log.contains(QtWarningMsg, "nested deeper than 256"), qPrintable(log.warningText()));
}

void TestMetadataXMLReader::readsTheFileOncePerImport_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("criteria");
    auto repeated = [](const char *head, const char *item, const char *tail) {
        QByteArray xml = head;
        for (int i = 1; i <= 50; ++i)
            xml += QByteArray(item).replace("%1", QByteArray::number(i));
        return xml + tail;
    };
    QTest::newRow("plain XML") << int(AssetIO::ImportExportXML)
                               << repeated("<r>", "<take n=\"%1\">T%1</take>", "</r>") << "//take[1]";
    QTest::newRow("KELM XML") << int(AssetIO::ImportExportKelmXML)
                              << repeated("<kelm version=\"2\"><clips>", "<clip name=\"C%1\"><comment>c%1</comment></clip>",
                                          "</clips></kelm>")
                              << "//clip[1]/comment";
    QTest::newRow("FCP 7") << int(AssetIO::ImportExportFCPXML)
                           << repeated("<xmeml version=\"5\">", "<clip id=\"%1\"><name>C%1</name></clip>", "</xmeml>")
                           << "//clip[1]/name";
    QTest::newRow("EVS") << int(AssetIO::ImportExportEVSXML)
                         << repeated("<EVS_Metadatas><Clip><Name>E</Name>", "<Keyword>k%1</Keyword>",
                                     "</Clip></EVS_Metadatas>")
                         << "//Keyword[1]";
    QTest::newRow("Sports Code") << int(AssetIO::ImportExportSportsCodeXML)
                                 << repeated("<file><ALL_INSTANCES>",
                                             "<instance><ID>%1</ID><start>%1</start><end>%1.5</end><code>c</code>"
                                             "</instance>",
                                             "</ALL_INSTANCES></file>")
                                 << "//instance[1]/code";
}

void TestMetadataXMLReader::readsTheFileOncePerImport()
{
    QFETCH(int, format);
    QFETCH(QByteArray, document);
    QFETCH(QString, criteria);
    const Kelm::MetadataMapping mapping =
        mappingOf(AssetIO::ImportExportFormat(format), {custom(criteria, "First")});
    // The reader an import makes for its mapping, over one opened file.
    const QSharedPointer<AssetIO::MetadataReader> reader = AssetIO::metadataReaderFor(mapping);
    CountingBuffer file;
    file.setData(document);
    file.open(QIODevice::ReadOnly);
    QStringList values;
    int passesForTheFirst = 0;
    for (int i = 1; i <= 20; ++i) {
        const ImportAsset result = AssetIO::readMetaData(reader, &file, assetNamed(QString("/m/C%1.mov").arg(i)), true);
        values.append(result.asset.customValue("First").toString());
        file.seek(0);
        if (i == 1)
            passesForTheFirst = file.passes;
    }
    QVERIFY2(!values.first().isEmpty(), qPrintable(values.join(',')));
    QCOMPARE(values.count(values.first()), 20);
    // The format's parser, the namespace scan and the query's document read
    // the file for the first asset; the other 19 read it no more.
    QVERIFY2(passesForTheFirst > 0 && passesForTheFirst <= 3, qPrintable(QString::number(passesForTheFirst)));
    QCOMPARE(file.passes, passesForTheFirst);
}

void TestMetadataXMLReader::hostileNamespaceReadsAsItsPlainTwin_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("minuses");
    for (int i = 0; i < hostileCases().size(); ++i) {
        QTest::addRow("%s, stack overflow", hostileCases().at(i).name) << i << 30000;
        QTest::addRow("%s, minutes of compiling", hostileCases().at(i).name) << i << 10000;
    }
}

// A namespace URI is the file's text: whatever it holds, the file reads as
// the same file with a plain URI, on the smallest stack an import runs on.
void TestMetadataXMLReader::hostileNamespaceReadsAsItsPlainTwin()
{
    QFETCH(int, index);
    QFETCH(int, minuses);
    const HostileCase &c = hostileCases().at(index);
    const Kelm::MetadataMapping mapping = mappingOf(c.format, c.fields);
    const ImportAsset twin = readWith(mapping, withNamespaces(c.document, plainNamespace), assetNamed(c.asset));
    QCOMPARE(twin.messages, QStringList());
    QCOMPARE(twin.asset.customValue("Notes").toString(), c.notes);
    QElapsedTimer clock;
    clock.start();
    const ImportAsset hostile = TestSupport::onThreadStack([&] {
        return readWith(mapping, withNamespaces(c.document, hostileNamespace(minuses)), assetNamed(c.asset));
    });
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString("the read took %1 ms").arg(clock.elapsed())));
    QCOMPARE(describe(hostile), describe(twin));
}

void TestMetadataXMLReader::namespaceUrisAreReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("warning");
    const QByteArray amp = "http://x.example/?a=1&amp;b=2";
    QTest::newRow("& in the default namespace") << "<r xmlns='" + amp + "'><scene>12B</scene></r>" << "/r/scene"
                                                << "12B" << QString();
    QTest::newRow("& in a namespace the rule names")
        << "<r xmlns:b='" + amp + "'><b:take>3</b:take></r>" << "//b:take" << "3" << QString();
    QTest::newRow("& in a namespace no rule names")
        << "<r xmlns:b='" + amp + "'><take>3</take><b:x/></r>" << "//take" << "3" << QString();
    QTest::newRow("quotes") << QByteArray("<r xmlns:q='urn:\"q\"'><q:take>4</q:take></r>") << "//q:take" << "4" << QString();
    QTest::newRow("quotes in the default namespace")
        << QByteArray("<r xmlns='urn:\"q\";'><take>4</take></r>") << "//take" << "4" << QString();
    QTest::newRow("braces, tab and line ends")
        << QByteArray("<r xmlns:q='urn:{q}&#9;&#13;&#10;&#13;x'><q:take>5</q:take></r>") << "//q:take" << "5" << QString();
    QTest::newRow("characters beyond the first plane")
        << QByteArray("<r xmlns:q='urn:\xf0\x9f\x8e\xac'><q:take>6</q:take></r>") << "string(//q:take)" << "6" << QString();
    QTest::newRow("the xml prefix declared")
        << QByteArray("<r xmlns:xml='http://www.w3.org/XML/1998/namespace'><take xml:lang='en'>7</take></r>")
        << "//take[@xml:lang='en']" << "7" << QString();
    QTest::newRow("a prefix that is a prefix of another")
        << QByteArray("<r xmlns:b='urn:b' xmlns:bb='urn:bb'><bb:take>8</bb:take><b:take>9</b:take></r>")
        << "//bb:take" << "8" << QString();
    QTest::newRow("a long URI no rule names")
        << "<r xmlns:long='urn:" + QByteArray(199999, '"').replace("\"", "&quot;") + "'><take>10</take></r>"
        << "//take" << "10" << "MetadataXMLReader::documentNamespaces: ignored 1 namespace declarations";
    QTest::newRow("prefixes with punctuation")
        << QByteArray("<r xmlns:a.b-c_d='urn:ab'><a.b-c_d:take>11</a.b-c_d:take></r>") << "//a.b-c_d:take" << "11"
        << QString();
    // Prefixes that are words of the query language, or its own prefixes.
    for (const char *prefix : {"declare", "return", "element", "child", "node", "text", "if", "fn", "xs", "local", "xsi",
                               "namespace", "default", "order", "typeswitch"}) {
        const QByteArray p(prefix);
        QTest::addRow("the prefix %s", prefix)
            << "<r xmlns:" + p + "='urn:" + p + "'><" + p + ":take>13</" + p + ":take><take>0</take></r>"
            << "//" + QString::fromLatin1(p) + ":take" << "13" << QString();
    }
    QTest::newRow("a prefix beyond ASCII")
        << QByteArray("<r xmlns:\xc3\xa9t\xc3\xa9='urn:e'><\xc3\xa9t\xc3\xa9:take>12</\xc3\xa9t\xc3\xa9:take></r>")
        << QString::fromUtf8("//\xc3\xa9t\xc3\xa9:take") << "12" << QString();
}

// Namespace URIs holding what a query's strings treat apart still name their
// namespace, and those the rules do not name change nothing.
void TestMetadataXMLReader::namespaceUrisAreReadAsWritten()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, criteria);
    QFETCH(QString, value);
    QFETCH(QString, warning);
    MessageLog log;
    const ImportAsset result = readWith(mappingOf(AssetIO::ImportExportXML, {custom(criteria, "Value")}), xml);
    QCOMPARE(result.messages, QStringList());
    QCOMPARE(result.asset.customValue("Value").toString(), value);
    QCOMPARE(log.warnings().size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMetadataXMLReader::elementsOfManyAttributesAreRefusedAtOnce_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("value");
    const auto element = [](int count) {
        QByteArray xml = "<r><e";
        for (int i = 0; i < count; ++i)
            xml += " a" + QByteArray::number(i % 3000) + "_" + QByteArray::number(i / 3000) + "='v'";
        return xml + "/><take>7</take></r>";
    };
    QTest::newRow("at the bound") << element(1024) << "7";
    // The stream reader took 13 s over this element, in one step, for each
    // reading of the file.
    QTest::newRow("60,000 attributes") << element(60000) << QString();
    QByteArray names = "<r";
    for (int i = 0; i < 5000; ++i)
        names += " a" + QByteArray::number(i) + "='v" + QByteArray::number(i) + "'";
    QTest::newRow("5,000 attribute names on one element") << names + "><take>7</take></r>" << QString();
}

// What a query's parser would take in a time that grows with the square of
// the element's attributes is refused before it reads.
void TestMetadataXMLReader::elementsOfManyAttributesAreRefusedAtOnce()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, value);
    MessageLog log;
    QElapsedTimer clock;
    clock.start();
    const ImportAsset result =
        readWith(mappingOf(AssetIO::ImportExportXML, {custom("string(//take)", "Value")}), xml);
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    const bool readable =
        AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportXML, {}, "string(//take)"), &buffer);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString("the reads took %1 ms").arg(clock.elapsed())));
    if (value.isNull()) {
        QCOMPARE(result.messages, QStringList{"Unable to parse file"});
        QVERIFY(!readable);
        QVERIFY2(log.contains(QtWarningMsg,
                              "MetadataXMLReader: refused: an element with more than 1024 attributes"),
                 qPrintable(log.warningText()));
    } else {
        QCOMPARE(result.messages, QStringList());
        QCOMPARE(result.asset.customValue("Value").toString(), value);
        QVERIFY(readable);
    }
}

void TestMetadataXMLReader::documentsNamingTooMuchAreRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("value");
    auto repeated = [](const char *head, const char *item, int count, const char *tail) {
        QByteArray xml = head;
        for (int i = 0; i < count; ++i)
            xml += QByteArray(item).replace("%1", QByteArray::number(i));
        return xml + tail;
    };
    QTest::newRow("names at the bound") << repeated("<r>", "<e%1>v%1</e%1>", 3000, "</r>") << "string(//e2999)"
                                        << "v2999";
    QTest::newRow("namespaces at the bound")
        << repeated("<r>", "<p%1:x xmlns:p%1='urn:n%1'>v%1</p%1:x>", 250, "</r>") << "string(/r/p249:x)" << "v249";
    QTest::newRow("element names") << repeated("<r>", "<e%1>v%1</e%1>", 5000, "</r>") << "string(//e404)" << QString();
    // Over elements: one element of thousands is refused for its attributes.
    QTest::newRow("attribute names") << repeated("<r>", "<e a%1='v%1'/>", 5000, "</r>") << "string(//e/@a404)"
                                     << QString();
    QTest::newRow("processing instructions")
        << repeated("<r>", "<?t%1 x?>", 5000, "<e>v</e></r>") << "string(//e)" << QString();
    QTest::newRow("prefixes") << repeated("<r", " xmlns:p%1='urn:p'", 600, "><p7:take>7</p7:take></r>")
                              << "string(//p7:take)" << QString();
    QTest::newRow("namespaces") << repeated("<r>", "<x xmlns='urn:n%1'>v%1</x>", 600, "<y>y</y></r>")
                                << "string(/r/y)" << QString();
}

// A query tells apart only so many names, namespaces and prefixes: a document
// with more is refused, where a query would read elements it does not name.
void TestMetadataXMLReader::documentsNamingTooMuchAreRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, criteria);
    QFETCH(QString, value);
    MessageLog log;
    const ImportAsset result = readWith(mappingOf(AssetIO::ImportExportXML, {custom(criteria, "Value")}), xml);
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    const bool readable = AssetIO::canReadMetaData(mappingOf(AssetIO::ImportExportXML, {}, criteria), &buffer);
    if (value.isNull()) {
        QCOMPARE(result.messages, QStringList{"Unable to parse file"});
        QVERIFY(!result.asset.customValue("Value").isValid());
        QVERIFY(!readable);
        QVERIFY2(log.contains(QtWarningMsg, "MetadataXMLReader: refused: more than 3072 names"),
                 qPrintable(log.warningText()));
    } else {
        QCOMPARE(result.messages, QStringList());
        QCOMPARE(result.asset.customValue("Value").toString(), value);
        QVERIFY(readable);
    }
}

void TestMetadataXMLReader::stopEndsAHostileImport_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < hostileCases().size(); ++i)
        QTest::addRow("%s", hostileCases().at(i).name) << i;
}

// A stop asked as the first query of an import is about to run ends the
// import before the next: no query of a file keeps the thread for long.
void TestMetadataXMLReader::stopEndsAHostileImport()
{
    QFETCH(int, index);
    const HostileCase &c = hostileCases().at(index);
    QList<QVariantMap> fields = c.fields;
    fields += c.fields;
    const Kelm::MetadataMapping mapping = mappingOf(c.format, fields);
    const QByteArray document = withNamespaces(c.document, hostileNamespace(10000));
    const StopAtFirstQuery stop;
    ImportAsset result;
    QThread *thread = QThread::create([&] { result = readWith(mapping, document, assetNamed(c.asset)); });
    const auto cleanUp = qScopeGuard([thread] {
        thread->wait();
        delete thread;
    });
    thread->start();
    const bool ended = thread->wait(10000);
    QVERIFY2(ended, "the import went on for 10 s");
    QVERIFY(stop.asked());
    QVERIFY2(stop.sinceAsked() < 3000, qPrintable(QString("the import ended %1 ms after the stop").arg(stop.sinceAsked())));
    QCOMPARE(result.messages, QStringList{AssetIO::importStoppedText()});
}

QTEST_GUILESS_MAIN(TestMetadataXMLReader)
#include "tst_metadataxmlreader.moc"
