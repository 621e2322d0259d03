#include "assets/assetdatagenerator.h"
#include "assets/assetsfixture.h"
#include "browser/directorymonitorqfs.h"
#include "browser/directorystore.h"
#include "browser/mediametadataassetmodel.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "search/resultsnotifier.h"
#include "support/eventloopgap.h"
#include "support/heldmount.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "widgets/mountutils.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void write(const QString &path, int bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(QByteArray(bytes, 'x'));
}

// What the system's own tools list as the folder's plain files.
QSet<QString> findListing(const QString &dir)
{
    QProcess find;
    find.start(QStringLiteral("find"), {dir, "-maxdepth", "1", "-type", "f", "-printf", "%f\\n"});
    if (!find.waitForFinished(10000))
        return {};
    QSet<QString> names;
    for (const QByteArray &line : find.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            names.insert(QString::fromUtf8(line));
    }
    return names;
}

// Whether ffprobe finds an audio or video stream in the file.
bool ffprobeSeesMedia(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
    // A busy machine can take longer than any short bound to start ffprobe; a
    // probe that did not finish says nothing of the file, so it is waited for
    // (the test's own time-out bounds a hung one).
    if (!probe.waitForFinished(-1))
        qFatal("ffprobe did not run: %s", qPrintable(probe.errorString()));
    const QByteArray out = probe.readAllStandardOutput();
    return probe.exitCode() == 0 && (out.contains("video") || out.contains("audio"));
}

} // namespace

class TestDirectoryStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void monitorFollowsRandomFileOperations();
    void growingFileIsReportedOnceSettled();
    void mediaFilesAsFfprobeSeesThem();
    void fileArrivingAsTheStoreOpensIsListedOnce();
    void missingFolder();
    void aHeldFolderNeverFreezesTheWindow();
    void aHeldArrivalNeverFreezesTheWindow();
    void aHeldFolderIsWatchedOffTheWindowsThread();
    void aFolderThatCannotBeWatchedIsPolled();
    void whatItsReaderLeavesOutIsTold_data();
    void whatItsReaderLeavesOutIsTold();

private:
    AssetsFixture m_assets;
};

void TestDirectoryStore::initTestCase()
{
    Settings::instance()->setValue(Settings::Key("monitor-timeout"), 50, Settings::SessionStore);
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    QVERIFY(m_assets.start());
    // The readers the program enters at start-up.
    Media::registerCodecDecoders();
    Media::registerMovContainer();
    Media::registerMxfContainers();
    Media::registerMpeg2Container();
    Media::registerFfmpegFormats();
}

void TestDirectoryStore::cleanupTestCase()
{
    Settings::instance()->setValue(Settings::Key("monitor-timeout"), QVariant(), Settings::SessionStore);
}

void TestDirectoryStore::monitorFollowsRandomFileOperations()
{
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        write(dir.filePath(QStringLiteral("start-%1").arg(i)), 10);
    DirectoryMonitorQFS monitor{QDir(dir.path())};
    QTRY_VERIFY(monitor.isListed());
    QSet<QString> seen = findListing(dir.path());
    QCOMPARE(seen.size(), 5);
    // Every name the folder has held; a file that goes before it has settled was
    // never reported added, and its going is reported all the same.
    QSet<QString> made = seen;
    connect(&monitor, &DirectoryMonitorQFS::fileAdded, this, [&seen, &made](const QString &name) {
        QVERIFY2(!seen.contains(name), qPrintable(name));
        QVERIFY2(made.contains(name), qPrintable(name));
        seen.insert(name);
    });
    connect(&monitor, &DirectoryMonitorQFS::fileRemoved, this, [&seen, &made](const QString &name) {
        QVERIFY2(made.contains(name), qPrintable(name));
        seen.remove(name);
    });
    QRandomGenerator random(33);
    int next = 0;
    for (int round = 0; round < 4; ++round) {
        // A burst of creations, removals and renames, then the monitor settles.
        for (int step = 0; step < 12; ++step) {
            const QStringList names = QDir(dir.path()).entryList(QDir::Files);
            const int action = names.isEmpty() ? 0 : random.bounded(3);
            if (action == 0) {
                const QString name = QStringLiteral("new-%1").arg(next++);
                made.insert(name);
                write(dir.filePath(name), 1 + random.bounded(100));
            } else if (action == 1) {
                QVERIFY(QFile::remove(dir.filePath(names.at(random.bounded(names.size())))));
            } else {
                const QString from = names.at(random.bounded(names.size()));
                const QString to = QStringLiteral("renamed-%1").arg(next++);
                made.insert(to);
                QVERIFY(QFile::rename(dir.filePath(from), dir.filePath(to)));
            }
        }
        const QSet<QString> expected = findListing(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(seen, expected, 10000);
    }
}

void TestDirectoryStore::growingFileIsReportedOnceSettled()
{
    QTemporaryDir dir;
    DirectoryMonitorQFS monitor{QDir(dir.path())};
    QTRY_VERIFY(monitor.isListed());
    QSignalSpy added(&monitor, &DirectoryMonitorQFS::fileAdded);
    // A file that cannot be read yet (still being written by another program) waits,
    // and does not hold up a file behind it.
    const QString locked = dir.filePath(QStringLiteral("locked.mov"));
    write(locked, 100);
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    QFile probe(locked);
    const bool readable = probe.open(QIODevice::ReadOnly);
    probe.close();
    write(dir.filePath(QStringLiteral("ready.mov")), 100);
    auto reported = [&added] {
        QStringList names;
        for (const QList<QVariant> &signal : qAsConst(added))
            names << signal.first().toString();
        return names;
    };
    QTRY_VERIFY(reported().contains(QStringLiteral("ready.mov")));
    if (!readable) {
        // (An administrator reads every file, so only others can see the wait.)
        QTest::qWait(300);
        QCOMPARE(reported(), QStringList{QStringLiteral("ready.mov")});
    }
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QTRY_COMPARE(added.count(), 2);
    QVERIFY(reported().contains(QStringLiteral("locked.mov")));
    // A change to a reported file is not reported again.
    write(locked, 10);
    QTest::qWait(200);
    QCOMPARE(added.count(), 2);
}

void TestDirectoryStore::mediaFilesAsFfprobeSeesThem()
{
    QTemporaryDir dir;
    using TestSupport::MediaFixtures::Output;
    const QStringList made = TestSupport::MediaFixtures::make(
        dir.path(), {Output{"clip.mov", TestSupport::MediaFixtures::video({"-c:v", "mpeg4"})},
                     Output{"tone.wav", TestSupport::MediaFixtures::audio({"-c:a", "pcm_s16le"})}});
    QCOMPARE(made.size(), 2);
    QVERIFY(QFile::copy(dir.filePath("clip.mov"), dir.filePath("nosuffix")));
    write(dir.filePath("clip.mov.txt"), 10);
    write(dir.filePath("notes.pdf"), 10);
    write(dir.filePath("garbage"), 200);
    write(dir.filePath("Clip.A01.4F3C.mxf"), 10);
    write(dir.filePath("Clip.V01.4F3C.mxf"), 10);
    write(dir.filePath(".hidden.mov"), 10);
    // Files with a telling name are taken by it; ffprobe decides the others.
    for (const char *name : {"clip.mov", "tone.wav", "nosuffix", "clip.mov.txt", "notes.pdf", "garbage"}) {
        const QFileInfo info(dir.filePath(name));
        QCOMPARE(DirectoryStore::isMediaFile(info), ffprobeSeesMedia(info.filePath()));
    }
    QVERIFY(!DirectoryStore::isMediaFile(QFileInfo(dir.filePath("Clip.A01.4F3C.mxf"))));
    QVERIFY(DirectoryStore::isMediaFile(QFileInfo(dir.filePath("Clip.V01.4F3C.mxf"))));
    QVERIFY(!DirectoryStore::isMediaFile(QFileInfo(dir.filePath(".hidden.mov"))));

    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    std::unique_ptr<AssetDataStore> store(DirectoryStore::createDirectoryStore(QDir(dir.path()), nullptr));
    store->init();
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(store->count() + store->pendingCount(), 4, 10000);
    // A document arriving later is no clip; a clip arriving later is one.
    auto *directory = static_cast<DirectoryStore *>(store.get());
    write(dir.filePath("later.txt"), 10);
    QVERIFY(QFile::copy(dir.filePath("clip.mov"), dir.filePath("later.mov")));
    QTRY_COMPARE_WITH_TIMEOUT(store->count() + store->pendingCount(), 5, 10000);
    QVERIFY(directory->monitor());
}

void TestDirectoryStore::fileArrivingAsTheStoreOpensIsListedOnce()
{
    // A clip copied into the folder the moment the store opens (a camera card
    // being offloaded while the user looks) is listed once: not lost between the
    // store's listing and the monitor's, not counted by both. The moment is a
    // race, so it is run many times.
    QTemporaryDir dir;
    using TestSupport::MediaFixtures::Output;
    QCOMPARE(TestSupport::MediaFixtures::make(
                 dir.path(), {Output{"source.mov", TestSupport::MediaFixtures::video({"-c:v", "mpeg4"})}})
                 .size(),
             1);
    for (int round = 0; round < 25; ++round) {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(dir.filePath("source.mov"), folder.filePath("first.mov")));
        std::unique_ptr<AssetDataStore> store(DirectoryStore::createDirectoryStore(QDir(folder.path()), nullptr));
        auto entries = [&store] { return store->count() + store->pendingCount(); };
        store->init();
        QVERIFY(QFile::copy(dir.filePath("source.mov"), folder.filePath("arriving.mov")));
        QTRY_COMPARE_WITH_TIMEOUT(entries(), 2, 10000);
        // A later arrival: once the store has it, any second report of the first
        // one has come too. The store reads the reports in turn: once it has read
        // the last one, it has read every one before.
        auto *directory = static_cast<DirectoryStore *>(store.get());
        auto *monitor = directory->monitor();
        QVERIFY(monitor);
        QSignalSpy added(monitor, &DirectoryMonitorQFS::fileAdded);
        QVERIFY(QFile::copy(dir.filePath("source.mov"), folder.filePath("last.mov")));
        QTRY_VERIFY_WITH_TIMEOUT(added.contains(QVariantList{ QStringLiteral("last.mov") }), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!directory->isReading(), 10000);
        QCOMPARE(entries(), 3);
    }
}

void TestDirectoryStore::missingFolder()
{
    QSignalSpy started(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchStarted);
    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    DirectoryStore store;
    store.setDirectory(QDir(QStringLiteral("/nonexistent/folder/for/sure")));
    store.init();
    QTRY_VERIFY_WITH_TIMEOUT(!store.isReading(), 10000);
    QCOMPARE(started.count(), 1);
    QCOMPARE(completed.count(), 0);
    QVERIFY(!store.monitor());
}

// A folder on a share that hangs (a silent server): the window goes on while
// the folder is looked for, and its clips are listed once the share answers.
void TestDirectoryStore::aHeldFolderNeverFreezesTheWindow()
{
    QTemporaryDir dir;
    using TestSupport::MediaFixtures::Output;
    QCOMPARE(TestSupport::MediaFixtures::make(
                 dir.path(), {Output{"held.mov", TestSupport::MediaFixtures::video({"-c:v", "mpeg4"})}})
                 .size(),
             1);
    write(dir.filePath("notes.pdf"), 10);
    TestSupport::HeldMount mount;
    std::unique_ptr<DirectoryStore> store(
        static_cast<DirectoryStore *>(DirectoryStore::createDirectoryStore(QDir(dir.path()), nullptr)));
    TestSupport::EventLoopGap gap;
    store->init();
    QTRY_VERIFY_WITH_TIMEOUT(mount.asked() > 0, 10000);
    QCOMPARE(store->count() + store->pendingCount(), 0);
    const qint64 held = gap.longest();
    mount.release();
    QTRY_COMPARE_WITH_TIMEOUT(store->count() + store->pendingCount(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!store->isReading(), 10000);
    QVERIFY(store->monitor());
    QVERIFY2(held < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(held)));
    QVERIFY(!mount.askedOn(QThread::currentThread()));
}

// A file arriving in a watched folder on a share that hangs: the window goes on
// while the monitor looks at it, and it is reported once the share answers.
void TestDirectoryStore::aHeldArrivalNeverFreezesTheWindow()
{
    QTemporaryDir dir;
    DirectoryMonitorQFS monitor{QDir(dir.path())};
    QTRY_VERIFY(monitor.isListed());
    QSignalSpy added(&monitor, &DirectoryMonitorQFS::fileAdded);
    TestSupport::HeldMount mount;
    TestSupport::EventLoopGap gap;
    write(dir.filePath(QStringLiteral("arrived.mov")), 100);
    QTRY_VERIFY_WITH_TIMEOUT(mount.asked() > 0, 10000);
    QCOMPARE(added.count(), 0);
    const qint64 held = gap.longest();
    mount.release();
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
    QCOMPARE(added.first().first().toString(), QStringLiteral("arrived.mov"));
    QVERIFY2(held < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(held)));
    QVERIFY(!mount.askedOn(QThread::currentThread()));
}

// A monitor made for a folder on a share that hangs: the folder is added to the
// watcher on its own thread while the window goes on, and once the share
// answers, a file arriving is reported.
void TestDirectoryStore::aHeldFolderIsWatchedOffTheWindowsThread()
{
    QTemporaryDir dir;
    TestSupport::HeldMount mount([&dir](const QString &path) { return path == dir.path(); });
    TestSupport::EventLoopGap gap;
    DirectoryMonitorQFS monitor{QDir(dir.path())};
    QSignalSpy added(&monitor, &DirectoryMonitorQFS::fileAdded);
    QTRY_VERIFY_WITH_TIMEOUT(mount.asked() > 0, 10000);
    QVERIFY(!mount.askedOn(QThread::currentThread()));
    const qint64 held = gap.longest();
    mount.release();
    QTRY_VERIFY(monitor.isListed());
    write(dir.filePath(QStringLiteral("arrived.mov")), 100);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
    QVERIFY(!monitor.isPolling());
    QVERIFY2(held < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(held)));
}

// A folder the system cannot watch (here: the share says it is not there) is
// warned of once and polled: files still arrive, and the watch is not tried
// again at every pass.
void TestDirectoryStore::aFolderThatCannotBeWatchedIsPolled()
{
    QTemporaryDir dir;
    auto asked = std::make_shared<std::atomic<int>>(0);
    const QString folder = dir.path();
    MountUtils::setExistenceCheck([asked, folder](const QString &path) {
        if (path != folder)
            return QFileInfo::exists(path);
        ++*asked;
        return false;
    });
    const auto restore = qScopeGuard([] { MountUtils::setExistenceCheck({}); });
    TestSupport::MessageLog log;
    DirectoryMonitorQFS monitor{QDir(folder)};
    QSignalSpy added(&monitor, &DirectoryMonitorQFS::fileAdded);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isPolling(), 10000);
    QTRY_VERIFY(monitor.isListed());
    for (const QString &name : {QStringLiteral("first.mov"), QStringLiteral("second.mov")}) {
        write(dir.filePath(name), 100);
        QTRY_VERIFY_WITH_TIMEOUT(added.count() > 0 && added.last().first().toString() == name, 10000);
    }
    QCOMPARE(*asked, 1);
    QCOMPARE(log.warnings().filter(QStringLiteral("cannot watch")).size(), 1);
}

void TestDirectoryStore::whatItsReaderLeavesOutIsTold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("tip");
    // What ffmpeg's fastest preset writes: an AVC coding no row of the MXF
    // tables holds. The clip is listed, never usable, with its coding named.
    QTest::newRow("H.264 ultrafast in MXF")
        << "x264.mxf" << QStringList{"-map", "0:v", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mxf"} << false
        << "The picture encoding AVC" << "Cannot be played or logged: The picture encoding AVC";
    // The transport stream's reader has no AAC: the clip plays, silent, and says so.
    QTest::newRow("AAC in MPEG-TS") << "aac.ts"
                                    << QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-c:a", "aac",
                                                   "-f", "mpegts"}
                                    << true << "MPEG" << "sound stream (AAC";
}

// A file its reader refuses, or reads without one of its streams, is listed
// with the reader's words: it never drops from the folder without one.
void TestDirectoryStore::whatItsReaderLeavesOutIsTold()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(bool, usable);
    QFETCH(QString, codec);
    QFETCH(QString, tip);
    QTemporaryDir dir;
    using TestSupport::MediaFixtures::Output;
    QCOMPARE(TestSupport::MediaFixtures::make(dir.path(), {Output{name, options}}, 0.4).size(), 1);
    std::unique_ptr<AssetDataStore> store(DirectoryStore::createDirectoryStore(QDir(dir.path()), nullptr));
    store->init();
    const auto settled = [&store] {
        const Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
        return store->count() == 1 && !store->entryAt(0)->clip()->isGeneratePending() && generator
               && generator->pendingCount() == 0 && generator->runningCount() == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    QCOMPARE(store->pendingCount(), 0);
    const AssetEntry *entry = store->entryAt(0);
    QCOMPARE(entry->name(), QFileInfo(name).completeBaseName());
    QCOMPARE(entry->hasValidClip(), usable);
    QCOMPARE(entry->isValid(), usable);
    QCOMPARE(entry->isPlayable(), usable);
    MediaMetaDataAssetModel model;
    model.setStore(store.get());
    QCOMPARE(model.rowCount(), 1);
    const QString shownCodec = model.data(model.index(0, MediaMetaDataModel::CodecColumn)).toString();
    QVERIFY2(shownCodec.contains(codec), qPrintable(shownCodec));
    const QString shownTip = model.data(model.index(0, MediaMetaDataModel::NameColumn), Qt::ToolTipRole).toString();
    QVERIFY2(shownTip.contains(tip), qPrintable(shownTip));
    // Gone with its file, as every clip of the folder.
    QVERIFY(QFile::remove(dir.filePath(name)));
    QTRY_COMPARE_WITH_TIMEOUT(store->count() + store->pendingCount(), 0, 10000);
}

QTEST_MAIN(TestDirectoryStore)
#include "tst_directorystore.moc"
