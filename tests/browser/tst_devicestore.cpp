#include "assets/assetdatagenerator.h"
#include "assets/assetsfixture.h"
#include "browser/assetentry.h"
#include "browser/devicestore.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "search/resultsnotifier.h"
#include "support/cardbuilder.h"
#include "support/deepfiles.h"
#include "support/eventloopgap.h"
#include "support/heldmount.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A folder of movie files, read as a device of its own.
QString movieFolder(const QTemporaryDir &dir, const QString &name, const QStringList &clips)
{
    QDir(dir.path()).mkpath(name);
    const QString folder = dir.filePath(name);
    QList<TestSupport::MediaFixtures::Output> outputs;
    for (const QString &clip : clips)
        outputs << TestSupport::MediaFixtures::Output{clip, TestSupport::MediaFixtures::video({"-c:v", "prores_ks"})};
    TestSupport::MediaFixtures::make(folder, outputs);
    return folder;
}

//! Every card's sidecar gives its clips the scene "Harbour", after \a before
//! has run on the worker that reads it; undone when the result goes.
auto sceneSidecar(std::function<void()> before)
{
    DeviceStore::setSidecarImport([before](const StructurePtr &, const QList<Kelm::CustomMetaDataFieldData> &) {
        return [before](const QString &, const Kelm::ClipData &record) -> std::optional<Kelm::ClipData> {
            before();
            Kelm::ClipData updated = record;
            updated.metadata().setScene(QStringLiteral("Harbour"));
            return updated;
        };
    });
    return qScopeGuard([] { DeviceStore::setSidecarImport({}); });
}

QStringList visibleNames(const AssetDataStore &store)
{
    QStringList names;
    for (int row = 0; row < store.count(); ++row)
        names << QFileInfo(store.entryAt(row)->clip()->localVideoFilePath()).fileName();
    names.sort();
    return names;
}

} // namespace

class TestDeviceStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cardsListedOnceAndCounted();
    void aRemovedDeviceTakesItsRows();
    void aCardClipIsNeverAServerClipWithoutLocalFile();
    void aHeldCardNeverFreezesTheWindow_data();
    void aHeldCardNeverFreezesTheWindow();
    void aSidecarReadBesideTheClipsLastPassKeepsBoth();
    void aClipValidBeforeItsCardIsListedGetsItsSidecar();
    void aCameraClipNestedPastAnyWritersIsRefused();
    void aClipItsReaderRefusesIsListedWithItsEncodingAndGoesWithItsCard();

private:
    AssetsFixture m_assets;
    QTemporaryDir m_dir;
};

void TestDeviceStore::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    QVERIFY(m_assets.start());
    // The readers the program enters at start-up, for the cards' movie files.
    Media::registerCodecDecoders();
    Media::registerMovContainer();
    Media::registerMxfContainers();
    Media::registerFfmpegFormats();
}

void TestDeviceStore::cardsListedOnceAndCounted()
{
    const QString folder = movieFolder(m_dir, "cardA", {"a1.mov", "a2.mov"});
    DevicesMonitor::instance()->addFakeDevices({folder});
    QVERIFY(DevicesMonitor::instance()->device(QDir(folder)));
    QSignalSpy started(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchStarted);
    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    // The same card named twice, and a folder that is no device.
    std::unique_ptr<AssetDataStore> store(
        DeviceStore::createDeviceStore({QDir(folder), QDir(folder), QDir(m_dir.filePath("none"))}, nullptr));
    store->init();
    QCOMPARE(started.count(), 1);
    QVERIFY(completed.count() >= 1);
    QCOMPARE(completed.first().at(1).toInt(), 0);
    QCOMPARE(static_cast<DeviceStore *>(store.get())->devices().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(*store), (QStringList{"a1.mov", "a2.mov"}), 20000);
    QCOMPARE(completed.last().at(1).toInt(), 2);
    // A refresh finds the same clips and keeps them.
    AssetEntry *first = store->entryAt(0);
    store->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!static_cast<DeviceStore *>(store.get())->isWalking(), 20000);
    QCOMPARE(store->count(), 2);
    QVERIFY(store->indexesOf(first).size() == 1);
}

void TestDeviceStore::aRemovedDeviceTakesItsRows()
{
    const QString kept = movieFolder(m_dir, "cardB", {"b1.mov"});
    const QString removed = movieFolder(m_dir, "cardC", {"c1.mov"});
    DevicesMonitor::instance()->addFakeDevices({kept, removed});
    DeviceStore store({QDir(kept), QDir(removed)});
    store.init();
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(store), (QStringList{"b1.mov", "c1.mov"}), 20000);
    // Another store's device going changes nothing here.
    const QString other = movieFolder(m_dir, "cardD", {"d1.mov"});
    DevicesMonitor::instance()->addFakeDevices({other});
    DevicesMonitor::instance()->removeDevice(DevicesMonitor::instance()->device(QDir(other)));
    QCOMPARE(visibleNames(store), (QStringList{"b1.mov", "c1.mov"}));
    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    DevicesMonitor::instance()->removeDevice(DevicesMonitor::instance()->device(QDir(removed)));
    QCOMPARE(visibleNames(store), (QStringList{"b1.mov"}));
    QCOMPARE(completed.last().at(1).toInt(), 1);
}

// A clip of the server whose file is on no local disk (a capture still being
// recorded has no size yet either) shares no file with a card's clip, which
// knows no file of its own until its first pass has read the card.
void TestDeviceStore::aCardClipIsNeverAServerClipWithoutLocalFile()
{
    Kelm::ClipData record = clipWithVideo(7001, "Live capture", QString());
    record.video().first().file().fileData().setFilesize(0);
    record.clearModified();
    const Kelm::ClipPtr live = Kelm::Clip::fromData(record);
    QVERIFY(live);
    QVERIFY(live->localVideoFilePath().isEmpty());
    const QString folder = movieFolder(m_dir, "cardE", {"e1.mov"});
    DevicesMonitor::instance()->addFakeDevices({folder});
    DeviceStore store({QDir(folder)});
    store.init();
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(store), (QStringList{"e1.mov"}), 20000);
    QVERIFY(store.entryAt(0)->clip() != live);
    QVERIFY(store.entryAt(0)->clip()->id() <= 0);
    QCOMPARE(live->displayName(0), QString("Live capture"));
}

namespace {

//! Where a card hangs: on its walk, on a clip's own file once walked, or on a
//! clip's sidecar.
enum class HeldAt { Walk, ClipFile, Sidecar };

} // namespace
Q_DECLARE_METATYPE(HeldAt)

void TestDeviceStore::aHeldCardNeverFreezesTheWindow_data()
{
    QTest::addColumn<HeldAt>("heldAt");
    QTest::addColumn<bool>("removed");
    QTest::newRow("card") << HeldAt::Walk << false;
    QTest::newRow("card gone meanwhile") << HeldAt::Walk << true;
    QTest::newRow("clip's file check held") << HeldAt::ClipFile << false;
    QTest::newRow("clip's file check held, card gone meanwhile") << HeldAt::ClipFile << true;
    QTest::newRow("sidecar read held") << HeldAt::Sidecar << false;
    QTest::newRow("sidecar read held, card gone meanwhile") << HeldAt::Sidecar << true;
}

// A card on a mount that hangs (a pulled card, a silent share) while it is
// walked, or once walked while a clip's own file is checked or its sidecar read:
// the window goes on, and the card's clips are listed with their sidecars'
// metadata once the mount answers; those of a card that went meanwhile never are.
void TestDeviceStore::aHeldCardNeverFreezesTheWindow()
{
    QFETCH(HeldAt, heldAt);
    QFETCH(bool, removed);
    // One movie made, copied onto a card of each row's own.
    static const QString made = movieFolder(m_dir, "heldMade", {"h1.mov"});
    static int card = 0;
    const QString folder = m_dir.filePath(QStringLiteral("held%1").arg(++card));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QDir(made).filePath("h1.mov"), QDir(folder).filePath("h1.mov")));
    DevicesMonitor::instance()->addFakeDevices({folder});
    QVERIFY(DevicesMonitor::instance()->device(QDir(folder)));
    const QString clipFile = QDir(folder).absoluteFilePath("h1.mov");
    TestSupport::HeldMount mount([clipFile, heldAt](const QString &path) {
        return heldAt == HeldAt::Walk || (heldAt == HeldAt::ClipFile && path == clipFile);
    });
    auto sidecarGate = std::make_shared<QSemaphore>();
    auto sidecarAsked = std::make_shared<std::atomic<int>>(0);
    auto sidecarThread = std::make_shared<std::atomic<QThread *>>(nullptr);
    DeviceStore::setSidecarImport([=](const StructurePtr &, const QList<Kelm::CustomMetaDataFieldData> &) {
        return [=](const QString &, const Kelm::ClipData &record) -> std::optional<Kelm::ClipData> {
            *sidecarThread = QThread::currentThread();
            ++*sidecarAsked;
            if (heldAt == HeldAt::Sidecar && sidecarGate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
                sidecarGate->release();
            Kelm::ClipData updated = record;
            updated.metadata().setScene(QStringLiteral("Harbour"));
            return updated;
        };
    });
    const auto restore = qScopeGuard([] { DeviceStore::setSidecarImport({}); });
    DeviceStore store({QDir(folder)});
    TestSupport::EventLoopGap gap;
    store.init();
    if (heldAt == HeldAt::Sidecar)
        QTRY_VERIFY_WITH_TIMEOUT(*sidecarAsked > 0, 20000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(mount.asked() > 0, 20000);
    QCOMPARE(store.count(), 0);
    if (removed)
        DevicesMonitor::instance()->removeDevice(DevicesMonitor::instance()->device(QDir(folder)));
    const qint64 held = gap.longest();
    mount.release();
    sidecarGate->release();
    QTRY_VERIFY_WITH_TIMEOUT(!store.isWalking(), 20000);
    if (removed) {
        QCOMPARE(store.count(), 0);
        QCOMPARE(store.pendingCount(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(visibleNames(store), QStringList{"h1.mov"}, 20000);
        QCOMPARE(store.entryAt(0)->clip()->clipData().metadata().scene(), QStringLiteral("Harbour"));
    }
    QVERIFY2(held < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(held)));
    QVERIFY(!mount.askedOn(QThread::currentThread()));
    if (*sidecarAsked > 0)
        QVERIFY(*sidecarThread != QThread::currentThread());
}

// A card clip's sidecar is read while the clip's files are still described
// (its last pass hashes them) and its answer comes after that pass has been
// written: the row shows the sidecar's metadata and the pass's file record
// both, neither written over by a copy the other made before it.
void TestDeviceStore::aSidecarReadBesideTheClipsLastPassKeepsBoth()
{
    const QString folder = movieFolder(m_dir, "cardS", {"s1.mov"});
    DevicesMonitor::instance()->addFakeDevices({folder});
    const auto generatorIdle = [] {
        const Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
        return !generator || (generator->pendingCount() == 0 && generator->runningCount() == 0);
    };
    const auto restore = sceneSidecar([=] {
        const QDeadlineTimer bound(20000);
        while (!generatorIdle() && !bound.hasExpired())
            QThread::msleep(2);
    });
    DeviceStore store({QDir(folder)});
    store.init();
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(store), QStringList{"s1.mov"}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(generatorIdle(), 20000);
    const Kelm::ClipPtr clip = store.entryAt(0)->clip();
    QCOMPARE(clip->clipData().metadata().scene(), QStringLiteral("Harbour"));
    QVERIFY(!clip->clipData().video().isEmpty());
    QVERIFY2(!clip->clipData().video().first().fileData().hash().isEmpty(), "the last pass's file record was undone");
}

// The card's clip is valid before the card is listed (the register still holds
// it from an earlier look at the card, or its pass ran first): the row still
// asks the card for the clip's files and sidecar.
void TestDeviceStore::aClipValidBeforeItsCardIsListedGetsItsSidecar()
{
    const QString folder = movieFolder(m_dir, "cardV", {"v1.mov"});
    DevicesMonitor::instance()->addFakeDevices({folder});
    const Kelm::ClipPtr early = Kelm::Clip::createClip(QFileInfo(QDir(folder).filePath("v1.mov")));
    QVERIFY(early);
    QTRY_VERIFY_WITH_TIMEOUT(early->isValid() && !early->isGeneratePending(), 20000);
    auto sidecarAsked = std::make_shared<std::atomic<int>>(0);
    const auto restore = sceneSidecar([sidecarAsked] { ++*sidecarAsked; });
    DeviceStore store({QDir(folder)});
    store.init();
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(store), QStringList{"v1.mov"}, 20000);
    QCOMPARE(store.entryAt(0)->clip(), early);
    QVERIFY(sidecarAsked->load() >= 1);
    QCOMPARE(early->clipData().metadata().scene(), QStringLiteral("Harbour"));
}

// A Canon card whose first clip's sound description nests 100,000 "wave"
// atoms (800 KB), read as the Devices page reads a card: the clip's pass
// refuses it with a warning, the card's other clip is described, and the
// client goes on.
void TestDeviceStore::aCameraClipNestedPastAnyWritersIsRefused()
{
    const QString root = m_dir.filePath("canonDeep");
    const TestSupport::CardBuilder card(root);
    card.file(QStringLiteral("DCIM/100CANON/MVI_0001.MOV"), TestSupport::DeepFiles::deepWaveMovie(100000));
    QCOMPARE(card.media({{QStringLiteral("DCIM/100CANON/MVI_0002.MOV"),
                          TestSupport::MediaFixtures::video({"-c:v", "prores_ks"})}})
                 .size(),
             1);
    DevicesMonitor::instance()->addFakeDevices({root});
    Device *device = DevicesMonitor::instance()->device(QDir(root));
    QVERIFY(device);
    QCOMPARE(device->structure()->description().format, QStringLiteral("Canon"));
    TestSupport::MessageLog log;
    DeviceStore store({QDir(root)});
    store.init();
    QTRY_COMPARE_WITH_TIMEOUT(visibleNames(store), QStringList{"MVI_0002.MOV"}, 20000);
    const auto generatorIdle = [] {
        const Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
        return !generator || (generator->pendingCount() == 0 && generator->runningCount() == 0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(generatorIdle() && !store.isWalking(), 20000);
    QVERIFY2(log.contains(QtWarningMsg, "Mov::AudioTrack: sound description atoms nested more than"),
             qPrintable(log.warningText()));
    QVERIFY2(log.contains(QtWarningMsg, "MovContainer::initialize: refused"), qPrintable(log.warningText()));
    // The refused clip never joins the list; the other is described.
    QCOMPARE(visibleNames(store), QStringList{"MVI_0002.MOV"});
    const Kelm::ClipPtr described = store.entryAt(0)->clip();
    QVERIFY(described->isValid());
    QVERIFY(described->period().frameCount() > 0);
}

// An XDCAM disc whose clip is an AVC coding no row of the MXF tables holds
// (what ffmpeg's fastest preset writes): listed beside the clip the reader
// takes, its coding named, never usable, and gone with its card.
void TestDeviceStore::aClipItsReaderRefusesIsListedWithItsEncodingAndGoesWithItsCard()
{
    const QString root = m_dir.filePath("xdcamAvc");
    const TestSupport::CardBuilder card(root);
    card.file(QStringLiteral("DISCMETA.XML"), "<DiscMeta><UserDiscId value=\"DISC-2\"/></DiscMeta>");
    using TestSupport::MediaFixtures::Output;
    QCOMPARE(card.media({Output{QStringLiteral("Clip/C0001.MXF"),
                                {"-map", "0:v", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mxf"}},
                         Output{QStringLiteral("Clip/C0002.MXF"),
                                {"-map", "0:v", "-vf", "scale=720:576", "-c:v", "mpeg2video", "-pix_fmt", "yuv422p",
                                 "-b:v", "10M", "-g", "3", "-bf", "1", "-f", "mxf"}}},
                        0.4)
                 .size(),
             2);
    DevicesMonitor::instance()->addFakeDevices({root});
    Device *device = DevicesMonitor::instance()->device(QDir(root));
    QVERIFY(device);
    DeviceStore store({QDir(root)});
    store.init();
    const auto generatorIdle = [] {
        const Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
        return !generator || (generator->pendingCount() == 0 && generator->runningCount() == 0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(store.count() == 2 && generatorIdle() && !store.isWalking(), 20000);
    QCOMPARE(store.pendingCount(), 0);
    const AssetEntry *refused = nullptr;
    for (int row = 0; row < store.count(); ++row) {
        if (store.entryAt(row)->name() == QLatin1String("C0001"))
            refused = store.entryAt(row);
    }
    QVERIFY(refused);
    QVERIFY(!refused->clip()->isValid());
    QVERIFY(!refused->hasValidClip());
    QVERIFY(!refused->isValid());
    QVERIFY(!refused->isPlayable());
    QVERIFY2(refused->videoCodecName().contains(QLatin1String("The picture encoding AVC")),
             qPrintable(refused->videoCodecName()));
    QVERIFY(refused->clip()->localProxyFile().isEmpty());
    QCOMPARE(visibleNames(store), (QStringList{QString(), "C0002.MXF"}));
    DevicesMonitor::instance()->removeDevice(device);
    QCOMPARE(store.count() + store.pendingCount(), 0);
}

QTEST_MAIN(TestDeviceStore)
#include "tst_devicestore.moc"
