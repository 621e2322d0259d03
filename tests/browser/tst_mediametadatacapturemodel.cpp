/*
 * Checks a tree model that groups the clips of a store by capture, then source, then chunk group,
 * with the clips as leaves. Clips are built with chosen capture data and file sizes, added to an
 * in-memory store, and the tree is read back by nested index() calls. The tests cover the names of
 * the groups, the values they gather from their clips, the entry a group stands for, and how
 * groups vanish with their last clip. The last test puts the sort proxy on top. One file made in
 * initTestCase() serves as the media of the clips meant to be local.
 */
#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadatacapturemodel.h"
#include "browser/mediametadatasortmodel.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

class CaptureStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
};

//! A recorded clip of capture \a capture: \a file exists when the clip is local.
ClipPtr capturedClip(int id, const QString &name, int capture, const QString &source, int chunkGroup, int chunkIndex,
                     const QString &file, qint64 size)
{
    // The record starts from a clip with video because a clip without any gets no row in this
    // tree.
    Kelm::ClipData record = clipWithVideo(id, name, file);
    record.capture().setCaptureID(capture);
    record.capture().setSource(source);
    record.capture().setChunkGroupID(chunkGroup);
    record.capture().setChunkGroupIndex(chunkIndex);
    // The video and its file location are edited as copies, so each has to be put back, the
    // location into the video and the video into the record. Without setFile() and setVideo() the
    // codec and size would be lost.
    Kelm::VideoEssenceData video = record.video().first();
    video.setVideoCodec(QStringLiteral("XDCAM HD 50"));
    Kelm::FileLocationData location = video.file();
    location.fileData().setFilesize(size);
    location.fileData().setFileID(id);
    video.setFile(location);
    record.setVideo({video});
    // Comes after the last edit, so that the clip does not start out as modified.
    record.clearModified();
    return ClipPtr(new Clip(record, false));
}

QStringList rowNames(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

} // namespace

class TestMediaMetaDataCaptureModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void treeShapeAndNames();
    void groupValues();
    void chunkGroupEntryInChunkOrder();
    void removalsAndStores();
    void sortedByStatusThenName();

private:
    QTemporaryDir m_dir;
    // Path of a file that exists for the whole run, since m_dir removes its folder only when the
    // test object is destroyed.
    QString m_local;
};

void TestMediaMetaDataCaptureModel::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    m_local = m_dir.filePath(QStringLiteral("local.mxf"));
    QFile file(m_local);
    // Opening for writing creates the file. It stays empty, because the tests take sizes from the
    // clip records and only need the file to be there.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestMediaMetaDataCaptureModel::init() {}

void TestMediaMetaDataCaptureModel::treeShapeAndNames()
{
    CaptureStore store;
    MediaMetaDataCaptureModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setViewMode(4);
    model.setStore(&store);
    // Makes clips 101 to 103, named Match-12 to Match-14, as chunks 1 to 3 of one chunk group.
    for (int i = 1; i <= 3; ++i)
        store.addEntry(new AssetEntry(
            capturedClip(100 + i, QStringLiteral("Match-%1").arg(11 + i), 7, "CamA", 2, i, m_local, 10)));
    store.addEntry(new AssetEntry(capturedClip(104, "Match-15", 7, QString(), 3, 1, m_local, 10)));
    // A clip of no capture goes under a sequence of its own.
    store.addEntry(new AssetEntry(capturedClip(105, "Loose", -1, QString(), -1, -1, m_local, 10)));
    // A sound clip of a capture gets no row.
    Kelm::ClipData sound = clipRecord(106, "sound");
    sound.capture().setCaptureID(7);
    store.addEntry(new AssetEntry(ClipPtr(new Clip(sound, false))));

    // The capture is named after its clips without the number at the end, so Match-12 to Match-15
    // give "Match".
    QCOMPARE(rowNames(model), (QStringList{"Match", "Loose"}));
    const QModelIndex capture = model.index(0, 0);
    QCOMPARE(rowNames(model, capture), (QStringList{"CamA", "Source"}));
    const QModelIndex chunk = model.index(0, 0, model.index(0, 0, capture));
    // The chunk group row takes the codec of its clips as its name.
    QCOMPARE(rowNames(model, model.index(0, 0, capture)), (QStringList{"XDCAM HD 50"}));
    QCOMPARE(rowNames(model, chunk), (QStringList{"Match-12", "Match-13", "Match-14"}));
    // The clip without a capture sits directly below its top row, with no source or chunk group
    // between.
    QCOMPARE(rowNames(model, model.index(1, 0)), (QStringList{"Loose"}));
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("File type"));
    // Column 9 lies outside this model's columns, so it yields an invalid index, and the line
    // below expects no sort field for it.
    QVERIFY(!model.index(0, 9).isValid());
    QCOMPARE(model.sortingForColumn(9).fixedField, int(Search::NO_FIELD));
}

void TestMediaMetaDataCaptureModel::groupValues()
{
    CaptureStore store;
    MediaMetaDataCaptureModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(&store);
    const ClipPtr first = capturedClip(201, "Game-1", 9, "CamB", 1, 1, m_local, 100);
    // The path names a file that is never created, so this clip is not local although its record
    // gives a size.
    const ClipPtr second = capturedClip(202, "Game-2", 9, "CamB", 1, 2, m_dir.filePath("missing.mxf"), 50);
    store.addEntry(new AssetEntry(first));
    store.addEntry(new AssetEntry(second));
    const QModelIndex capture = model.index(0, 0);
    // A group adds up the recorded sizes of its clips, local or not: 100 + 50 = 150.
    QCOMPARE(model.fileSize(capture), qint64(150));
    // The local bit is only the group's when every clip has it.
    QVERIFY(model.statusFlags(model.index(0, 0, model.index(0, 0, model.index(0, 0, capture)))) & 4);
    // The two clips differ in bit 4, so the capture lacks it while the row of the first clip, four
    // levels down, has it.
    QVERIFY(!(model.statusFlags(capture) & 4));

    // Recording shows on the group whichever of its clips records.
    first->setCapturing(true);
    // Recording is joined the other way round from the local bit: one recording clip is enough.
    // The flag is read right after the change, with no event loop run in between.
    QVERIFY(model.statusFlags(capture) & MediaMetaDataModel::recordingFlag);
    const QModelIndex firstRow = model.index(0, 0, model.index(0, 0, model.index(0, 0, capture)));
    // While a clip records, its size and end are not final, so both cells show fixed text instead
    // of values.
    QCOMPARE(model.index(firstRow.row(), MediaMetaDataCaptureModel::CaptureSize, firstRow.parent()).data().toString(),
             QStringLiteral("Recording"));
    QCOMPARE(model.index(firstRow.row(), MediaMetaDataCaptureModel::CaptureEnd, firstRow.parent()).data().toString(),
             QStringLiteral("--:--:--:--"));
    first->setCapturing(false);
    QVERIFY(!(model.statusFlags(capture) & MediaMetaDataModel::recordingFlag));
    second->setCapturing(true);
    // The same check with the other clip, so a group that looked only at its first clip would fail
    // here.
    QVERIFY(model.statusFlags(capture) & MediaMetaDataModel::recordingFlag);
}

void TestMediaMetaDataCaptureModel::chunkGroupEntryInChunkOrder()
{
    CaptureStore store;
    MediaMetaDataCaptureModel model;
    model.setStore(&store);
    // The chunks arrive as 3, 1, 2 with ids 303, 301, 302, so arrival order differs from chunk
    // order.
    for (int index : {3, 1, 2})
        store.addEntry(new AssetEntry(capturedClip(300 + index, QStringLiteral("Part-%1").arg(index), 11, "CamC", 4,
                                                   index, m_local, 1)));
    const QModelIndex chunk = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
    const AssetEntry entry = model.entry(chunk);
    // Checked first because the loop below dereferences the sequence; a failed QVERIFY leaves the
    // function.
    QVERIFY(entry.sequence());
    QList<int> order;
    for (const Kelm::SequenceEntry &part : entry.sequence()->entries())
        order << part.clip()->id();
    // The sequence follows the chunk index, not the order of arrival.
    QCOMPARE(order, (QList<int>{301, 302, 303}));
    // A capture with one source and one chunk group stands for that chunk group.
    QCOMPARE(model.entry(model.index(0, 0)).sequence()->entryCount(), 3);
    // With two sources it is the chain of all its clips, in tree order.
    store.addEntry(new AssetEntry(capturedClip(304, "Part-4", 11, "CamD", 5, 1, m_local, 1)));
    // CamD was added after CamC, so its clip 304 closes the chain behind the three chunks.
    const QList<Kelm::AssetPtr> chain = model.entry(model.index(0, 0)).chainClips();
    QCOMPARE(chain.size(), 4);
    QCOMPARE(qobject_cast<Clip *>(chain.last().data())->id(), 304);
}

void TestMediaMetaDataCaptureModel::removalsAndStores()
{
    CaptureStore store;
    MediaMetaDataCaptureModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(&store);
    store.addEntry(new AssetEntry(capturedClip(401, "Solo-1", 21, "CamD", 1, 1, m_local, 1)));
    store.addEntry(new AssetEntry(capturedClip(402, "Pair-1", 22, "CamE", 1, 1, m_local, 1)));
    store.addEntry(new AssetEntry(capturedClip(403, "Pair-2", 22, "CamE", 1, 2, m_local, 1)));
    // Created after the clips are added, so it counts only what the removals below cause.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Solo-1 is the only clip of its capture, so each level above it is left empty and has to go
    // as well.
    store.removeEntryAt(0);
    // Clip, chunk group, source and capture leave one after another.
    QCOMPARE(removed.count(), 4);
    QCOMPARE(rowNames(model), (QStringList{"Pair"}));
    removed.clear();
    store.removeEntryAt(0);
    // Pair-2 still holds the chunk group, source and capture, so only the clip's own row leaves.
    QCOMPARE(removed.count(), 1);

    // Rows of an earlier store go with it.
    CaptureStore other;
    // This store is declared after the model and so is destroyed before it, while still attached.
    other.addEntry(new AssetEntry(capturedClip(404, "Other-1", 23, "CamF", 1, 1, m_local, 1)));
    model.setStore(&other);
    QCOMPARE(rowNames(model), (QStringList{"Other"}));
    // The earlier store is still alive and changes, but the model must no longer listen to it.
    store.addEntry(new AssetEntry(capturedClip(405, "Late-1", 24, "CamG", 1, 1, m_local, 1)));
    QCOMPARE(model.rowCount(), 1);
    other.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestMediaMetaDataCaptureModel::sortedByStatusThenName()
{
    CaptureStore store;
    MediaMetaDataCaptureModel model;
    model.setViewMode(4);
    model.setStore(&store);
    store.addEntry(new AssetEntry(capturedClip(501, "Zeta-1", 31, "Cam", 1, 1, m_local, 1)));
    store.addEntry(new AssetEntry(capturedClip(502, "Beta-1", 32, "Cam", 1, 1, m_dir.filePath("none.mxf"), 900)));
    store.addEntry(new AssetEntry(capturedClip(503, "Alpha-1", 33, "Cam", 1, 1, m_dir.filePath("none.mxf"), 1000)));
    MediaMetaDataSortModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    // Alpha and Beta have no file on disk and Zeta has, so the missing ones come first in
    // ascending status. Alpha and Beta tie, and the name decides between them.
    proxy.sort(MediaMetaDataCaptureModel::CaptureStatus);
    QCOMPARE(rowNames(proxy), (QStringList{"Alpha", "Beta", "Zeta"}));
    proxy.sort(MediaMetaDataCaptureModel::CaptureSize);
    // Sizes are compared as numbers, 1 < 900 < 1000; as plain digits, 1000 would come before 900.
    QCOMPARE(rowNames(proxy), (QStringList{"Zeta", "Beta", "Alpha"}));
}

QTEST_MAIN(TestMediaMetaDataCaptureModel)
#include "tst_mediametadatacapturemodel.moc"
