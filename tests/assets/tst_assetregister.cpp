#include "assets/assetregister.h"
#include "assets/assetregister_p.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assetsfixture.h"
#include "media/framerate.h"
#include "media/openspec.h"
#include "support/messagelog.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtConcurrent>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using Kelm::AssetRegister;
using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::Field;
using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

class TestAssetRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void lookupsFindOnlyLiveObjects();
    void recordForALiveClipReplacesItsRecord();
    void aLocalFileIsNeverAClipWithoutOne_data();
    void aLocalFileIsNeverAClipWithoutOne();
    void doubleRegistrationWarnsOnce();
    void idsThatChangeAreFoundUnderTheNewId();
    void firstRegisteredLiveObjectWins();
    void anIdThatChangesIsFoundWithoutAskingForTheOldOne();
    void lookupsWhileIdsChangeAndObjectsGo();
    void objectsLeaveTheRegisterThatHoldsThem();
    void objectsThatGoWhileTheRegisterEndsAreNeverUpdated_data();
    void objectsThatGoWhileTheRegisterEndsAreNeverUpdated();
    void manyObjectsComeAndGo();
    void idTableAgreesWithAHash();
    void concurrentRequestsShareOneObject();
    void pushedClipFields_data();
    void pushedClipFields();
    void pushedValuesReachTheRightClips();
    void capturingClips();

private:
    AssetsFixture m_fixture;
    AssetRegister *reg() const { return AssetRegister::instance(); }
};

void TestAssetRegister::initTestCase()
{
    QVERIFY(m_fixture.start());
    m_fixture.server.addRoute("GET", "/clips/*", [](const TestSupport::HttpStandInRequest &request) {
        const int id = request.target.mid(int(qstrlen("/clips/"))).toInt();
        return HttpStandIn::qvariant(clipRecord(id).toJSON());
    });
}

void TestAssetRegister::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(reg()->clipCount(), 0, 5000); // nothing outlives its test
    m_fixture.server.clearRequests();
}

void TestAssetRegister::lookupsFindOnlyLiveObjects()
{
    bool created = false;
    ClipPtr clip = reg()->findOrCreateClip(clipRecord(5), created);
    QVERIFY(created);
    QCOMPARE(reg()->clip(5), clip);
    QCOMPARE(reg()->clipForAsset(3005), clip);
    QCOMPARE(reg()->clipsForCapture(2005), Kelm::ClipPtrList{ clip });
    QVERIFY(!reg()->clip(6));
    Kelm::FilePtr file = reg()->findOrCreateFile(7, created);
    QVERIFY(created);
    QCOMPARE(reg()->file(7), file);
    Kelm::ImagePtr image = reg()->findOrCreateImage(8, created);
    QCOMPARE(reg()->image(8), image);
    clip.reset();
    file.reset();
    image.reset();
    QVERIFY(!reg()->clip(5));
    QVERIFY(!reg()->file(7));
    QVERIFY(!reg()->image(8));
}

void TestAssetRegister::recordForALiveClipReplacesItsRecord()
{
    ClipPtr clip = Clip::fromData(clipRecord(9, "before"));
    QSignalSpy spy(clip.data(), &Kelm::Asset::valueChanged);
    bool created = true;
    ClipPtr again = reg()->findOrCreateClip(clipRecord(9, "after"), created);
    QVERIFY(!created);
    QCOMPARE(again, clip);
    QCOMPARE(clip->displayName(0), QString("after"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).value<Field>(), Kelm::ValidityField);
}

void TestAssetRegister::aLocalFileIsNeverAClipWithoutOne_data()
{
    QTest::addColumn<bool>("fromCard");
    QTest::newRow("a card's clip") << true;
    QTest::newRow("a folder's file") << false;
}

// A clip of the server whose file is on no local disk and whose size is not
// known yet (a capture still recording) is not the clip of any local file, and
// a local file's clip knows no file of its own until its first pass.
void TestAssetRegister::aLocalFileIsNeverAClipWithoutOne()
{
    QFETCH(bool, fromCard);
    Kelm::ClipData record = clipWithVideo(9, QStringLiteral("Live capture"), QString());
    record.video().first().file().fileData().setFilesize(0);
    record.clearModified();
    bool created = false;
    const ClipPtr live = reg()->findOrCreateClip(record, created);
    QVERIFY(created);
    QVERIFY(live->localVideoFilePath().isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.mxf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The Devices tab names a card's file by its path, the Folders tab by its
    // file information.
    Media::OpenSpec spec;
    if (fromCard)
        spec.setPrimary(path);
    else
        spec.setPrimary(QFileInfo(path));
    const ClipPtr local = reg()->findOrCreateClip(spec, created);
    QVERIFY(local);
    QVERIFY(local != live);
    QVERIFY(created);
    QCOMPARE(local->openSpecFile(), path);
    // Asked again, the file finds the clip made for it.
    QCOMPARE(reg()->findOrCreateClip(spec, created), local);
    QVERIFY(!created);
}

void TestAssetRegister::doubleRegistrationWarnsOnce()
{
    ClipPtr clip = Clip::fromData(clipRecord(11));
    MessageLog log;
    reg()->addImpl(clip.data());
    QCOMPARE(log.warnings().filter("AssetRegister::addImpl: already have a mapping for").size(), 1);
    QCOMPARE(reg()->clipCount(), 1);
    ClipPtr loose(new Clip(clipRecord(12), false));
    reg()->removeImpl(loose.data()); // never registered: nothing happens, nothing said
    QVERIFY(log.warnings().filter("removeImpl").isEmpty());
}

void TestAssetRegister::idsThatChangeAreFoundUnderTheNewId()
{
    // A clip known first without an id, as a local clip is until the database
    // names it, is found under its id at once.
    ClipPtr local(new Clip(clipRecord(0), true));
    ClipPtr named = Clip::fromData(clipRecord(60));
    QCOMPARE(reg()->clip(0), local);
    QVERIFY(!reg()->clip(61));
    local->assignData(clipRecord(61));
    QCOMPARE(reg()->clip(61), local);
    QVERIFY(!reg()->clip(0));
    bool created = true;
    QCOMPARE(reg()->findOrCreateClip(61, created), local);
    QVERIFY(!created);
    // An id that changes again moves with it.
    named->assignData(clipRecord(62));
    QVERIFY(!reg()->clip(60));
    QCOMPARE(reg()->clip(62), named);
    local->assignData(clipRecord(0));
    QVERIFY(!reg()->clip(61));
    QCOMPARE(reg()->clip(0), local);
    QCOMPARE(reg()->clipCount(), 2);
}

void TestAssetRegister::firstRegisteredLiveObjectWins()
{
    ClipPtr older(new Clip(clipRecord(70), true));
    ClipPtr newer(new Clip(clipRecord(70), true));
    QCOMPARE(reg()->clip(70), older);
    older.reset();
    QCOMPARE(reg()->clip(70), newer);
    // One registered earlier without an id that gains it comes first as well.
    ClipPtr early(new Clip(clipRecord(0), true));
    ClipPtr late(new Clip(clipRecord(71), true));
    QCOMPARE(reg()->clip(71), late);
    early->assignData(clipRecord(71));
    QCOMPARE(reg()->clip(71), early);
    early.reset();
    QCOMPARE(reg()->clip(71), late);
}

void TestAssetRegister::anIdThatChangesIsFoundWithoutAskingForTheOldOne()
{
    ClipPtr clip = Clip::fromData(clipRecord(80));
    clip->assignData(clipRecord(81));
    QCOMPARE(reg()->clip(81), clip);
    QVERIFY(!reg()->clip(80));
    bool created = true;
    QCOMPARE(reg()->findOrCreateClip(81, created), clip);
    QVERIFY(!created);
    // One of two objects sharing an id moves away; the other keeps it.
    ClipPtr second(new Clip(clipRecord(81), true));
    clip->assignData(clipRecord(82));
    QCOMPARE(reg()->clip(81), second);
    QCOMPARE(reg()->clip(82), clip);
}

void TestAssetRegister::lookupsWhileIdsChangeAndObjectsGo()
{
    // One thread makes and releases clips of a few ids (their memory is reused
    // at once), another moves a clip between two ids, while this one looks them
    // all up: whatever a lookup returns is alive and has the id asked for, or is
    // the moving clip; never an object already released.
    constexpr int rounds = 3000;
    ClipPtr mover = Clip::fromData(clipRecord(300));
    std::atomic<bool> stop{ false };
    QFuture<void> churn = QtConcurrent::run([&stop] {
        for (int i = 0; i < rounds && !stop.load(); ++i)
            ClipPtr passing = Clip::fromData(clipRecord(200 + i % 20));
    });
    QFuture<void> moving = QtConcurrent::run([&stop, mover] {
        for (int i = 0; i < rounds && !stop.load(); ++i)
            mover->assignData(clipRecord(300 + i % 2));
    });
    int wrong = 0;
    while (!churn.isFinished() || !moving.isFinished()) {
        for (int id = 200; id < 220; ++id) {
            if (ClipPtr clip = reg()->clip(id))
                wrong += clip->id() == id && clip->ref.loadRelaxed() > 0 ? 0 : 1;
        }
        for (int id = 300; id <= 301; ++id) {
            if (ClipPtr clip = reg()->clip(id))
                wrong += clip == mover ? 0 : 1;
        }
    }
    stop.store(true);
    churn.waitForFinished();
    moving.waitForFinished();
    QCOMPARE(wrong, 0);
    const int last = mover->id();
    QVERIFY(last == 300 || last == 301);
    QCOMPARE(reg()->clip(last), mover);
    QVERIFY(!reg()->clip(last == 300 ? 301 : 300));
    for (int id = 200; id < 220; ++id)
        QVERIFY(!reg()->clip(id));
}

void TestAssetRegister::objectsLeaveTheRegisterThatHoldsThem()
{
    AssetRegister *const shared = reg();
    ClipPtr outliving;
    {
        AssetRegister own;
        AssetRegister::setInstance(&own);
        ClipPtr leaving = Clip::fromData(clipRecord(90));
        outliving = Clip::fromData(clipRecord(91));
        AssetRegister::setInstance(shared);
        // Released while another register is current: it leaves its own.
        leaving.reset();
        QCOMPARE(own.clipCount(), 1);
        QVERIFY(!own.clip(90));
        QCOMPARE(own.clip(91), outliving);
        QVERIFY(!shared->clip(91));
    }
    // Its register is gone: changing its id and releasing it touch nothing of it.
    outliving->assignData(clipRecord(92));
    QVERIFY(!shared->clip(92));
    outliving.reset();
    QCOMPARE(AssetRegister::instance(), shared);
}

namespace {
enum HowObjectGoes { DroppedByAJob, DroppedAheadOfThePass, DroppedWhileWritten };

// Until the register refuses jobs it has not begun to end; it cannot finish ending
// while its thread is held, so asking it is safe.
void waitUntilEnding(AssetRegister *ending)
{
    QDeadlineTimer deadline(10000);
    while (ending->post([] {}) && !deadline.hasExpired())
        QThread::msleep(1);
}
} // namespace

// Objects go on any thread while the register ends and its write-back thread still
// runs: a queued job that holds the last reference, or another thread, while a
// pass waits for the service. The pass never reaches one that is gone.
void TestAssetRegister::objectsThatGoWhileTheRegisterEndsAreNeverUpdated_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("job on the write-back thread") << int(DroppedByAJob);
    QTest::newRow("another thread, ahead of the pass") << int(DroppedAheadOfThePass);
    QTest::newRow("another thread, while the pass writes it") << int(DroppedWhileWritten);
}

void TestAssetRegister::objectsThatGoWhileTheRegisterEndsAreNeverUpdated()
{
    QFETCH(int, how);
    QSemaphore writing;
    QSemaphore serviceAnswers;
    m_fixture.server.addRoute("PUT", "/metadata/*", [&](const TestSupport::HttpStandInRequest &) {
        writing.release();
        serviceAnswers.tryAcquire(1, 10000);
        return HttpStandIn::json(QVariantMap{ { "error", "no such metadata" } }, 404);
    });
    const auto answerAgain = qScopeGuard([this] {
        m_fixture.server.addRoute("PUT", "/metadata/*", QList<TestSupport::HttpStandInReply>{ HttpStandIn::json({}) });
    });
    auto own = std::make_unique<AssetRegister>();
    own->startUpdates(3600 * 1000);
    AssetRegister *const ending = own.get();
    QSemaphore inJob;
    QSemaphore jobMayEnd;
    const auto holdingJob = [&] {
        inJob.release();
        jobMayEnd.tryAcquire(1, 10000);
    };
    // The thread is held while what follows is queued behind it.
    QVERIFY(own->post(holdingJob));
    QVERIFY(inJob.tryAcquire(1, 5000));
    ClipPtr written(new Clip(clipRecord(61), false));
    written->setName("unsent", 0); // marked: a pass writes it
    ClipPtr other(new Clip(clipRecord(62), false));
    const QPointer<Clip> otherWatch(other.data());
    if (how == DroppedByAJob) {
        // One batch of the thread's events: a job that holds the thread while the
        // register begins to end, a job with the last reference, a pass over it.
        QVERIFY(own->post(holdingJob));
        QVERIFY(own->post([keep = other] {}));
        own->addImpl(other.data());
        other.reset();
        jobMayEnd.release();
        QVERIFY(inJob.tryAcquire(1, 5000));
    } else {
        own->addImpl(written.data());
        own->addImpl(other.data());
        jobMayEnd.release();
        QVERIFY(writing.tryAcquire(1, 5000)); // the pass waits for the service inside "written"
    }

    MessageLog log;
    std::atomic<bool> answered{ false };
    std::atomic<bool> droppedAfterTheAnswer{ false };
    std::thread dropper([&] {
        waitUntilEnding(ending);
        if (how == DroppedByAJob) {
            jobMayEnd.release();
            return;
        }
        if (how == DroppedAheadOfThePass) {
            other.reset();
            serviceAnswers.release();
            return;
        }
        // Dropping the object being written waits for its write to end.
        std::thread answerer([&] {
            QDeadlineTimer deadline(10000);
            while (!log.contains("UpdateThread::removeItem - update in progress") && !deadline.hasExpired())
                QThread::msleep(1);
            answered = true;
            serviceAnswers.release();
        });
        written.reset();
        droppedAfterTheAnswer = answered.load();
        answerer.join();
    });
    own.reset();
    dropper.join();
    if (how == DroppedWhileWritten)
        QVERIFY(droppedAfterTheAnswer);
    else
        QVERIFY(otherWatch.isNull());
    QVERIFY2(!log.contains(QtWarningMsg, "QMutex"), qPrintable(log.warningText()));
}

void TestAssetRegister::manyObjectsComeAndGo()
{
    // Released in an order of their own, every other one first: each lookup
    // sees exactly the objects still alive.
    QList<ClipPtr> clips;
    for (int id = 1; id <= 2000; ++id)
        clips.append(Clip::fromData(clipRecord(id)));
    for (int i = 0; i < clips.size(); i += 2)
        clips[i].reset();
    QCOMPARE(reg()->clipCount(), 1000);
    for (int id = 1; id <= 2000; ++id)
        QCOMPARE(bool(reg()->clip(id)), id % 2 == 0);
    QList<Kelm::FilePtr> files;
    bool created = false;
    for (int id = 1; id <= 500; ++id)
        files.append(reg()->findOrCreateFile(id, created));
    for (int id = 500; id >= 1; --id) {
        QCOMPARE(reg()->file(id), files.at(id - 1));
        files.removeLast();
        QVERIFY(!reg()->file(id));
    }
    clips.clear();
}

void TestAssetRegister::idTableAgreesWithAHash()
{
    // The register's id table against QHash over random insertions and erasures
    // of a few hundred ids (the table half full at times, so that ids share runs
    // of slots and are erased from the middle of them): the table must find
    // exactly what the hash holds.
    Kelm::AssetIdTable<int> table;
    QHash<int, int> oracle;
    QRandomGenerator random(26);
    for (int step = 0; step < 20000; ++step) {
        const int key = 1 + int(random.bounded(300));
        if (random.bounded(3) == 0) {
            table.erase(key);
            oracle.remove(key);
        } else {
            table.at(key) = step;
            oracle[key] = step;
        }
        if (step % 97 == 0 || step > 19700) {
            for (int k = 1; k <= 300; ++k) {
                const int *found = table.find(k);
                QCOMPARE(found ? *found : -1, oracle.value(k, -1));
            }
        }
    }
}

void TestAssetRegister::concurrentRequestsShareOneObject()
{
    // Many threads asking at once for ids that have no live object get one object
    // per id, whichever way they ask.
    const QList<int> ids{ 21, 22, 21, 22, 21, 22, 21, 22 };
    QList<QFuture<ClipPtr>> clipFutures;
    for (int id : ids) {
        clipFutures.append(QtConcurrent::run([id] {
            bool created = false;
            return id % 2 ? AssetRegister::instance()->findOrCreateClip(clipRecord(id), created)
                          : AssetRegister::instance()->findOrCreateClip(id, created);
        }));
    }
    QList<ClipPtr> got;
    for (QFuture<ClipPtr> &future : clipFutures)
        got.append(future.result());
    QCOMPARE(reg()->clipCount(), 2);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(got.at(i), reg()->clip(ids.at(i)));
    QList<QFuture<Kelm::FilePtr>> fileFutures;
    for (int id : ids) {
        fileFutures.append(QtConcurrent::run([id] {
            bool created = false;
            return AssetRegister::instance()->findOrCreateFile(id, created);
        }));
    }
    QList<Kelm::FilePtr> files;
    for (QFuture<Kelm::FilePtr> &future : fileFutures)
        files.append(future.result());
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(files.at(i), reg()->file(ids.at(i)));
}

void TestAssetRegister::pushedClipFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected"); // what the clip then shows
    QTest::newRow("name") << int(Kelm::ClipNameField) << QVariant("pushed") << "pushed";
    QTest::newRow("scene") << int(Kelm::SceneField) << QVariant("12") << "12";
    QTest::newRow("take") << int(Kelm::TakeField) << QVariant("3") << "3";
    QTest::newRow("comment") << int(Kelm::CommentField) << QVariant("note") << "note";
    QTest::newRow("in, five fields") << int(Kelm::InField) << QVariant(Media::Timecode(10, 0, 0, 0, Media::FrameRate(25, 1, false)).toString(Media::Timecode::FormatWithRate)) << "10:00:00:00";
    QTest::newRow("in, four fields") << int(Kelm::InField) << QVariant("10:00:00:00") << "invalid";
    QTest::newRow("out") << int(Kelm::OutField) << QVariant(Media::Timecode(10, 0, 1, 0, Media::FrameRate(25, 1, false)).toString(Media::Timecode::FormatWithRate)) << "10:00:01:00";
    QTest::newRow("unhandled") << int(Kelm::ProjectField) << QVariant("p") << "warning";
}

void TestAssetRegister::pushedClipFields()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    ClipPtr clip = Clip::fromData(clipRecord(30));
    MessageLog log;
    reg()->updateClipMetaData(1030, Field(field), value);
    const Kelm::ClipData record = clip->clipData();
    if (expected == "warning") {
        QVERIFY(log.contains(QtWarningMsg, { "AssetRegister::setValue: un handled field:", QString::number(field) }));
        return;
    }
    QString shown;
    switch (field) {
    case Kelm::ClipNameField: shown = record.metadata().clipName(); break;
    case Kelm::SceneField: shown = record.metadata().scene(); break;
    case Kelm::TakeField: shown = record.metadata().take(); break;
    case Kelm::CommentField: shown = record.asset().comment(); break;
    case Kelm::InField:
    case Kelm::OutField: {
        const Media::Timecode t = field == Kelm::InField ? record.metadata().timecodeIn()
                                                                 : record.metadata().timecodeOut();
        shown = t.isValid() ? t.toString() : QStringLiteral("invalid");
        if (t.isValid())
            QCOMPARE(t.frameRate(), Media::FrameRate(25, 1, false));
        break;
    }
    }
    QCOMPARE(shown, expected);
    // A pushed value is never sent back.
    QVERIFY(!record.isModified() && !record.metadata().isModified() && !record.asset().isModified());
    QVERIFY(!clip->update());
    QVERIFY(requestsUnder(m_fixture.server, "PUT", "/metadata/").isEmpty());
}

void TestAssetRegister::pushedValuesReachTheRightClips()
{
    ClipPtr first = Clip::fromData(clipRecord(40));
    Kelm::ClipData sharing = clipRecord(41);
    sharing.metadata().setMetadataID(1040); // same metadata and capture as the first
    sharing.capture().setCaptureID(2040);
    ClipPtr second = Clip::fromData(sharing);
    reg()->updateClipMetaData(1040, Kelm::ClipNameField, "only first");
    QCOMPARE(first->displayName(0), QString("only first"));
    QCOMPARE(second->displayName(0), QString("clip 41"));
    reg()->updateClipCaptureMetaData(2040, Kelm::TapeField, "T1");
    QCOMPARE(first->captureData().tape(), QString("T1"));
    QCOMPARE(second->captureData().tape(), QString("T1"));
    reg()->updateAssetCustomMetaData(3041, "genre", "jazz");
    QCOMPARE(second->clipData().asset().customValue("genre"), QVariant("jazz"));
    MessageLog log;
    reg()->updateAssetMetaData(3040, Kelm::ClipNameField, "x");
    QVERIFY(log.contains(QtWarningMsg, { "AssetRegister::setValue: un handled field:", "33" }));
    reg()->updateClipMetaData(9999, Kelm::ClipNameField, "nobody"); // dropped silently
    QVERIFY(!log.contains(QtWarningMsg, "nobody"));
}

void TestAssetRegister::capturingClips()
{
    ClipPtr a = Clip::fromData(clipRecord(50));
    ClipPtr b = Clip::fromData(clipRecord(51));
    QSignalSpy files(reg(), &AssetRegister::filesChanged);
    QSignalSpy changes(a.data(), &Kelm::Asset::valueChanged);
    reg()->setCapturingFiles({ 50, 51 });
    QVERIFY(a->isCapturing() && b->isCapturing());
    QVERIFY(a->statusFlags() & 32);
    QCOMPARE(files.size(), 1);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).value<Field>(), Kelm::CapturingField);
    QCOMPARE(changes.at(1).at(0).value<Field>(), Kelm::StatusFlagsField);
    reg()->setCapturingFiles({ 50, 51 });
    QCOMPARE(files.size(), 1);
    QCOMPARE(m_fixture.server.requests().size(), 0);
    // A clip that stops recording is loaded again at the head of the queue.
    reg()->setCapturingFiles({ 50 });
    QCOMPARE(files.size(), 2);
    QVERIFY(!b->isCapturing());
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.server.requests("GET", "/clips/51").size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!b->isGeneratePending(), 5000);
    // A clip made for an id that is recording starts out capturing.
    ClipPtr late = Clip::get(50, Clip::Queued);
    QCOMPARE(late, a);
    ClipPtr fresh = Clip::fromData(clipRecord(52));
    QVERIFY(!fresh->isCapturing());
}

QTEST_GUILESS_MAIN(TestAssetRegister)
#include "tst_assetregister.moc"
