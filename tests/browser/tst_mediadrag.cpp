/*
 * Checks what a drag out of the media table carries: typed id and range formats, file URLs and,
 * with Alt held, a page and plain text. Tests build entries from fixture clips, install a
 * RecordingExport as the shared MediaDragExport, then take the data from model.mimeData() or
 * MediaMetaDataModel::handleDrag(). The export names each file after the create method that ran
 * and the ids it got, so comparing URL file names proves both the choice of file and its order.
 * Files and pages are made off the GUI thread, and reading urls() waits for them. The exporter,
 * the text hook and the recording list are static state, which cleanup() resets after each test.
 */
#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediadragexport.h"
#include "browser/entryupdatethread.h"
#include "browser/mediametadataassetmodel.h"
#include "support/altheld.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/promiseddragfiles.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

// init() does nothing here, so the rows are the entries a test adds itself and their order is
// known.
class DragStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
};

//! Writes one empty file per request and notes what was asked.
class RecordingExport : public MediaDragExport
{
public:
    // The folder comes from a QTemporaryDir local to the test, so files must be made before that
    // test ends, although the exporter itself stays installed until cleanup().
    explicit RecordingExport(const QString &folder, bool group) : m_folder(folder), m_group(group) {}
    bool isDragGroupEnabled() const override { return m_group; }
    QString createMasterClipFile(const Kelm::ClipPtr &clip) override
    {
        return make(QStringLiteral("master-%1").arg(clip->id()));
    }
    QString createSubClipFile(const Kelm::ClipPtr &clip, const Media::Timecode &, const Media::Timecode &,
                              const QString &, const QString &) override
    {
        return make(QStringLiteral("sub-%1").arg(clip->id()));
    }
    QString createLogClipFile(const Kelm::ClipPtr &clip, int logEntryId, const Media::Timecode &,
                              const Media::Timecode &, const QString &, const QString &) override
    {
        // Carries both ids, so a log entry's file can't be mistaken for the sub clip file of the
        // same clip.
        return make(QStringLiteral("log-%1-%2").arg(clip->id()).arg(logEntryId));
    }
    QString createMulticamFile(const QList<Kelm::AssetPtr> &clips) override
    {
        QStringList ids;
        // Expects clips only, since the cast result is used directly. Clips 51, 52 and 53 give
        // "multicam-51-52-53", which keeps the order they were passed in.
        for (const Kelm::AssetPtr &asset : clips)
            ids << QString::number(qobject_cast<Kelm::Clip *>(asset.data())->id());
        return make(QStringLiteral("multicam-") + ids.join(QLatin1Char('-')));
    }
    QString createSequenceFile(const Kelm::SequencePtr &) override { return QString(); }
    QString createSequenceGroupFile(const Kelm::SequencePtr &) override { return QString(); }
    std::function<QString()> htmlPage(const QModelIndexList &indexes) override
    {
        // Count and flag are copied now because the returned function runs later on a worker
        // thread, where the model's indexes must not be touched. It also captures this, so the
        // exporter has to outlive the call.
        const int count = indexes.size();
        const bool made = html;
        return [this, count, made] {
            // Noted before the choice below, so a test can check the thread even when no page is
            // made.
            pageWriter = QThread::currentThread();
            return made ? make(QStringLiteral("rows-%1.html").arg(count)) : QString();
        };
    }

    // Whether htmlPage() yields a file or an empty path. It is read when htmlPage() is called, so
    // set it before the drag starts.
    bool html = false;
    //! The thread that wrote the page: a drag's worker, never the window's.
    static std::atomic<QThread *> pageWriter;

    // Borrowed pointer to a list owned by the running test; null turns recording off. It is static
    // because the exporter instance is handed over to MediaDragExport.
    static QStringList *asked;

private:
    QString make(const QString &name)
    {
        // Recorded in request order. The list has no lock and this can run on a worker, so a test
        // reads it only after urls() has waited for the files.
        if (asked)
            asked->append(name);
        // Opening for writing is enough to create the empty file; the QFile destructor closes it.
        QFile file(m_folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        return file.fileName();
    }
    QString m_folder;
    bool m_group;
};

// Atomic because the worker stores it and the test thread loads it.
std::atomic<QThread *> RecordingExport::pageWriter{ nullptr };
QStringList *RecordingExport::asked = nullptr;

// Reads a payload as a plain run of 32-bit integers with no leading count: the eight bytes of a
// marker preview become {41, 7}. Empty bytes, as for a format that is absent, give an empty list.
QList<qint32> ints(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    QList<qint32> values;
    while (!stream.atEnd()) {
        qint32 value = 0;
        stream >> value;
        // A tail shorter than four bytes fails the read; stopping here keeps a made-up zero out of
        // the list.
        if (stream.status() != QDataStream::Ok)
            break;
        values << value;
    }
    return values;
}

// Builds a five-second clip: clipAt(54, 30) runs from 10:00:30:00 to 10:00:35:00. Keep startSecond
// at 54 or below so that the end is still a valid second.
ClipPtr clipAt(int id, int startSecond)
{
    Kelm::ClipData record = clipWithVideo(id, QStringLiteral("clip %1").arg(id), QStringLiteral("/nowhere/%1.mov").arg(id));
    // This is a copy, so the new times count only once setVideo() puts it back into the record.
    Kelm::VideoEssenceData video = record.video().first();
    video.setTimecodeStart(Media::Timecode(10, 0, startSecond, 0, pal));
    video.setTimecodeEnd(Media::Timecode(10, 0, startSecond + 5, 0, pal));
    record.setVideo({video});
    record.clearModified();
    return ClipPtr(new Clip(record, false));
}

// Drops the folder, which differs on each run, and keeps order and duplicates so that lists can be
// compared exactly.
QStringList fileNames(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls)
        names << QFileInfo(url.toLocalFile()).fileName();
    return names;
}

} // namespace

// Qt Test runs the private slots in declared order, with initTestCase() once at the start and
// cleanup() after each test and each data row.
class TestMediaDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void singleClip();
    void twoClipsGiveOneUrlEachInOrder();
    void rangesAndMarkers();
    void groupingByStartTime();
    void rangesTravelAsTheRowsHoldThem();
    void dropsAndTooltips();
    void altDragCarriesThePageAndText_data();
    void altDragCarriesThePageAndText();
};

void TestMediaDrag::initTestCase()
{
    // Reports every setting query as answered, with the value false, so results don't depend on a
    // stored setting.
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

// Runs even when a failed check has returned from a test early, so one test's static state can't
// reach the next.
void TestMediaDrag::cleanup()
{
    // The hook's lambda refers to locals of the test that set it, so it has to go once that test
    // is over.
    EditingSystemDrag::setPlainText({});
    MediaDragExport::setInstance(nullptr);
    RecordingExport::asked = nullptr;
}

void TestMediaDrag::singleClip()
{
    QTemporaryDir dir;
    MediaDragExport::setInstance(std::make_unique<RecordingExport>(dir.path(), false));
    DragStore store;
    MediaMetaDataAssetModel model;
    model.setStore(&store);
    store.addEntry(new AssetEntry(clipAt(21, 0)));
    // Two cells of one row are dragged. The clip must still be listed once, which the single 21 in
    // each list below proves.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0), model.index(0, 3)}));
    QCOMPARE(ints(data->data("application/preview/clip.id")), (QList<qint32>{21}));
    QCOMPARE(ints(data->data("application/clip.id.list")), (QList<qint32>{21}));
    QSet<int> assets;
    QDataStream assetStream(data->data("application/asset.id.list"));
    // This format is a streamed QSet, which starts with its size, so it is read as a set and not
    // through ints().
    assetStream >> assets;
    QCOMPARE(assets, (QSet<int>{3021}));
    // The range list starts with its count; a whole clip adds no range, which leaves just the
    // zero.
    QCOMPARE(ints(data->data("application/log.entry.list")), (QList<qint32>{0}));
    QCOMPARE(fileNames(data->urls()), (QStringList{"master-21"}));
    QVERIFY(!data->hasFormat("application/file.path.list"));
    QVERIFY(!data->hasFormat("application/preview/log.id"));
}

void TestMediaDrag::twoClipsGiveOneUrlEachInOrder()
{
    QTemporaryDir dir;
    MediaDragExport::setInstance(std::make_unique<RecordingExport>(dir.path(), false));
    DragStore store;
    MediaMetaDataAssetModel model;
    model.setStore(&store);
    store.addEntry(new AssetEntry(clipAt(31, 0)));
    store.addEntry(new AssetEntry(clipAt(32, 0)));
    // The second row is passed first, so the results below must follow the order of the indexes
    // and not that of the rows.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(1, 0), model.index(0, 0)}));
    QCOMPARE(fileNames(data->urls()), (QStringList{"master-32", "master-31"}));
    QCOMPARE(ints(data->data("application/clip.id.list")), (QList<qint32>{32, 31}));
    // Two plain clips: no single clip for the preview.
    QVERIFY(!data->hasFormat("application/preview/clip.id"));

    // Without an export the drag still carries its typed formats, and no URL.
    MediaDragExport::setInstance(nullptr);
    data.reset(model.mimeData({model.index(0, 0)}));
    QCOMPARE(ints(data->data("application/clip.id.list")), (QList<qint32>{31}));
    // Its media's mounted path is looked up off the GUI thread; there is none.
    auto *promised = qobject_cast<PromisedDragFiles *>(data.get());
    // Waiting first makes the missing URL a finished result, not a lookup that is still running.
    QVERIFY(promised && promised->waitForFiles(10000));
    QVERIFY(!data->hasUrls());
}

void TestMediaDrag::rangesAndMarkers()
{
    QTemporaryDir dir;
    MediaDragExport::setInstance(std::make_unique<RecordingExport>(dir.path(), false));
    const ClipPtr clip = clipAt(41, 0);
    // A marker has a single time; a range, as below, has an in and an out point.
    AssetEntry marker(clip, 7, QStringLiteral("goal"), Media::Timecode(10, 0, 1, 0, pal), QColor(Qt::red));
    PromisedDragFiles markerOnly;
    MediaMetaDataModel::handleDrag(&markerOnly, {&marker});
    QCOMPARE(ints(markerOnly.data("application/preview/marker.id")), (QList<qint32>{41, 7}));
    QVERIFY(!markerOnly.hasFormat("application/clip.id.list"));

    // A range that is not the whole clip travels as a log-entry range without a log entry.
    const ClipPtr other = clipAt(42, 0);
    // One second out of a five-second clip, with -1 as the log entry id.
    AssetEntry range(other, -1, QStringLiteral("part"), Media::Timecode(10, 0, 1, 0, pal),
                     Media::Timecode(10, 0, 2, 0, pal), QStringLiteral("note"), QString());
    PromisedDragFiles both;
    MediaMetaDataModel::handleDrag(&both, {&marker, &range});
    // The preview formats stand for a single dragged item, so none may appear once two entries are
    // dragged.
    for (const char *preview : {"application/preview/marker.id", "application/preview/log.id", "application/preview/clip.id"})
        QVERIFY2(!both.hasFormat(preview), preview);
    QDataStream ranges(both.data("application/log.entry.list"));
    qint32 count = 0, clipId = 0, logId = 0;
    Media::Timecode in, out;
    QString name, comment;
    QImage thumbnail;
    // The reading order is the format itself: the count, then for each range clip id, in, out,
    // name, comment, log id and picture. A change on the writing side shows up as a bad status,
    // wrong values or leftover bytes.
    ranges >> count >> clipId >> in >> out >> name >> comment >> logId >> thumbnail;
    QCOMPARE(ranges.status(), QDataStream::Ok);
    // Two entries were dragged, but the marker is not a range and isn't counted.
    QCOMPARE(count, 1);
    QCOMPARE(clipId, 42);
    QCOMPARE(in, Media::Timecode(10, 0, 1, 0, pal));
    QCOMPARE(out, Media::Timecode(10, 0, 2, 0, pal));
    // A range that is no log entry is named after its clip.
    QCOMPARE(name, QStringLiteral("clip 42"));
    QCOMPARE(logId, -1);
    QVERIFY(ranges.atEnd());
    // The marker brings its whole clip's file. The range has no log entry, so it goes through
    // createSubClipFile() and not createLogClipFile().
    QCOMPARE(fileNames(both.urls()), (QStringList{"master-41", "sub-42"}));
}

// A drag starts at once while the database and the services are away: a log
// entry's range is what its row holds (times, texts and the picture the store
// fetched), a marked part of a clip carries no picture until its row has one,
// and a log entry whose times are still being read is not dragged until they are.
void TestMediaDrag::rangesTravelAsTheRowsHoldThem()
{
    // Takes requests but never replies, so a drag that waited for the service would overrun the
    // time limit checked below.
    TestSupport::HttpStandIn silent;
    silent.setNeverAnswer(true);
    QVERIFY(silent.start());
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), silent.port(), 0);
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    KelmAPI::instance()->setTimeout(10);
    AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher([](int) { return Kelm::LogEntryData(); });
    const auto restore = qScopeGuard([] {
        KelmAPI::instance()->setTimeout(60);
        AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher({});
    });
    // The clip names a thumbnail but holds no picture, which would tempt the drag to fetch one.
    auto withPicture = [](int id) {
        Kelm::ClipData record = clipWithVideo(id, QStringLiteral("clip %1").arg(id), QStringLiteral("/nowhere/x.mov"));
        record.asset().setThumbnail(QStringLiteral("picture-%1.png").arg(id));
        record.clearModified();
        return ClipPtr(new Clip(record, false));
    };
    QImage shown(16, 9, QImage::Format_RGB32);
    shown.fill(Qt::red);
    AssetEntry logged(withPicture(61), 77, QStringLiteral("goal"), Media::Timecode(10, 0, 1, 0, pal),
                      Media::Timecode(10, 0, 3, 0, pal), QStringLiteral("what a shot"), QStringLiteral("entry.png"));
    logged.setFetchedThumbnail(shown);
    AssetEntry part(withPicture(62), -1, QString(), Media::Timecode(10, 0, 2, 0, pal),
                    Media::Timecode(10, 0, 4, 0, pal), QString(), QString());
    PromisedDragFiles data;
    // Watches the event loop from here to the end of the test, so the later model drags count too.
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    MediaMetaDataModel::handleDrag(&data, {&logged, &part});
    const qint64 took = clock.elapsed();
    QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the drag took %1 ms").arg(took)));
    // Speed alone isn't enough: the drag must not have sent a request at all.
    QVERIFY(silent.requests().isEmpty());

    QDataStream ranges(data.data("application/log.entry.list"));
    qint32 count = 0;
    ranges >> count;
    QCOMPARE(count, 2);
    // The members are not in stream order; the loop below reads them in the order the format has.
    struct Range
    {
        qint32 clipId = 0, logId = 0;
        Media::Timecode in, out;
        QString name, comment;
        QImage picture;
    } first, second;
    for (Range *range : {&first, &second}) {
        ranges >> range->clipId >> range->in >> range->out >> range->name >> range->comment >> range->logId
            >> range->picture;
    }
    QCOMPARE(ranges.status(), QDataStream::Ok);
    QCOMPARE(first.clipId, 61);
    QCOMPARE(first.in, Media::Timecode(10, 0, 1, 0, pal));
    QCOMPARE(first.out, Media::Timecode(10, 0, 3, 0, pal));
    QCOMPARE(first.name, QStringLiteral("goal"));
    QCOMPARE(first.comment, QStringLiteral("what a shot"));
    QCOMPARE(first.logId, 77);
    QCOMPARE(first.picture.size(), shown.size());
    QCOMPARE(first.picture.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(second.clipId, 62);
    QCOMPARE(second.logId, -1);
    QVERIFY(second.picture.isNull());
    // With two ranges there is no single log entry to preview, and the absent format reads as an
    // empty list.
    QCOMPARE(ints(data.data("application/preview/log.id")), QList<qint32>());

    // Found by its id alone: its range comes with the store's next reading.
    DragStore store;
    MediaMetaDataAssetModel model;
    model.setStore(&store);
    auto *unread = new AssetEntry(withPicture(63), 78, -1);
    store.addEntry(unread);
    {
        // Has to exist before the drag to catch its warning.
        TestSupport::MessageLog log;
        std::unique_ptr<QMimeData> refused(model.mimeData({model.index(0, 0)}));
        QVERIFY(!refused);
        QVERIFY(log.contains(QtWarningMsg, "is still being read; not dragged"));
    }
    // Supplies the times a reading by the store would bring. The same entry, refused a moment ago,
    // can now be dragged as clip 63 with log entry 78.
    unread->setLogEntryValues(Media::Timecode(10, 0, 1, 0, pal), Media::Timecode(10, 0, 2, 0, pal), QString(),
                              QStringLiteral("later"), QString());
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(0, 0)}));
    QVERIFY(dragged);
    QCOMPARE(ints(dragged->data("application/preview/log.id")), (QList<qint32>{63, 78}));
    QVERIFY(gap.longest() < TestSupport::guiStallLimitMs);
}

void TestMediaDrag::groupingByStartTime()
{
    QTemporaryDir dir;
    QStringList asked;
    RecordingExport::asked = &asked;
    MediaDragExport::setInstance(std::make_unique<RecordingExport>(dir.path(), true));
    // The first three clips start at 10:00:00:00 and the last at 10:00:30:00. With grouping on,
    // the three share one multicam file and clip 54 stays a master clip.
    QList<AssetEntry> entries{AssetEntry(clipAt(51, 0)), AssetEntry(clipAt(52, 0)), AssetEntry(clipAt(53, 0)),
                              AssetEntry(clipAt(54, 30))};
    QList<AssetEntry *> pointers;
    // The pointers refer into the list, so entries must not grow or shrink while they are in use.
    for (AssetEntry &entry : entries)
        pointers << &entry;
    PromisedDragFiles data;
    MediaMetaDataModel::handleDrag(&data, pointers);
    // The files are written off the GUI thread; the drop waits for them.
    const QStringList dropped = fileNames(data.urls());
    QCOMPARE(asked, (QStringList{"multicam-51-52-53", "master-54"}));
    QCOMPARE(dropped, asked);
}

void TestMediaDrag::dropsAndTooltips()
{
    DragStore store;
    MediaMetaDataAssetModel model;
    model.setStore(&store);
    store.addEntry(new AssetEntry(clipAt(61, 0)));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.mov")});
    // Bare file URLs are refused; the same URL is accepted below once a clip id list comes with
    // it.
    QVERIFY(!model.dropMimeData(&files, Qt::CopyAction, 0, 0, QModelIndex()));
    QMimeData clips;
    clips.setUrls({QUrl::fromLocalFile("/tmp/a.mov")});
    clips.setData("application/clip.id.list", QByteArray(4, '\0'));
    QVERIFY(model.dropMimeData(&clips, Qt::CopyAction, 0, 0, QModelIndex()));
    // The accepted drop adds no row either.
    QCOMPARE(store.count(), 1);

    // Paths are shown as text, never as markup.
    QTemporaryDir dir;
    // Needs a file system that allows angle brackets in names.
    const QString path = dir.filePath(QStringLiteral("<b>bold<b>.mov"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    store.addEntry(new AssetEntry(ClipPtr(new Clip(clipWithVideo(62, "tagged", path), false))));
    const QString tip = model.index(1, 4).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;b&gt;.mov")), qPrintable(tip));
    QVERIFY(tip.contains(QStringLiteral("Asset ID: 3062")));
}

void TestMediaDrag::altDragCarriesThePageAndText_data()
{
    QTest::addColumn<bool>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("urls");
    // The page is named rows-2 because two cells are dragged, though both belong to one row.
    QTest::newRow("page and text") << true << QStringLiteral("rows") << QStringList{"rows-2.html"};
    QTest::newRow("text without a page") << false << QStringLiteral("rows") << QStringList();
    QTest::newRow("page without text") << true << QString() << QStringList{"rows-2.html"};
}

// With Alt held a media table's rows go to document and text targets only: the
// page as a file and the rows as text, no clip file and no typed format.
void TestMediaDrag::altDragCarriesThePageAndText()
{
    QFETCH(bool, page);
    QFETCH(QString, text);
    QFETCH(QStringList, urls);
    QTemporaryDir dir;
    auto exporter = std::make_unique<RecordingExport>(dir.path(), false);
    // Must be set before the move below, which gives the exporter away.
    exporter->html = page;
    MediaDragExport::setInstance(std::move(exporter));
    DragStore store;
    MediaMetaDataAssetModel model;
    model.setStore(&store);
    store.addEntry(new AssetEntry(clipAt(71, 0)));
    QList<QModelIndexList> asked;
    // For an empty text no hook is installed at all, so that row covers a drag without a text
    // source.
    if (!text.isEmpty()) {
        EditingSystemDrag::setPlainText([&](const QAbstractItemModel *from, const QModelIndexList &indexes) {
            asked.append(indexes);
            return from == &model ? text : QString();
        });
    }
    const QModelIndexList dragged{model.index(0, 0), model.index(0, 3)};

    // The same drag without Alt comes first as a baseline: it gives the clip file and must not
    // call the text hook.
    std::unique_ptr<QMimeData> plain(model.mimeData(dragged));
    QVERIFY(!plain->formats().contains("text/plain"));
    QCOMPARE(fileNames(plain->urls()), (QStringList{"master-71"}));
    QVERIFY(asked.isEmpty());

    // Holds Alt until the end of the test, so anything that needs a plain drag belongs above it.
    TestSupport::AltHeld alt;
    // Cleared so that a thread found later can only come from the Alt drag.
    RecordingExport::pageWriter = nullptr;
    std::unique_ptr<QMimeData> rows(model.mimeData(dragged));
    QCOMPARE(rows->formats().contains("text/plain"), !text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(rows->text(), text);
    // Reading the URLs waits for the worker, so this has to come before the check of pageWriter.
    QCOMPARE(fileNames(rows->urls()), urls);
    QVERIFY(RecordingExport::pageWriter.load() && RecordingExport::pageWriter.load() != QThread::currentThread());
    QVERIFY(!rows->hasFormat("application/clip.id.list"));
    // The hook ran exactly once and got the dragged cells unchanged and in order.
    if (!text.isEmpty())
        QVERIFY(asked == QList<QModelIndexList>{dragged});
}

// Supplies main() with an application object. The moc include after it is needed because a
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMediaDrag)
#include "tst_mediadrag.moc"
