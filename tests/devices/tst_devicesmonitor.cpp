#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "devices/mountvolumesource.h"
#include "util/commandlineparser.h"
#include "devices/volumesource.h"
#include "support/cardbuilder.h"
#include "support/eventloopgap.h"
#include "support/heldmount.h"
#include "support/messagelog.h"
#include "util/backgroundwork.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWaitCondition>
#include <QtTest>

#include <memory>

using TestSupport::CardBuilder;
using TestSupport::MessageLog;

namespace {

//! Volumes whose listing blocks until the test lets each call go, as a hung
//! mount or a dying card holds a scan. Each call answers its own list.
class HeldSource : public VolumeSource
{
public:
    struct State
    {
        QMutex mutex;
        QWaitCondition changed;
        QList<QStringList> answers;
        QSet<int> released;
        int entered = 0;
        int returned = 0;
    };

    explicit HeldSource(const QList<QStringList> &answers) : m_state(std::make_shared<State>())
    {
        m_state->answers = answers;
    }

    Lister lister() const override
    {
        const std::shared_ptr<State> state = m_state;
        return [state] {
            QMutexLocker locker(&state->mutex);
            const int call = state->entered++;
            state->changed.wakeAll();
            // A fault must fail the test, not hang it.
            const QDeadlineTimer safety(60000);
            while (!state->released.contains(call) && !safety.hasExpired())
                state->changed.wait(&state->mutex, safety);
            ++state->returned;
            state->changed.wakeAll();
            return state->answers.value(qMin(call, state->answers.size() - 1));
        };
    }

    std::shared_ptr<State> state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

int entered(const std::shared_ptr<HeldSource::State> &state)
{
    QMutexLocker locker(&state->mutex);
    return state->entered;
}

void release(const std::shared_ptr<HeldSource::State> &state, int call)
{
    QMutexLocker locker(&state->mutex);
    state->released.insert(call);
    state->changed.wakeAll();
}

// What the monitor answers for a clip's media path, waited for (an answer
// given within the call is a fault: the caller is the window).
QString proxyOf(DevicesMonitor &monitor, const QString &path)
{
    QObject context;
    QStringList answers;
    bool within = true;
    monitor.proxyFileFor(path, &context, [&](const QString &proxy) {
        answers << (within ? QStringLiteral("(within the call)") : proxy);
    });
    within = false;
    if (!QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 30000))
        return QStringLiteral("(no answer)");
    return answers.first();
}

//! Waits for the scans and checks asked so far to land.
bool settle(const DevicesMonitor &monitor)
{
    return QTest::qWaitFor([&monitor] { return !monitor.isScanning(); }, 30000);
}

//! A mount table and a sysfs tree of this test's own, with removable disks.
class FakeSystem
{
public:
    FakeSystem() : m_sysfs(m_dir.filePath(QStringLiteral("sys"))), m_mountInfo(m_dir.filePath(QStringLiteral("mountinfo")))
    {
        disk(QStringLiteral("sda"), false);
        disk(QStringLiteral("sdb"), true);
        disk(QStringLiteral("sdc"), true);
        disk(QStringLiteral("sdd"), false, QStringLiteral("/devices/pci0000:00/usb1/1-1/host6/block/sdd"));
        write({});
    }

    QString root() const { return m_dir.path(); }
    QString mountInfo() const { return m_mountInfo; }
    QString sysfs() const { return m_sysfs; }

    //! A disk with one partition (<name>1), removable or not, at its own sysfs place.
    void disk(const QString &name, bool removable, const QString &devicePath = QString())
    {
        const QString real = m_sysfs + (devicePath.isEmpty() ? QStringLiteral("/devices/pci0000:00/ata1/block/") + name : devicePath);
        QDir().mkpath(real + QLatin1Char('/') + name + QLatin1Char('1'));
        QFile flag(real + QStringLiteral("/removable"));
        flag.open(QIODevice::WriteOnly);
        flag.write(removable ? "1\n" : "0\n");
        QDir().mkpath(m_sysfs + QStringLiteral("/class/block"));
        QFile::link(real, m_sysfs + QStringLiteral("/class/block/") + name);
        QFile::link(real + QLatin1Char('/') + name + QLatin1Char('1'), m_sysfs + QStringLiteral("/class/block/") + name + QLatin1Char('1'));
    }

    //! The mount table: a root, pseudo file systems, a network share and the given volumes (path, device).
    void write(const QList<QPair<QString, QString>> &volumes)
    {
        QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "23 22 0:21 / /proc rw shared:12 - proc proc rw\n"
                          "24 22 0:22 / /run rw shared:13 - tmpfs tmpfs rw\n"
                          "25 22 0:40 / /mnt/share rw - cifs //server/share rw\n";
        int id = 40;
        for (const auto &volume : volumes) {
            QByteArray path = volume.first.toUtf8();
            path.replace(" ", "\\040");
            text += QByteArray::number(id++) + " 22 8:17 / " + path + " rw,nosuid shared:40 - vfat " + volume.second.toUtf8()
                    + " rw\n";
        }
        QFile file(m_mountInfo);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }

private:
    QTemporaryDir m_dir;
    QString m_sysfs;
    QString m_mountInfo;
};

QStringList names(const QList<Device *> &devices)
{
    QStringList result;
    for (Device *device : devices)
        result.append(QFileInfo(device->rootDirectory().absolutePath()).fileName());
    result.sort();
    return result;
}

} // namespace

class TestDevicesMonitor : public QObject
{
    Q_OBJECT

private slots:
    void removableRoots()
    {
        FakeSystem system;
        const QString stick = QDir(system.root()).filePath(QStringLiteral("media/My Stick"));
        const QString fixed = QDir(system.root()).filePath(QStringLiteral("data"));
        const QString usb = QDir(system.root()).filePath(QStringLiteral("media/USB"));
        QDir().mkpath(stick);
        QDir().mkpath(fixed);
        QDir().mkpath(usb);
        const QString gone = QDir(system.root()).filePath(QStringLiteral("media/gone"));
        system.write({{stick, QStringLiteral("/dev/sdb1")}, {fixed, QStringLiteral("/dev/sda2")},
                      {usb, QStringLiteral("/dev/sdd1")}, {gone, QStringLiteral("/dev/sdc1")}});
        MountVolumeSource source(system.mountInfo(), system.sysfs(), false);
        // Removable by flag or by bus; fixed disks, pseudo and network mounts and
        // unreadable mount points are left out.
        QCOMPARE(source.removableRoots(), QStringList({stick, usb}));
    }

    // Unplugging CARD leaves CARD2, whose name only starts like it.
    void cardAndCard2()
    {
        FakeSystem system;
        QTemporaryDir media;
        const CardBuilder card(media.filePath(QStringLiteral("CARD")));
        const CardBuilder card2(media.filePath(QStringLiteral("CARD2")));
        card.p2Clip({QStringLiteral("0001AA"), QStringLiteral("G1")});
        card2.p2Clip({QStringLiteral("0001BB"), QStringLiteral("G9")});
        system.write({{card.root(), QStringLiteral("/dev/sdb1")}, {card2.root(), QStringLiteral("/dev/sdc1")}});

        DevicesMonitor monitor(new MountVolumeSource(system.mountInfo(), system.sysfs(), false));
        QSignalSpy added(&monitor, &DevicesMonitor::deviceAdded);
        QSignalSpy removed(&monitor, &DevicesMonitor::deviceRemoved);
        monitor.start();
        QVERIFY(settle(monitor));
        QCOMPARE(names(monitor.devices()), QStringList({"CARD", "CARD2"}));
        QCOMPARE(added.size(), 2);
        QCOMPARE(monitor.deviceFor(card2.path(QStringLiteral("CONTENTS/VIDEO/0001BB.MXF")))->rootDirectory(),
                 QDir(card2.root()));
        QCOMPARE(monitor.deviceFor(card.path(QStringLiteral("CONTENTS/VIDEO/0001AA.MXF")))->rootDirectory(),
                 QDir(card.root()));

        system.write({{card2.root(), QStringLiteral("/dev/sdc1")}});
        monitor.rescanDrives();
        QVERIFY(settle(monitor));
        QCOMPARE(names(monitor.devices()), QStringList({"CARD2"}));
        QCOMPARE(removed.size(), 1);
        QVERIFY(!monitor.deviceFor(card.path(QStringLiteral("CONTENTS/VIDEO/0001AA.MXF"))));
    }

    // A burst of change notices gives one rescan, 5 s after the last.
    void changesAreDebounced()
    {
        FakeSystem system;
        auto *source = new MountVolumeSource(system.mountInfo(), system.sysfs(), false);
        DevicesMonitor monitor(source);
        QTimer *timer = monitor.rescanTimer();
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), DevicesMonitor::RescanDelayMs);
        QVERIFY(!timer->isActive());
        emit source->changed();
        emit source->changed();
        emit source->changed();
        QVERIFY(timer->isActive());
        QVERIFY(timer->remainingTime() > DevicesMonitor::RescanDelayMs - 1000);
        QCOMPARE(monitor.checkTimer()->interval(), DevicesMonitor::CheckIntervalMs);
        QVERIFY(monitor.checkTimer()->isActive());
    }

    // A drive that is no card offers its card folders; one dropped by the
    // check comes back while its drive stays mounted.
    void foldersOfADriveAndReprobe()
    {
        FakeSystem system;
        QTemporaryDir media;
        const CardBuilder stick(media.filePath(QStringLiteral("STICK")));
        stick.files({"Letters/letter.txt"});
        const CardBuilder card1(stick.path(QStringLiteral("CARD1")));
        card1.files({"AVCHD/BDMV/STREAM/00000.MTS"});
        const CardBuilder card10(stick.path(QStringLiteral("CARD10")));
        card10.files({"Clip/C0001.MXF", "SYSPRO.XML"});
        system.write({{stick.root(), QStringLiteral("/dev/sdb1")}});

        DevicesMonitor monitor(new MountVolumeSource(system.mountInfo(), system.sysfs(), false));
        monitor.start();
        QVERIFY(settle(monitor));
        QCOMPARE(names(monitor.devices()), QStringList({"CARD1", "CARD10"}));
        QCOMPARE(monitor.deviceFor(card10.path(QStringLiteral("Clip/C0001.MXF")))->rootDirectory(), QDir(card10.root()));

        monitor.onDeviceCheckTimeout();
        QVERIFY(settle(monitor));
        QCOMPARE(monitor.devices().size(), 2);
        // The clip the check watches goes; the card is still in the drive.
        QFile::remove(card10.path(QStringLiteral("Clip/C0001.MXF")));
        card10.file(QStringLiteral("Clip/C0002.MXF"));
        MessageLog log;
        monitor.onDeviceCheckTimeout();
        QVERIFY(settle(monitor));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("device no longer valid")));
        QCOMPARE(names(monitor.devices()), QStringList({"CARD1", "CARD10"}));
        QVERIFY(monitor.checkTimer()->isActive());
    }

    // The preview asks for the proxy of a clip on a card it plays from: the
    // answer comes later, on this thread, and not to a caller that has gone.
    void aCardsProxyIsFoundForItsClip()
    {
        FakeSystem system;
        QTemporaryDir media;
        const CardBuilder card(media.filePath(QStringLiteral("XDCAM")));
        card.files({"SYSPRO.XML", "Clip/C0001.MXF", "Clip/C0002.MXF", "Sub/C0001S01.MXF"});
        const CardBuilder stick(media.filePath(QStringLiteral("OTHER")));
        stick.files({"Letters/letter.txt"});
        system.write({{card.root(), QStringLiteral("/dev/sdb1")}});
        DevicesMonitor monitor(new MountVolumeSource(system.mountInfo(), system.sysfs(), false));
        monitor.start();
        QVERIFY(settle(monitor));
        QCOMPARE(proxyOf(monitor, card.path(QStringLiteral("Clip/C0001.MXF"))),
                 QFileInfo(card.path(QStringLiteral("Sub/C0001S01.MXF"))).absoluteFilePath());
        QCOMPARE(proxyOf(monitor, card.path(QStringLiteral("Clip/C0002.MXF"))), QString());
        // A file the card lists no more.
        QCOMPARE(proxyOf(monitor, card.path(QStringLiteral("Clip/C0009.MXF"))), QString());
        QCOMPARE(proxyOf(monitor, stick.path(QStringLiteral("Letters/letter.txt"))), QString());
        QCOMPARE(proxyOf(monitor, QString()), QString());

        int answered = 0;
        auto *gone = new QObject;
        monitor.proxyFileFor(card.path(QStringLiteral("Clip/C0001.MXF")), gone, [&answered](const QString &) { ++answered; });
        delete gone;
        // Asked again once that look-up has ended.
        QTRY_COMPARE_WITH_TIMEOUT(proxyOf(monitor, card.path(QStringLiteral("Clip/C0001.MXF"))),
                                  QFileInfo(card.path(QStringLiteral("Sub/C0001S01.MXF"))).absoluteFilePath(), 30000);
        QCOMPARE(answered, 0);
    }

    // A card that hangs while its proxy is looked up (a pulled card, a silent
    // share) holds a thread of its own: the window's thread goes on, the caller
    // hears "no proxy" once the bound has passed, the card is not asked again
    // while it hangs, and once it answers its proxy is found again.
    void aCardThatHangsLeavesTheWindowAnswering()
    {
        FakeSystem system;
        QTemporaryDir media;
        const CardBuilder card(media.filePath(QStringLiteral("XDCAM")));
        card.files({"SYSPRO.XML", "Clip/C0001.MXF", "Sub/C0001S01.MXF"});
        system.write({{card.root(), QStringLiteral("/dev/sdb1")}});
        DevicesMonitor monitor(new MountVolumeSource(system.mountInfo(), system.sysfs(), false));
        monitor.start();
        QVERIFY(settle(monitor));
        const QString clip = card.path(QStringLiteral("Clip/C0001.MXF"));
        const QString proxy = QFileInfo(card.path(QStringLiteral("Sub/C0001S01.MXF"))).absoluteFilePath();

        TestSupport::HeldMount held;
        MessageLog log;
        TestSupport::EventLoopGap gap;
        QObject context;
        QStringList answers;
        const auto note = [&answers](const QString &found) { answers << found; };
        monitor.proxyFileFor(clip, &context, note);
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(held.asked(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{ QString() }, 30000);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("did not answer within")));
        monitor.proxyFileFor(clip, &context, note);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
        QCOMPARE(answers.last(), QString());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("still does not answer")));
        QCOMPARE(held.asked(), 1);
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()));

        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(proxyOf(monitor, clip), proxy, 30000);
        QCOMPARE(answers.size(), 2);
    }

    // The folders where the desktop mounts media are watched from a thread of the
    // watcher's own: one on a mount that hangs holds that thread, not the window's.
    void mediaFoldersAreWatchedOffTheWindowsThread()
    {
        const QByteArray user = qgetenv("USER");
        qputenv("USER", "kelm-held-user");
        const auto restore = qScopeGuard([user] { qputenv("USER", user); });
        TestSupport::HeldMount held([](const QString &path) { return path.contains(QLatin1String("kelm-held-user")); });
        FakeSystem system;
        TestSupport::EventLoopGap gap;
        {
            MountVolumeSource source(system.mountInfo(), system.sysfs(), true);
            QTRY_VERIFY_WITH_TIMEOUT(held.asked() > 0, 30000);
            QVERIFY(!held.askedOn(QThread::currentThread()));
            QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()));
            held.release();
        }
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()));
    }

    // The process-wide monitor watches this system's own mount table.
    void instanceOnThisSystem()
    {
        QVERIFY(CommandLineParser::findOption(QStringLiteral("fakedevices")));
        DevicesMonitor *monitor = DevicesMonitor::instance();
        QVERIFY(monitor);
        QCOMPARE(DevicesMonitor::instance(), monitor);
        QVERIFY(monitor->checkTimer()->isActive());
        delete monitor;
        QVERIFY(DevicesMonitor::instance() != nullptr);
        delete DevicesMonitor::instance();
    }

    // The listing and the probes of a scan run off the window's thread: while a
    // card or a mount holds them, the thread answers and the monitor answers
    // from the devices it knows; the results land once the card answers.
    void aHeldScanLeavesTheWindowAnswering()
    {
        QTemporaryDir media;
        const CardBuilder card(media.filePath(QStringLiteral("CARD")));
        card.p2Clip({QStringLiteral("0001AA"), QStringLiteral("G1")});
        auto *source = new HeldSource({{card.root()}});
        const std::shared_ptr<HeldSource::State> state = source->state();
        DevicesMonitor monitor(source);
        QSignalSpy added(&monitor, &DevicesMonitor::deviceAdded);
        TestSupport::EventLoopGap gap;
        monitor.start();
        QVERIFY(QTest::qWaitFor([&state] { return entered(state) == 1; }, 30000));
        // Turns of the event loop while the scan is held.
        const int ticks = gap.ticks();
        QVERIFY(QTest::qWaitFor([&] { return gap.ticks() > ticks + 20; }, 30000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()));
        QVERIFY(monitor.isScanning());
        QVERIFY(monitor.devices().isEmpty());
        QVERIFY(!monitor.deviceFor(card.path(QStringLiteral("CONTENTS/VIDEO/0001AA.MXF"))));
        QCOMPARE(proxyOf(monitor, card.path(QStringLiteral("CONTENTS/VIDEO/0001AA.MXF"))), QString());

        release(state, 0);
        QVERIFY(QTest::qWaitFor([&] { return monitor.devices().size() == 1; }, 30000));
        QCOMPARE(added.size(), 1);
        QCOMPARE(monitor.knownRoots(), QStringList({card.root()}));
        QCOMPARE(monitor.deviceFor(card.path(QStringLiteral("CONTENTS/VIDEO/0001AA.MXF"))), monitor.devices().first());
        QVERIFY(gap.longest() < TestSupport::guiStallLimitMs);
    }

    // A scan asked later overtakes one still held: its volumes are the ones
    // that count, whichever of the two answers first.
    void aNewerScanWinsOverAnOlderOne_data()
    {
        QTest::addColumn<bool>("olderAnswersFirst");
        QTest::newRow("newer answers first") << false;
        QTest::newRow("older answers first") << true;
    }

    void aNewerScanWinsOverAnOlderOne()
    {
        QFETCH(bool, olderAnswersFirst);
        QTemporaryDir media;
        const CardBuilder card(media.filePath(QStringLiteral("CARD")));
        const CardBuilder card2(media.filePath(QStringLiteral("CARD2")));
        card.p2Clip({QStringLiteral("0001AA"), QStringLiteral("G1")});
        card2.p2Clip({QStringLiteral("0001BB"), QStringLiteral("G9")});
        auto *source = new HeldSource({{card.root()}, {card2.root()}});
        const std::shared_ptr<HeldSource::State> state = source->state();
        const int structures = Structure::count();
        {
            DevicesMonitor monitor(source);
            QSignalSpy added(&monitor, &DevicesMonitor::deviceAdded);
            QSignalSpy removed(&monitor, &DevicesMonitor::deviceRemoved);
            monitor.start();
            QVERIFY(QTest::qWaitFor([&state] { return entered(state) == 1; }, 30000));
            monitor.rescanDrives();
            QVERIFY(QTest::qWaitFor([&state] { return entered(state) == 2; }, 30000));
            release(state, olderAnswersFirst ? 0 : 1);
            release(state, olderAnswersFirst ? 1 : 0);
            QVERIFY(settle(monitor));
            // Both runs have ended and whatever they posted has been delivered.
            QVERIFY(Util::BackgroundWork::endAllRuns(30000));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(names(monitor.devices()), QStringList({"CARD2"}));
            QCOMPARE(monitor.knownRoots(), QStringList({card2.root()}));
            QCOMPARE(added.size(), 1);
            QCOMPARE(removed.size(), 0);
        }
        // The overtaken scan's card went with it.
        QCOMPARE(Structure::count(), structures);
    }

    // Quitting while a card holds a scan: the monitor goes at once, and the
    // application's end waits for the held run only as long as its bound.
    void quitWithAHeldScanEndsWithinTheBound()
    {
        auto *source = new HeldSource({{QDir::tempPath()}});
        const std::shared_ptr<HeldSource::State> state = source->state();
        auto *monitor = new DevicesMonitor(source);
        monitor->start();
        QVERIFY(QTest::qWaitFor([&state] { return entered(state) == 1; }, 30000));
        QElapsedTimer clock;
        clock.start();
        delete monitor;
        QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, QByteArray::number(clock.elapsed()));
        const int endBoundMs = 1000;
        clock.restart();
        QVERIFY(!Util::BackgroundWork::endAllRuns(endBoundMs));
        QVERIFY2(clock.elapsed() < endBoundMs + TestSupport::guiStallLimitMs, QByteArray::number(clock.elapsed()));
        release(state, 0);
        QVERIFY(Util::BackgroundWork::endAllRuns(30000));
    }

    // "Search '<folder>' for Devices...": the folder and the folders inside it
    // are probed by a scan, so a folder on a hung mount leaves the window
    // answering; a scan asked meanwhile overtakes it with the search still to do.
    void aFolderSearchIsProbedByAScan_data()
    {
        QTest::addColumn<bool>("overtaken");
        QTest::newRow("alone") << false;
        QTest::newRow("overtaken by a rescan") << true;
    }

    void aFolderSearchIsProbedByAScan()
    {
        QFETCH(bool, overtaken);
        QTemporaryDir media;
        const CardBuilder stick(media.filePath(QStringLiteral("STICK")));
        stick.files({"Letters/letter.txt"});
        const CardBuilder card1(stick.path(QStringLiteral("CARD1")));
        card1.files({"AVCHD/BDMV/STREAM/00000.MTS"});
        const CardBuilder card10(stick.path(QStringLiteral("CARD10")));
        card10.files({"Clip/C0001.MXF", "SYSPRO.XML"});
        auto *source = new HeldSource(QList<QStringList>({QStringList()}));
        const std::shared_ptr<HeldSource::State> state = source->state();
        DevicesMonitor monitor(source);
        monitor.start();
        release(state, 0);
        QVERIFY(settle(monitor));
        QSignalSpy added(&monitor, &DevicesMonitor::deviceAdded);
        TestSupport::EventLoopGap gap;
        monitor.addDrive(QDir(stick.root()));
        QVERIFY(QTest::qWaitFor([&state] { return entered(state) == 2; }, 30000));
        if (overtaken) {
            monitor.rescanDrives();
            QVERIFY(QTest::qWaitFor([&state] { return entered(state) == 3; }, 30000));
        }
        const int ticks = gap.ticks();
        QVERIFY(QTest::qWaitFor([&] { return gap.ticks() > ticks + 20; }, 30000));
        QVERIFY(monitor.isScanning());
        QVERIFY(monitor.devices().isEmpty());
        release(state, 1);
        release(state, 2);
        QVERIFY(settle(monitor));
        QVERIFY(Util::BackgroundWork::endAllRuns(30000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(names(monitor.devices()), QStringList({"CARD1", "CARD10"}));
        QCOMPARE(added.size(), 2);
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()));
        // The search is done: the next scan does not walk the folder again.
        monitor.rescanDrives();
        release(state, 3);
        QVERIFY(settle(monitor));
        QCOMPARE(added.size(), 2);
    }

    // Removable drives are probed for cards only and command-line folders for
    // every format, whichever probed last or runs alongside: an ARRI folder on a
    // drive is no device, one named on the command line is one and is checked
    // as one.
    void eachProbeKeepsItsFormats()
    {
        QTemporaryDir media;
        const CardBuilder drive(media.filePath(QStringLiteral("DRIVE")));
        drive.files({"ARRI/2880x1620/A001C001.0000001.ari"});
        const CardBuilder arri(media.filePath(QStringLiteral("FAKE")));
        arri.files({"2880x1620/A002C001.0000001.ari", "wav/A002C001.wav"});
        auto *source = new HeldSource({{drive.root()}});
        const std::shared_ptr<HeldSource::State> state = source->state();
        release(state, 0);
        DevicesMonitor monitor(source);
        monitor.addFakeDevices({arri.root()});
        monitor.start();
        QVERIFY(settle(monitor));
        QCOMPARE(names(monitor.devices()), QStringList({"FAKE"}));
        QCOMPARE(monitor.devices().first()->structure()->typeName(), QStringLiteral("ArriRawStructure"));
        // The check works on a copy of the device's own structure.
        MessageLog log;
        monitor.onDeviceCheckTimeout();
        QVERIFY(settle(monitor));
        QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("no card type rebuilds")));
        QCOMPARE(names(monitor.devices()), QStringList({"FAKE"}));
    }

    void fakeDevices()
    {
        QTemporaryDir media;
        const CardBuilder folder(media.filePath(QStringLiteral("plain")));
        folder.files({"notes.txt"});
        DevicesMonitor monitor(nullptr);
        MessageLog log;
        monitor.addFakeDevices({media.filePath(QStringLiteral("missing")), folder.root()});
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ignoring non-existent fake device dir")));
        QCOMPARE(monitor.devices().size(), 1);
        QCOMPARE(monitor.devices().first()->name(), folder.root());
        QVERIFY(monitor.devices().first()->structure()->isUnknown());
    }

    // The second card of a recording re-announces the first, joined.
    void spannedCardsAreJoined()
    {
        FakeSystem system;
        QTemporaryDir media;
        const CardBuilder first(media.filePath(QStringLiteral("CARD")));
        const CardBuilder second(media.filePath(QStringLiteral("CARD2")));
        TestSupport::CardBuilder::P2Clip a{QStringLiteral("0001AA"), QStringLiteral("G1")};
        a.nextName = QStringLiteral("0002AA");
        a.nextId = QStringLiteral("G2");
        TestSupport::CardBuilder::P2Clip b{QStringLiteral("0002AA"), QStringLiteral("G2")};
        b.previousName = QStringLiteral("0001AA");
        b.previousId = QStringLiteral("G1");
        first.p2Clip(a);
        second.p2Clip(b);
        system.write({{first.root(), QStringLiteral("/dev/sdb1")}});
        DevicesMonitor monitor(new MountVolumeSource(system.mountInfo(), system.sysfs(), false));
        monitor.start();
        QVERIFY(settle(monitor));
        QCOMPARE(monitor.devices().size(), 1);
        Device *firstDevice = monitor.devices().first();
        QSignalSpy added(&monitor, &DevicesMonitor::deviceAdded);
        QSignalSpy removed(&monitor, &DevicesMonitor::deviceRemoved);
        system.write({{first.root(), QStringLiteral("/dev/sdb1")}, {second.root(), QStringLiteral("/dev/sdc1")}});
        monitor.rescanDrives();
        QVERIFY(settle(monitor));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().first().value<Device *>(), firstDevice);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.first().first().value<Device *>(), firstDevice);
        QCOMPARE(firstDevice->description().cardCount, 2);

        system.write({{first.root(), QStringLiteral("/dev/sdb1")}});
        monitor.rescanDrives();
        QVERIFY(settle(monitor));
        QCOMPARE(monitor.devices(), QList<Device *>({firstDevice}));
        QCOMPARE(firstDevice->structure()->typeName(), QStringLiteral("P2Structure"));
    }
};

QTEST_GUILESS_MAIN(TestDevicesMonitor)
#include "tst_devicesmonitor.moc"
