#include "assetio/metadataimportdefault.h"
#include "browser/assetentry.h"

#include "assets/assetsfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using AssetIO::ImportAsset;
using AssetIO::MetaDataImportDefault;

namespace {

Kelm::MetadataMapping notesMapping()
{
    Kelm::MetadataMapping mapping;
    mapping.setName("notes");
    mapping.setBaseFormat(AssetIO::ImportExportXML);
    Kelm::MetadataFieldMapping notes;
    // The custom field is named as users see it; the value reaches its database key only through
    // the field list handed to run(), where notesField() maps Notes to field_7.
    notes.fromJSON(QVariantMap{{"match_criteria", "//note"}, {"custom_field", "Notes"}, {"type", "QString"},
                               {"overwrite_behaviour", 1}});
    Kelm::MetadataFieldMapping scene;
    scene.fromJSON(QVariantMap{{"match_criteria", "//scene"}, {"fixed_field", "SCENE"}, {"overwrite_behaviour", 1}});
    mapping.setFieldMappings({notes, scene});
    // The rule is added to the mapping's own JSON, so the name, format and field mappings set
    // above go back in together with it.
    QVariantMap json = mapping.toJSON().toMap();
    // The mapping fits only files with a note element. XML names are case-sensitive, so the NOTES
    // elements of a catalogue file do not count.
    json.insert("content_match_rule", "//note");
    mapping.fromJSON(json);
    return mapping;
}

Kelm::CustomMetaDataFieldData notesField()
{
    Kelm::CustomMetaDataFieldData f;
    f.setName("Notes");
    f.setDbKey("field_7");
    f.setType(QMetaType::QString);
    f.setExtends(Kelm::CustomMetaDataField::Assets);
    return f;
}

// Setting the clip name marks it as modified. Clearing the marks makes the asset look freshly
// loaded, so a mark found after an import was put there by the import.
ImportAsset named(const QString &path, const QString &clipName)
{
    ImportAsset asset;
    asset.name = path;
    asset.clip.metadata().setClipName(clipName);
    asset.clip.metadata().clearModified();
    return asset;
}

} // namespace

class TestMetaDataImportDefault : public QObject
{
    Q_OBJECT

private slots:
    void oneAsset();
    void severalAssets();
    void failures();
    void writesOnlyWhatTheFileSet();
    void stillsAndFilesAreNamedByTheirMedia_data();
    void stillsAndFilesAreNamedByTheirMedia();

private:
    AssetsFixture m_fixture;
    // Writes into the directory shared by all tests of the class and returns the full path.
    // Reusing a name replaces the earlier content.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_dir;
};

void TestMetaDataImportDefault::oneAsset()
{
    const QString file = write("one.xml", "<r><note>good take</note><scene>12</scene></r>");
    MetaDataImportDefault importer;
    QList<Kelm::CustomMetaDataFieldData> fields{notesField()};
    // The sidecar names no clip at all; its values still land on the asset, the only one given.
    QVERIFY(importer.run(file, notesMapping(), {named("/media/A001.mov", "A001")}, fields));
    const QString report = importer.report();
    QVERIFY2(report.startsWith("\nFile name:\tA001\n"), qPrintable(report));
    QVERIFY(report.contains("\nClip name:\tA001\nComments:\t\nScene:\t12\nTake:\t\nProject:\t\nTape:\t\n"));
    QVERIFY(report.contains("Custom Metadata:\n\nNotes:\tgood take\n"));
    QVERIFY(report.endsWith("\n----------------------------------------------------------------\n"));
    QCOMPARE(importer.assets().first().asset.customValue("field_7").toString(), QString("good take"));
    // The scene the file set is marked to be written; the untouched name is not.
    QVERIFY(importer.assets().first().clip.metadata().isFieldModified(Kelm::ClipMetaData::SceneField));
    QVERIFY(!importer.assets().first().clip.metadata().isFieldModified(Kelm::ClipMetaData::ClipNameField));
}

// Of the two records in the file one belongs to a given asset, and of the two given assets one has
// a record. The run still succeeds, and each side left over is named in the report.
void TestMetaDataImportDefault::severalAssets()
{
    const QString file = write("catalog.xml", "<CLIPS><CLIP INDEX=\"1\"><NAME>A.mov</NAME><NOTES>first</NOTES></CLIP>"
                                              "<CLIP INDEX=\"2\"><NAME>Z.mov</NAME><NOTES>other</NOTES></CLIP></CLIPS>");
    MetaDataImportDefault importer;
    QList<Kelm::CustomMetaDataFieldData> fields;
    // The mapping does not fit a CatDV file: the built-in importer reads it.
    QVERIFY(importer.run(file, notesMapping(), {named("/m/A.mov", "A"), named("/m/C.mov", QString())}, fields));
    const QString report = importer.report();
    QVERIFY(report.contains("Comments:\tfirst\n"));
    // C got nothing (and has no name of its own); Z was not asked for.
    // Records without media files are named by their clip names.
    QVERIFY(report.contains("File name:\tC.mov\n\nImport warnings:\nFailed to import any meta data.\n"));
    QVERIFY(report.contains("Unexpected asset Z in imported XML."));
    QVERIFY(report.endsWith("No metadata for asset C.mov in imported XML."));
}

void TestMetaDataImportDefault::failures()
{
    MetaDataImportDefault importer;
    QList<Kelm::CustomMetaDataFieldData> fields;
    // With no assets to fill, the run succeeds with an empty report, although the file named here
    // was never written.
    QVERIFY(importer.run(m_dir.filePath("none.xml"), notesMapping(), {}, fields));
    QCOMPARE(importer.report(), QString());
    const QString missing = m_dir.filePath("missing.xml");
    QVERIFY(!importer.run(missing, notesMapping(), {named("/m/A.mov", "A")}, fields));
    QCOMPARE(importer.report(), QString("The file %1 does not exist.").arg(missing));
    // A failed run still keeps the assets it was given, with their own values.
    QCOMPARE(importer.assets().first().clip.metadata().clipName(), QString("A"));
    // The mapping is for XML, so a CSV file is refused. The same importer is used for each run
    // here, and the report must be that of the latest one.
    QVERIFY(!importer.run(write("x.csv", "a,b"), notesMapping(), {named("/m/A.mov", "A"), named("/m/B.mov", "B")},
                          fields));
    QCOMPARE(importer.report(), QString("Unsupported metadata format"));
}

void TestMetaDataImportDefault::writesOnlyWhatTheFileSet()
{
    QVERIFY(m_fixture.start());
    // The service takes the asset's change (one it refused would be read back).
    m_fixture.server.addRoute("PUT", "/assets/*", {TestSupport::HttpStandIn::json(QVariantMap())});
    Kelm::ClipData record = clipRecord(90, "A001");
    record.asset().setCustomValue("field_1", "kept");
    // Without this, the value just set would count as a change and be sent along with the imported
    // one.
    record.clearModified();
    const Kelm::ClipPtr clip(new Kelm::Clip(record, false));
    const AssetEntry entry(clip);
    MetaDataImportDefault importer;
    // The second field is known to the import as well, so its absence from the request shows that
    // unchanged values are left out, not that the field was unknown.
    Kelm::CustomMetaDataFieldData kept = notesField();
    kept.setName("Kept");
    kept.setDbKey("field_1");
    QList<Kelm::CustomMetaDataFieldData> fields{notesField(), kept};
    QVERIFY(importer.run(write("entry.xml", "<r><note>new</note></r>"), notesMapping(),
                         {MetaDataImportDefault::importAssetOf(entry)}, fields));
    QCOMPARE(importer.metaDataFor(entry).asset.customValue("field_7").toString(), QString("new"));
    // Earlier requests to the server are counted first, so that only those caused by the import
    // are looked at.
    const int before = m_fixture.server.requests().size();
    importer.import(entry);
    // Sent off the calling thread: the request comes a little later.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.server.requests().size(), before + 1, 10000);
    const auto requests = m_fixture.server.requests().mid(before);
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests.first().body.contains("field_7"));
    QVERIFY(!requests.first().body.contains("field_1"));
    // The record in memory takes the new value too, not just the service.
    QCOMPARE(clip->assetData()->customValue("field_7").toString(), QString("new"));
    // Applied once: the entry's import is used up.
    importer.import(entry);
    QCOMPARE(m_fixture.server.requests().size(), before + 1);
    // Once applied, the entry has no result left, and asking for it gives an asset without a name.
    QCOMPARE(importer.metaDataFor(entry).name, QString());
}

void TestMetaDataImportDefault::stillsAndFilesAreNamedByTheirMedia_data()
{
    QTest::addColumn<bool>("image");
    QTest::newRow("image") << true;
    QTest::newRow("file") << false;
}

// An import names each asset by its media file, stills and plain files too.
void TestMetaDataImportDefault::stillsAndFilesAreNamedByTheirMedia()
{
    QFETCH(bool, image);
    const QString media = write(image ? "still.jpg" : "notes.pdf", "x");
    Kelm::FileLocationData location;
    // The location refers to a file that really exists, and its absolute path is what the asset
    // must be named by.
    location.setFileInfo(QFileInfo(media));
    AssetEntry entry;
    if (image) {
        Kelm::ImageEssenceData record;
        record.setFile(location);
        entry = AssetEntry(Kelm::ImagePtr(new Kelm::Image(record, false)));
    } else {
        // A plain file is built straight from its location, while a still needs an image record
        // around it.
        entry = AssetEntry(Kelm::FilePtr(new Kelm::File(location, false)));
    }
    const ImportAsset asset = MetaDataImportDefault::importAssetOf(entry);
    QCOMPARE(asset.name, QFileInfo(media).absoluteFilePath());

    const QString file = write("still.xml", "<r><note>sunset</note></r>");
    MetaDataImportDefault importer;
    QList<Kelm::CustomMetaDataFieldData> fields{notesField()};
    QVERIFY(importer.run(file, notesMapping(), {asset}, fields));
    const QString report = importer.report();
    // The asset is named by the full path, but the report shows only the file name, such as
    // still.jpg.
    QVERIFY2(report.startsWith(QStringLiteral("\nFile name:\t%1\n").arg(QFileInfo(media).fileName())),
             qPrintable(report));
    // Looking the result up by entry must arrive at the same name that importAssetOf() gave the
    // asset, or the imported value would not be found.
    QCOMPARE(importer.metaDataFor(entry).asset.customValue("field_7").toString(), QString("sunset"));
}

QTEST_MAIN(TestMetaDataImportDefault)
#include "tst_metadataimportdefault.moc"
