#include "assetio/cachedmetadatacatdvxmlreader.h"
#include "assetio/metadatareader.h"
#include "assetio/metadataxmlreader.h"
#include "data/searchfield.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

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

const QByteArray catalog = "<CLIPS><CLIP INDEX=\"11\"><NAME>A.mov</NAME><NOTES>first</NOTES></CLIP>"
                           "<CLIP INDEX=\"12\"><NAME>B.mov</NAME><NOTES>second</NOTES>"
                           "<USER1 name=\"Camera\">B cam</USER1></CLIP></CLIPS>";

} // namespace

class TestMetadataXMLReader : public QObject
{
    Q_OBJECT

private slots:
    void convertMatch_data();
    void convertMatch();
    void combining_data();
    void combining();
    void namespaces();
    void failures();
    void unparsable();
    void canRead();
    void noOutsideResources();
    void catDVMatching();
    void catDVCache();
    void formatReaders();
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

void TestMetadataXMLReader::namespaces()
{
    const QByteArray xml = "<root xmlns=\"urn:d\" xmlns:b=\"urn:b\"><name>N</name><b:take>3</b:take></root>";
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    const MetadataXMLReader::NamespaceMap map = MetadataXMLReader::documentNamespaces(&buffer);
    QCOMPARE(MetadataXMLReader::namespaceDeclarations("//x", map),
             QString("declare default element namespace \"urn:d\";\ndeclare namespace b = \"urn:b\";\n//x"));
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

QTEST_GUILESS_MAIN(TestMetadataXMLReader)
#include "tst_metadataxmlreader.moc"
