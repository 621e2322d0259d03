/*
 * Tests the step that merges assets read from a sidecar into a caller's list, and the check a
 * sidecar file passes first. No real format is parsed: a stub importer returns a prepared list, so
 * a test builds its read assets in memory, runs the static importAssets and inspects the list it
 * changed in place. Remarks about an asset end up in that asset's own messages, while outright
 * failures are thrown as a QString, which a helper turns into a value that can be compared.
 */
#include "assetio/metadataimportbase.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QtTest>

using AssetIO::ImportAsset;
using Media::FrameRate;
using TestSupport::MessageLog;

namespace {

//! An importer that "reads" the assets it was given.
class FixedImporter : public AssetIO::MetaDataImportBase
{
public:
    explicit FixedImporter(QList<ImportAsset> result) : m_result(std::move(result)) {}
    // The bytes are ignored, so the "bytes" and "b" that the tests pass to importAssets are never
    // parsed and need no valid content.
    QList<ImportAsset> read(const QByteArray &) override { return m_result; }
    QByteArray write(const QList<ImportAsset> &) override { return {}; }

private:
    QList<ImportAsset> m_result;
};

// An invalid rate leaves the clip without any video essence, so passing a default FrameRate() is
// how the tests build a clip that has no rate.
ImportAsset clipAsset(const QString &name, const FrameRate &rate)
{
    ImportAsset asset;
    asset.clip.metadata().setClipName(name);
    if (rate.isValid()) {
        Kelm::VideoEssenceData video;
        video.setFrameRate(rate);
        asset.clip.setVideo({video});
    }
    return asset;
}

// The type is a QMetaType id. The name is what a file uses for the field, the key is what the
// value must be stored under after the import.
Kelm::CustomMetaDataFieldData field(const QString &name, const QString &key, int type, Kelm::CustomMetaDataField::Extends extends)
{
    Kelm::CustomMetaDataFieldData f;
    f.setName(name);
    f.setDbKey(key);
    f.setType(type);
    f.setExtends(extends);
    return f;
}

// Returns the thrown message, or a null string if the call returns normally. Only a QString is
// caught; an exception of another type leaves the helper and fails the test.
QString thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const QString &message) {
        return message;
    }
    return QString();
}

} // namespace

class TestMetaDataImportBase : public QObject
{
    Q_OBJECT

private slots:
    void sidecarRefusals();
    void unmatchedAssetsAreAppended();
    void matchedAssetTakesTheName();
    void nameLookUpMatchesTheScan();
    void frameRates();
    void customValuesAreReKeyed();
    void nothingImported();
};

void TestMetaDataImportBase::sidecarRefusals()
{
    QTemporaryDir dir;
    // The file is closed when the lambda's QFile goes out of scope, so the bytes are on disk
    // before the check opens the returned path.
    auto make = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    QCOMPARE(thrown([] { AssetIO::checkSidecarFile(QString()); }), QString("No import file specified."));
    const QString missing = dir.filePath("missing.xml");
    QCOMPARE(thrown([&] { AssetIO::checkSidecarFile(missing); }), QString("The file %1 does not exist.").arg(missing));
    // The upper-case suffix shows that the kind is recognised regardless of case. The one byte of
    // content keeps the refusal from being the one for an empty file.
    const QString docx = make("notes.DOCX", "x");
    QVERIFY(thrown([&] { AssetIO::checkSidecarFile(docx); }).contains("looks like a document"));
    const QString sheet = make("list.xlsx", "x");
    QVERIFY(thrown([&] { AssetIO::checkSidecarFile(sheet); }).contains("looks like a spreadsheet"));
    const QString empty = make("empty.txt", "");
    QCOMPARE(thrown([&] { AssetIO::checkSidecarFile(empty); }), QString("The file %1 was empty.").arg(empty));
    const QString text = make("ok.txt", "content");
    QCOMPARE(AssetIO::checkSidecarFile(text), QByteArray("content"));
    // One byte over the limit is refused before anything is read (a sparse file).
    QFile big(dir.filePath("big.xml"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(AssetIO::maximumSidecarSize + 1));
    big.close();
    QVERIFY(thrown([&] { AssetIO::checkSidecarFile(big.fileName()); }).contains("is too large to be a sidecar (max=250000000)"));
}

// The caller's list is empty and there is no match function, so the read asset has nothing to
// join: it is appended, with a message saying that it was not expected.
void TestMetaDataImportBase::unmatchedAssetsAreAppended()
{
    auto importer = QSharedPointer<FixedImporter>::create(QList<ImportAsset>{clipAsset("A", FrameRate())});
    QList<ImportAsset> assets;
    QList<Kelm::CustomMetaDataFieldData> fields;
    AssetIO::MetaDataImportBase::importAssets(importer, "bytes", assets, fields, nullptr);
    QCOMPARE(assets.size(), 1);
    QVERIFY(assets.first().messages.contains("Unexpected asset A in imported XML."));
}

void TestMetaDataImportBase::matchedAssetTakesTheName()
{
    ImportAsset existing = clipAsset("A", FrameRate());
    existing.name = "/media/A.mov";
    ImportAsset read = clipAsset("A", FrameRate());
    // The comment exists only on the read side and the path only on the existing side, so the
    // checks below can tell which side each value of the merged asset came from.
    read.asset.setComment("from file");
    auto importer = QSharedPointer<FixedImporter>::create(QList<ImportAsset>{read});
    QList<ImportAsset> assets{existing};
    QList<Kelm::CustomMetaDataFieldData> fields;
    AssetIO::MetaDataImportBase::importAssets(importer, "bytes", assets, fields, AssetIO::sameAssetName);
    QCOMPARE(assets.size(), 1);
    QCOMPARE(assets.first().name, QString("/media/A.mov"));
    QCOMPARE(assets.first().asset.comment(), QString("from file"));
    // Neither clip has a frame rate here, and that alone must not raise a remark.
    QVERIFY(assets.first().messages.isEmpty());
}

void TestMetaDataImportBase::nameLookUpMatchesTheScan()
{
    // Names shared by several assets, assets without a name, and clips the
    // file holds twice or that no asset has (the second of those joins the first).
    auto named = [](const QString &path, const QString &clip, const QString &comment) {
        ImportAsset asset = clipAsset(clip, FrameRate());
        asset.name = path;
        asset.asset.setComment(comment);
        return asset;
    };
    const QList<ImportAsset> given{named("/m/A.mov", "A", "1"), named("/m/B.mov", "B", "2"),
                                   named("/n/A.mov", "A", "3"), named("", "C", "4"), named("", "A", "5")};
    const QList<ImportAsset> read{named("", "A", "a"), named("", "Z", "z1"), named("", "A", "a2"),
                                  named("", "C", "c"), named("", "Z", "z2"), named("/m/B.mov", "B", "b")};
    // Runs one import on a fresh copy of the given assets, as importAssets alters its list. Each
    // resulting asset becomes a line "name|clip name|comment|messages", so comparing two outcomes
    // also compares their order and remarks.
    auto outcome = [&](const AssetIO::MetaDataImportBase::MatchFunction &match) {
        QList<ImportAsset> assets = given;
        QList<Kelm::CustomMetaDataFieldData> fields;
        AssetIO::MetaDataImportBase::importAssets(QSharedPointer<FixedImporter>::create(read), "bytes", assets, fields,
                                                  match);
        QStringList lines;
        for (const ImportAsset &asset : assets)
            lines << QStringList{asset.name, asset.clip.metadata().clipName(), asset.asset.comment(),
                                 asset.messages.join(';')}
                         .join('|');
        return lines;
    };
    // The lambda decides exactly as sameAssetName does but is a different callable, so an import
    // that handles that function specially cannot do so here. Both ways must give identical lists.
    const QStringList scanned =
        outcome([](const ImportAsset &a, const ImportAsset &b) { return AssetIO::sameAssetName(a, b); });
    QCOMPARE(outcome(AssetIO::sameAssetName), scanned);
    // Five given assets plus one appended for Z make six; the second Z adds no line of its own.
    QCOMPARE(scanned.size(), 6);
}

void TestMetaDataImportBase::frameRates()
{
    const FrameRate r25(25, 1, false), ntsc(30000, 1001, false);
    ImportAsset existing = clipAsset("A", r25);
    existing.asset.setClipID(4);
    ImportAsset noRate = clipAsset("B", FrameRate());
    noRate.asset.setClipID(5);
    QList<ImportAsset> assets{existing, noRate};
    // Three assets are read for two existing ones: both A entries join the first and B joins the
    // second, so nothing is appended.
    auto importer = QSharedPointer<FixedImporter>::create(
        QList<ImportAsset>{clipAsset("A", ntsc), clipAsset("B", r25), clipAsset("A", FrameRate())});
    QList<Kelm::CustomMetaDataFieldData> fields;
    AssetIO::MetaDataImportBase::importAssets(importer, "bytes", assets, fields, AssetIO::sameAssetName);
    QCOMPARE(assets.size(), 2);
    QVERIFY(assets.at(1).messages.contains("Existing clip has no frame rate set"));
    importer = QSharedPointer<FixedImporter>::create(QList<ImportAsset>{clipAsset("A", ntsc)});
    // Starts again from the untouched original, so that the exact comparison below sees only the
    // messages of this import. The expected rate is that of the existing clip, the actual one that
    // of the file.
    assets = {existing};
    AssetIO::MetaDataImportBase::importAssets(importer, "bytes", assets, fields, AssetIO::sameAssetName);
    QCOMPARE(assets.first().messages,
             QStringList{QString("Frame rates do not match - expected:%1 actual:%2")
                             .arg(r25.toDisplayString(), ntsc.toDisplayString())});
}

void TestMetaDataImportBase::customValuesAreReKeyed()
{
    ImportAsset read = clipAsset("A", FrameRate());
    read.asset.setCustomValue("Camera", "A cam");
    // Given as text, but the field is declared as Bool, so the import must turn it into a real
    // true, as the comparison below requires.
    read.asset.setCustomValue("Approved", "true");
    read.asset.setCustomValue("Unknown", "lost");
    Kelm::LogEntryData entry;
    entry.setCustomValue("Player", "B");
    // This name has the form of a database key. It must not reach the result and is reported in
    // the log.
    entry.setCustomValue("field_7", "internal");
    entry.setCustomValue("Nobody", "x");
    read.logEntries = {entry};
    // Camera is declared twice, for assets and for markers. The asset's value must go to field_1,
    // not field_4, so a look-up by name alone is not enough.
    QList<Kelm::CustomMetaDataFieldData> fields{
        field("Camera", "field_1", QMetaType::QString, Kelm::CustomMetaDataField::Assets),
        field("Approved", "field_2", QMetaType::Bool, Kelm::CustomMetaDataField::Assets),
        field("Player", "field_3", QMetaType::QString, Kelm::CustomMetaDataField::Logs),
        field("Camera", "field_4", QMetaType::QString, Kelm::CustomMetaDataField::Markers)};
    QList<ImportAsset> assets;
    MessageLog log;
    AssetIO::MetaDataImportBase::importAssets(QSharedPointer<FixedImporter>::create(QList<ImportAsset>{read}), "b",
                                              assets, fields, nullptr);
    const ImportAsset &asset = assets.first();
    // Only the values the file set, under the database keys; the unknown name is reported, not sent.
    QCOMPARE(asset.asset.custom(), (QVariantMap{{"field_1", "A cam"}, {"field_2", true}}));
    // The asset record inside the clip must carry the same re-keyed values as the asset itself.
    QCOMPARE(asset.clip.asset().custom(), asset.asset.custom());
    QVERIFY(asset.messages.contains("No import mapping for field 'Unknown' to KELM custom metadata field."));
    QCOMPARE(asset.logEntries.first().custom(), (QVariantMap{{"field_3", "B"}}));
    // Unknown names in log entries are also reported on the asset that owns the entries, with a
    // wording of their own.
    QVERIFY(asset.messages.contains("No import mapping for field 'Nobody' to KELM custom log entry metadata field."));
    QVERIFY(log.contains(QtWarningMsg, "remapCustomFields: looks like an internal name instead of a username"));
}

// An importer that reads nothing and a null importer both end in an exception, but with different
// messages: the first means an empty result, the second that there is no importer for the format.
void TestMetaDataImportBase::nothingImported()
{
    QList<ImportAsset> assets;
    QList<Kelm::CustomMetaDataFieldData> fields;
    QCOMPARE(thrown([&] {
                 AssetIO::MetaDataImportBase::importAssets(QSharedPointer<FixedImporter>::create(QList<ImportAsset>{}),
                                                           "b", assets, fields, nullptr);
             }),
             QString("Failed to import any assets"));
    QCOMPARE(thrown([&] { AssetIO::MetaDataImportBase::importAssets(nullptr, "b", assets, fields, nullptr); }),
             QString("Unsupported metadata format"));
}

QTEST_GUILESS_MAIN(TestMetaDataImportBase)
#include "tst_metadataimportbase.moc"
