/*
 * Checks how metadata files become ImportAsset data: which importer the factory picks for a file,
 * what the mapping importer and the built-in readers deliver, and how the result is merged into
 * the assets of the caller. The helpers build fields, mappings and assets in memory, and write()
 * puts input files into a temporary folder that the tests share. Mappings name a field by its
 * title, while the values end up in the asset under the field's database key, so most checks look
 * for "field_1" and not for "Notes". The import functions report failure as a text and success as
 * an empty one.
 */
#include "assetio/metadataaaf.h"
#include "assetio/metadatacatdvxml.h"
#include "assetio/metadataevsxml.h"
#include "assetio/metadatafactory.h"
#include "assetio/metadatafcpxml.h"
#include "assetio/metadatakelmxml.h"
#include "assetio/metadatamapping.h"
#include "assetio/metadatasportscodexml.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QtTest>

using AssetIO::ImportAsset;
using Media::FrameRate;
using TestSupport::MessageLog;

namespace {

// The name is what a mapping refers to, the key is where the value is stored. The defaults
// describe a text field of assets; tests pass the last two arguments to get the kinds that must be
// left out.
Kelm::CustomMetaDataFieldData field(const QString &name, const QString &key, int type = QMetaType::QString,
                                    Kelm::CustomMetaDataField::Extends extends = Kelm::CustomMetaDataField::Assets)
{
    Kelm::CustomMetaDataFieldData f;
    f.setName(name);
    f.setDbKey(key);
    f.setType(type);
    f.setExtends(extends);
    return f;
}

// The mapping has a single rule that copies the content of each note element into the field titled
// "Notes". The two match rules decide whether the factory considers the mapping to fit a file.
Kelm::MetadataMapping xmlMapping(const QString &name, const QString &fileRule, const QString &contentRule,
                                 AssetIO::ImportExportFormat format = AssetIO::ImportExportXML, int allowedRule = 1)
{
    Kelm::MetadataMapping mapping;
    mapping.setName(name);
    mapping.setBaseFormat(format);
    Kelm::MetadataFieldMapping f;
    f.fromJSON(QVariantMap{{"match_criteria", "//note"}, {"custom_field", "Notes"}, {"type", "QString"},
                           {"overwrite_behaviour", 1}, {"allowed_values_rule", allowedRule}});
    mapping.setFieldMappings({f});
    // The match rules are put in through the JSON form: what the setters stored is exported, the
    // two keys are added, and the whole is read back. The setters must therefore run first, or
    // their values would be missing from the JSON.
    QVariantMap json = mapping.toJSON().toMap();
    json.insert("file_name_match_rule", fileRule);
    json.insert("content_match_rule", contentRule);
    mapping.fromJSON(json);
    return mapping;
}

// With an invalid rate, such as a default FrameRate(), the clip gets no video at all. That is how
// the tests make an asset whose frame rate is unknown.
ImportAsset withRate(const QString &path, const FrameRate &rate)
{
    ImportAsset asset;
    asset.name = path;
    if (rate.isValid()) {
        Kelm::VideoEssenceData video;
        video.setFrameRate(rate);
        asset.clip.setVideo({video});
    }
    return asset;
}

// Also false for a null importer, so a factory that found nothing fails the check instead of
// crashing it. Classes derived from T count as T.
template<class T>
bool is(const QSharedPointer<AssetIO::MetaDataImportBase> &importer)
{
    return importer && dynamic_cast<T *>(importer.data());
}

} // namespace

// Each test builds its own data, so the order does not matter; only the temporary folder is
// shared, and file names differ between tests.
class TestMetaDataImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mappingImportReadsOncePerAsset();
    void keysBackToNames();
    void allowedValues_data();
    void allowedValues();
    void importOneFile();
    void importerChoice();
    void builtInReaders();
    void importForAssets();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

void TestMetaDataImport::initTestCase() { QVERIFY(m_dir.isValid()); }

// Returns the full path, or an empty string if the file cannot be opened. The file is closed when
// the function returns, so its content is on disk before a caller imports it. An existing file of
// the same name is replaced.
QString TestMetaDataImport::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return file.fileName();
}

void TestMetaDataImport::mappingImportReadsOncePerAsset()
{
    const QSharedPointer<AssetIO::MetaDataImportBase> importer =
        AssetIO::MetaDataMapping::create(xmlMapping("m", "*.xml", "//note"));
    QList<ImportAsset> assets{withRate("/m/a.mov", FrameRate()), withRate("/m/b.mov", FrameRate())};
    QList<Kelm::CustomMetaDataFieldData> fields{field("Notes", "field_1")};
    int calls = 0;
    // Both assets have to receive the note. The callback pairs an asset of the list with an
    // imported one by name, and the counter shows that it was really asked, at least once per
    // asset.
    AssetIO::MetaDataImportBase::importAssets(importer, "<r><note>n</note></r>", assets, fields,
                                              [&calls](const ImportAsset &e, const ImportAsset &i) {
                                                  ++calls;
                                                  return e.name == i.name;
                                              });
    // Still two: the results were merged into the assets given, and nothing was appended as
    // unexpected.
    QCOMPARE(assets.size(), 2);
    for (const ImportAsset &asset : assets)
        QCOMPARE(asset.asset.customValue("field_1").toString(), QString("n"));
    QVERIFY(calls >= 2);

    // No assets: one read for an empty asset, appended as unexpected.
    QList<ImportAsset> none;
    AssetIO::MetaDataImportBase::importAssets(AssetIO::MetaDataMapping::create(xmlMapping("m", "*.xml", "//note")),
                                              "<r><note>n</note></r>", none, fields, {});
    QCOMPARE(none.size(), 1);
    QVERIFY(none.first().messages.last().startsWith("Unexpected asset"));
}

void TestMetaDataImport::keysBackToNames()
{
    AssetIO::MetaDataMapping importer(xmlMapping("m", "*.xml", "//note"));
    // Three custom values, one survivor: "field_1" is an asset field and is renamed to "Camera",
    // "field_2" belongs to log entries, and "field_9" is not among the fields. The last two are
    // dropped and do not keep their keys.
    importer.fields = {field("Camera", "field_1"), field("Log", "field_2", QMetaType::QString,
                                                         Kelm::CustomMetaDataField::Logs)};
    ImportAsset asset;
    asset.asset.setCustom({{"field_1", "A"}, {"field_2", "log"}, {"field_9", "unknown"}});
    AssetIO::customKeysToNames(importer, asset);
    QCOMPARE(asset.asset.custom(), (QVariantMap{{"Camera", "A"}}));
}

// Each row starts from an allowed list that holds just "a", set up in allowedValues(). The last
// column is the list expected after the update.
void TestMetaDataImport::allowedValues_data()
{
    // Names and types of the columns must match the QFETCH lines in allowedValues(). The enum
    // values are cast to int in the rows for the same reason.
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("extends");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("allowed");
    const int assets = Kelm::CustomMetaDataField::Assets;
    QTest::newRow("known") << 0 << assets << int(QMetaType::QString) << QVariant("a") << QStringList{"a"};
    QTest::newRow("new, rule 0") << 0 << assets << int(QMetaType::QString) << QVariant("b") << QStringList{"a", "b"};
    // Rule 0 adds a new value to the list, rule 1 leaves the list as it is.
    QTest::newRow("new, rule 1") << 1 << assets << int(QMetaType::QString) << QVariant("b") << QStringList{"a"};
    // A list value is taken item by item: "c" is new and appended, "a" is known, "b" is appended,
    // and the second "c" is known by then. This gives a, c, b, in order of first appearance and
    // not sorted.
    QTest::newRow("list") << 0 << assets << int(QMetaType::QString) << QVariant(QStringList{"c", "a", "b", "c"})
                          << QStringList{"a", "c", "b"};
    QTest::newRow("log entry field") << 0 << int(Kelm::CustomMetaDataField::Logs) << int(QMetaType::QString)
                                     << QVariant("b") << QStringList{"a"};
    // A field that is not text keeps its list even under rule 0, as does the log-entry field
    // above.
    QTest::newRow("not text") << 0 << assets << int(QMetaType::Int) << QVariant("b") << QStringList{"a"};
}

void TestMetaDataImport::allowedValues()
{
    QFETCH(int, rule);
    QFETCH(int, extends);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QStringList, allowed);
    // The rule travels inside the mapping's field entry, which names "Notes"; the field below
    // needs that same title for the two to be connected.
    AssetIO::MetaDataMapping importer(xmlMapping("m", "*.xml", "//note", AssetIO::ImportExportXML, rule));
    Kelm::CustomMetaDataFieldData notes =
        field("Notes", "field_1", type, Kelm::CustomMetaDataField::Extends(extends));
    Kelm::CustomMetaDataFieldValuesDataValue a;
    a.setValue("a");
    Kelm::CustomMetaDataFieldValuesData values;
    values.setValues({a});
    notes.setAllowedValues(values);
    importer.fields = {notes};
    ImportAsset asset;
    asset.asset.setCustomValue("field_1", value);
    // Changes the importer's own copy of the fields, so the outcome is read from importer.fields
    // and not from the local variable.
    importer.updateAllowedValues(asset);
    QStringList texts;
    for (const auto &v : importer.fields.first().allowedValues().values())
        texts << v.value();
    QCOMPARE(texts, allowed);
}

void TestMetaDataImport::importOneFile()
{
    QList<Kelm::CustomMetaDataFieldData> fields{field("Notes", "field_1")};
    ImportAsset asset = withRate("/m/a.mov", FrameRate());
    asset.asset.setComment("before");
    const QString missing = m_dir.filePath("none.xml");
    // The error text contains the path, and the asset must come out untouched.
    QCOMPARE(AssetIO::importMetaData(missing, asset, fields, xmlMapping("m", "*.xml", "//note")),
             QString("The file %1 does not exist.").arg(missing));
    QCOMPARE(asset.asset.comment(), QString("before"));
    // The chosen mapping reads whatever the file is named.
    const QString file = write("sidecar.txt", "<r><note>from file</note></r>");
    QCOMPARE(AssetIO::importMetaData(file, asset, fields, xmlMapping("m", "*.xml", "//note")), QString());
    // Only the mapped field is filled in. The name and the comment that the asset had before are
    // kept, although the file provides neither.
    QCOMPARE(asset.name, QString("/m/a.mov"));
    QCOMPARE(asset.asset.customValue("field_1").toString(), QString("from file"));
    QCOMPARE(asset.asset.comment(), QString("before"));
}

void TestMetaDataImport::importerChoice()
{
    using Factory = AssetIO::MetaDataFactory;
    // The suffix is compared without regard to case, here ".XML"; the content then decides between
    // the XML formats.
    QVERIFY(is<AssetIO::MetaDataFCPXML>(Factory::create("/x/A.XML", "<xmeml><clip/></xmeml>", {})));
    QVERIFY(is<AssetIO::MetaDataCatDVXML>(Factory::create("a.xml", "<CLIPS><CLIP/></CLIPS>", {})));
    // The program's own XML stays its own with a CLIP element inside.
    QVERIFY(is<AssetIO::MetaDataKelmXML>(Factory::create("a.xml", "<kelm><clip><CLIP/></clip></kelm>", {})));
    // ALL_INSTANCES decides here, even though a clip element follows it.
    QVERIFY(is<AssetIO::MetaDataSportsCodeXML>(Factory::create("a.xml", "<f><ALL_INSTANCES/><clip/></f>", {})));
    // For AAF the suffix alone is enough; the content is not looked at for the choice.
    QVERIFY(is<AssetIO::MetaDataAAF>(Factory::create("a.aaf", "whatever", {})));
    QVERIFY(is<AssetIO::MetaDataEVSXML>(Factory::create("a.xml", "<EVS_Metadatas/>", {})));
    // The suffix must fit as well: a clip element does not help a .csv file. An XML file with no
    // known element is refused too, and in both cases the result is null.
    QVERIFY(!Factory::create("a.csv", "<clip/>", {}));
    QVERIFY(!Factory::create("a.xml", "<other/>", {}));
    // An XML error ends the look: what follows it is not seen.
    QVERIFY(!Factory::create("a.xml", "<r><oops <xmeml/></r>", {}));

    // The choice reads a file once, even one that passes every row.
    QLoggingCategory::setFilterRules(QStringLiteral("assetio.xmlscan.debug=true"));
    for (const QByteArray &bytes : {QByteArray("<kelm><clip><CLIP/></clip></kelm>"), QByteArray("<other/>"),
                                    QByteArray("<f><EVS_Metadatas/></f>")}) {
        // A new log for each input, so that the count covers one createBuiltIn() call only.
        MessageLog scans;
        Factory::createBuiltIn("xml", bytes);
        const QList<MessageLog::Message> messages = scans.messages();
        QCOMPARE(int(std::count_if(messages.cbegin(), messages.cend(),
                                   [](const MessageLog::Message &m) { return m.category == "assetio.xmlscan"; })),
                 1);
    }
    QLoggingCategory::setFilterRules(QString());

    // A fitting file mapping wins, whatever comes first; a device mapping
    // serves when none fits; a file mapping that does not fit is passed.
    const Kelm::MetadataMapping device = xmlMapping("device", "*", "", AssetIO::ImportExportP2Device);
    const Kelm::MetadataMapping fits = xmlMapping("fits", "*.xml", "//note");
    // Its file rule fits every .xml name used below, but none of those files has a lens element,
    // so it is passed over because of the content.
    const Kelm::MetadataMapping other = xmlMapping("other", "*.xml", "//lens");
    // Gives the name of the mapping behind an importer, or an empty string if there is no importer
    // or it works without a mapping.
    auto served = [](const QSharedPointer<AssetIO::MetaDataImportBase> &importer) {
        return importer && importer->mapping() ? importer->mapping()->name() : QString();
    };
    // The device mapping stands first in the list and would accept the file, yet the fitting file
    // mapping is preferred.
    QCOMPARE(served(Factory::create("a.xml", "<r><note/></r>", {device, fits})), QString("fits"));
    QCOMPARE(served(Factory::create("a.xml", "<r><note/></r>", {other, device})), QString("device"));
    // With no mapping that fits and no device mapping to fall back on, the built-in readers get
    // their turn.
    QVERIFY(is<AssetIO::MetaDataCatDVXML>(Factory::create("a.xml", "<CLIPS><CLIP/></CLIPS>", {other})));
}

void TestMetaDataImport::builtInReaders()
{
    MessageLog log;
    AssetIO::MetaDataAAF aaf;
    // Without the AAF SDK, reading gives no assets and leaves a warning; it does not throw.
    QVERIFY(aaf.read("x").isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "AAF SDK not available"));
    // Content that is not XML still yields one asset, not an empty list.
    QCOMPARE(AssetIO::MetaDataEVSXML().read("not xml").size(), 1);

    const QByteArray code = "<file><ALL_INSTANCES><instance><start>12.5</start><end>20</end><code>G</code>"
                            "</instance></ALL_INSTANCES></file>";
    AssetIO::MetaDataSportsCodeXML sports;
    // The file gives times in seconds, and turning them into timecodes takes a frame rate. The
    // reader looks for one in its assets, and the only asset here has none.
    sports.assets = {withRate("a", FrameRate())};
    QString message;
    // The reader throws a QString. If nothing were thrown, the message would stay empty and the
    // comparison below would fail.
    try {
        sports.read(code);
    } catch (const QString &thrown) {
        message = thrown;
    }
    QCOMPARE(message, QString("Unable to import SportsCodeXML - missing/invalid framerate"));
    sports.assets = {withRate("a", FrameRate(25, 1, false)), withRate("b", FrameRate(50, 1, false))};
    const QList<ImportAsset> read = sports.read(code);
    QCOMPARE(read.size(), 1);
    // Start 12.5 is 12 seconds plus half a second. Half a second is 25 frames at 50 frames per
    // second, but only 12.5 at 25, so frame 25 shows that the rate of asset "b" was used.
    QCOMPARE(read.first().logEntries.first().inTime().toString(), QString("00:00:12:25"));

    // The KELM XML importer writes what it reads.
    ImportAsset clip;
    clip.clip.metadata().setClipName("A001");
    clip.logEntries.append(Kelm::LogEntryData(QImage(), "entry", Media::Timecode(0, 0, 1, 0, FrameRate(25, 1, false)),
                                              Media::Timecode(0, 0, 2, 0, FrameRate(25, 1, false)), "c", 3));
    AssetIO::MetaDataKelmXML kelm;
    // Written and read back at once: the clip name and the number of log entries have to survive
    // the round trip.
    const QList<ImportAsset> back = kelm.read(kelm.write({clip}));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().clip.metadata().clipName(), QString("A001"));
    QCOMPARE(back.first().logEntries.size(), 1);
}

void TestMetaDataImport::importForAssets()
{
    // The catalogue names its clips "A.mov" and "B.mov", while the assets carry full paths.
    // sameAssetName has to pair them all the same, so that each comment reaches its own asset.
    const QString file = write("catalog.xml", "<CLIPS><CLIP INDEX=\"1\"><NAME>A.mov</NAME><NOTES>first</NOTES></CLIP>"
                                              "<CLIP INDEX=\"2\"><NAME>B.mov</NAME><NOTES>second</NOTES></CLIP></CLIPS>");
    ImportAsset a = withRate("/m/A.mov", FrameRate());
    a.clip.metadata().setClipName("A");
    ImportAsset b = withRate("/m/B.mov", FrameRate());
    b.clip.metadata().setClipName("B");
    QList<ImportAsset> assets{a, b};
    QList<Kelm::CustomMetaDataFieldData> fields;
    // This mapping does not fit, as the catalogue has no lens element, so a built-in reader does
    // the import.
    QList<Kelm::MetadataMapping> mappings{xmlMapping("other", "*.xml", "//lens")};
    QCOMPARE(AssetIO::importMetaDataForAssets(file, assets, fields, mappings, AssetIO::sameAssetName), QString());
    // The caller's list is changed: the mapping that did not fit is gone after the import.
    QCOMPARE(mappings.size(), 0);
    QCOMPARE(assets.size(), 2);
    QCOMPARE(assets.at(0).name, QString("/m/A.mov"));
    QCOMPARE(assets.at(0).asset.comment(), QString("first"));
    QCOMPARE(assets.at(1).asset.comment(), QString("second"));

    // Filled again because the import above emptied it. When the format is not supported, the list
    // is left as it was.
    mappings = {xmlMapping("other", "*.xml", "//lens")};
    QCOMPARE(AssetIO::importMetaDataForAssets(write("x.csv", "a,b"), assets, fields, mappings, {}),
             QString("Unsupported metadata format"));
    QCOMPARE(mappings.size(), 1);
    QList<ImportAsset> none;
    // The AAF reader is chosen by the suffix but delivers nothing, as in builtInReaders(). With no
    // assets given either, there is nothing to return, and this is reported as a failure.
    QCOMPARE(AssetIO::importMetaDataForAssets(write("y.aaf", "AAF"), none, fields, mappings, {}),
             QString("Failed to import any assets"));
}

// No widgets are used here, so an application object without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestMetaDataImport)
#include "tst_metadataimport.moc"
