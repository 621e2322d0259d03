#include "devices/devicesmonitor.h"

#include "devices/device.h"
#include "devices/devicetype.h"
#include "devices/mountvolumesource.h"
#include "devices/volumesource.h"
#include "util/backgroundwork.h"
#include "util/commandlineparser.h"
#include "util/stoprequest.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

const bool fakeDevicesOptionRegistered = [] {
    CommandLineParser::addOption(QStringLiteral("fakedevices"), QStringLiteral("Paths to treat as devices"),
                                 QVariant::StringList, QStringList());
    return true;
}();

DevicesMonitor *s_monitor = nullptr;

} // namespace

namespace Devices {

//! The devices a probe made, in the order made; those nobody took are deleted
//! with it (a scan that was overtaken or outlived its monitor).
struct ProbedDevices
{
    ProbedDevices() = default;
    ProbedDevices(const ProbedDevices &) = delete;
    ProbedDevices &operator=(const ProbedDevices &) = delete;
    ~ProbedDevices() { qDeleteAll(devices); }

    Device *take(int i) { return std::exchange(devices[i], nullptr); }

    QList<Device *> devices;
};

} // namespace Devices

namespace {

using Devices::ProbedDevices;

//! The probe of one folder for cards (no image sequences or other optional
//! formats: a stick of photos is no card): a device unless its recognition gives
//! the unknown structure or a device of that root is known already.
bool probeFolder(const QDir &folder, const QList<QDir> &knownDevices, ProbedDevices *probed)
{
    if (knownDevices.contains(folder))
        return true;
    for (const Device *device : qAsConst(probed->devices)) {
        if (device && device->rootDirectory() == folder)
            return true;
    }
    const StructurePtr structure = DeviceType::structureFor(QDir(folder.absolutePath()), false);
    if (!structure || structure->isUnknown())
        return false;
    auto *device = new Device(QDir(folder.absolutePath()), structure);
    device->setName(QDir::toNativeSeparators(folder.absolutePath()));
    probed->devices.append(device);
    return true;
}

//! The drive root as a card, else each of its first-level folders; false when
//! the run was asked to stop half-way.
bool probeDrive(const QDir &root, const QList<QDir> &knownDevices, ProbedDevices *probed)
{
    if (probeFolder(root, knownDevices, probed))
        return true;
    QDir folders(root);
    folders.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders.setSorting(QDir::Name);
    for (const QFileInfo &folder : folders.entryInfoList()) {
        if (Util::stopRequested())
            return false;
        probeFolder(QDir(folder.absoluteFilePath()), knownDevices, probed);
    }
    return true;
}

//! A folder named on the command line as a device, whatever it holds, probed
//! for every format; null (with a warning) when it does not exist.
Device *fakeDevice(const QString &path)
{
    if (!QDir(path).exists()) {
        qWarning() << "DevicesMonitor: ignoring non-existent fake device dir" << path;
        return nullptr;
    }
    auto *device = new Device(QDir(path), DeviceType::structureFor(QDir(path), true));
    device->setName(QDir::toNativeSeparators(path));
    return device;
}

} // namespace

//! What a scan found: the volumes mounted, and the devices on each new one, in
//! the folders given on the command line and in the folders searched for cards.
struct DevicesMonitor::ScanResult
{
    quint64 asked = 0;
    bool stopped = false;
    QStringList current;
    //! New drive roots in listing order, each with the devices probed on it.
    QStringList newRoots;
    QList<std::shared_ptr<ProbedDevices>> onRoots;
    QStringList fakePaths;
    ProbedDevices fakes;
    QStringList walkPaths;
    ProbedDevices walked;
};

//! Which of the devices handed to a check still validate.
struct DevicesMonitor::CheckResult
{
    struct Entry
    {
        Device *device = nullptr;
        QDir root;
        StructurePtr of;
        StructurePtr copy;
        bool valid = true;
    };
    QList<Entry> entries;
};

DevicesMonitor::DevicesMonitor(VolumeSource *source, QObject *parent)
    : QObject(parent), m_source(source), m_rescanTimer(new QTimer(this)), m_checkTimer(new QTimer(this)),
      m_scanWork(new Util::BackgroundWork(this)), m_checkWork(new Util::BackgroundWork(this))
{
    Q_UNUSED(fakeDevicesOptionRegistered)
    qRegisterMetaType<Device *>();
    if (m_source) {
        m_source->setParent(this);
        connect(m_source, &VolumeSource::changed, this, &DevicesMonitor::onVolumesChanged);
    }
    m_rescanTimer->setSingleShot(true);
    m_rescanTimer->setInterval(RescanDelayMs);
    connect(m_rescanTimer, &QTimer::timeout, this, &DevicesMonitor::rescanDrives);
    // Single shot and started again after each check, so checks never pile up.
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(CheckIntervalMs);
    connect(m_checkTimer, &QTimer::timeout, this, &DevicesMonitor::onDeviceCheckTimeout);
    m_checkTimer->start();
}

DevicesMonitor::~DevicesMonitor()
{
    // A scan or check still going is left to end on its own (the application's
    // end stops it and waits a bounded time); what it finds then is dropped.
    m_scanWork->cancel();
    m_checkWork->cancel();
    qDeleteAll(m_devices);
    if (s_monitor == this)
        s_monitor = nullptr;
}

DevicesMonitor *DevicesMonitor::instance()
{
    if (!s_monitor) {
        s_monitor = new DevicesMonitor(
            new MountVolumeSource(QStringLiteral("/proc/self/mountinfo"), QStringLiteral("/sys"), true));
        s_monitor->m_pendingFakePaths =
            CommandLineParser::valueOr(QStringLiteral("fakedevices"), QVariant()).toStringList();
        s_monitor->start();
    }
    return s_monitor;
}

bool DevicesMonitor::isScanning() const
{
    return m_scanWork->isRunning() || m_checkWork->isRunning();
}

void DevicesMonitor::start()
{
    rescanDrives();
}

void DevicesMonitor::refresh()
{
    rescanDrives();
}

void DevicesMonitor::onVolumesChanged()
{
    m_rescanTimer->start();
}

void DevicesMonitor::rescanDrives()
{
    const quint64 asked = ++m_scanAsked;
    const VolumeSource::Lister lister = m_source ? m_source->lister() : VolumeSource::Lister();
    const QStringList knownRoots = m_knownRoots;
    const QStringList fakePaths = m_pendingFakePaths;
    QList<QDir> knownDevices;
    for (const Device *device : qAsConst(m_devices))
        knownDevices.append(device->rootDirectory());
    auto result = std::make_shared<ScanResult>();
    result->asked = asked;
    result->fakePaths = fakePaths;
    result->walkPaths = m_pendingWalks;
    // Only the latest scan lands: an overtaken one is forgotten here, and what it
    // made goes with its result when its thread lets go of it.
    m_scanWork->disconnect(this);
    connect(m_scanWork, &Util::BackgroundWork::finished, this, [this, result] { applyScan(result); });
    m_scanWork->start([result, lister, knownRoots, knownDevices] {
        result->current = lister ? lister() : QStringList();
        for (const QString &root : qAsConst(result->current)) {
            if (knownRoots.contains(root) || result->newRoots.contains(root))
                continue;
            if (Util::stopRequested()) {
                result->stopped = true;
                return;
            }
            auto probed = std::make_shared<ProbedDevices>();
            if (!probeDrive(QDir(root), knownDevices, probed.get())) {
                result->stopped = true;
                return;
            }
            result->newRoots.append(root);
            result->onRoots.append(probed);
        }
        for (const QString &path : qAsConst(result->fakePaths)) {
            if (Util::stopRequested()) {
                result->stopped = true;
                return;
            }
            result->fakes.devices.append(fakeDevice(path));
        }
        for (const QString &path : qAsConst(result->walkPaths)) {
            if (Util::stopRequested() || !probeDrive(QDir(path), knownDevices, &result->walked)) {
                result->stopped = true;
                return;
            }
        }
    });
}

void DevicesMonitor::applyScan(const std::shared_ptr<ScanResult> &result)
{
    if (result->asked != m_scanAsked || result->stopped)
        return;
    for (const QString &root : QStringList(m_knownRoots)) {
        if (result->current.contains(root))
            continue;
        m_knownRoots.removeOne(root);
        removeDrive(QDir(root));
    }
    for (int i = 0; i < result->newRoots.size(); ++i) {
        const QString &root = result->newRoots.at(i);
        if (m_knownRoots.contains(root))
            continue;
        m_knownRoots.append(root);
        addProbed(result->onRoots.at(i).get());
    }
    addProbed(&result->fakes, false);
    for (const QString &path : qAsConst(result->fakePaths))
        m_pendingFakePaths.removeOne(path);
    addProbed(&result->walked);
    for (const QString &path : qAsConst(result->walkPaths))
        m_pendingWalks.removeOne(path);
    emit scanned();
}

Device *DevicesMonitor::device(const QDir &root) const
{
    for (Device *device : m_devices) {
        if (device->rootDirectory() == root)
            return device;
    }
    return nullptr;
}

void DevicesMonitor::proxyFileFor(const QString &mediaPath, QObject *context, const ProxyAnswer &answer)
{
    // Answered once, on this thread: by the card, by the bound or at once,
    // whichever comes first; never within the call, so that a caller sees one
    // order whatever the card does.
    const QPointer<QObject> receiver(context);
    auto answered = std::make_shared<bool>(false);
    const auto give = [receiver, answer, answered](const QString &proxy) {
        if (*answered)
            return;
        *answered = true;
        if (receiver && answer)
            answer(proxy);
    };
    const auto giveLater = [this, give](const QString &proxy) {
        QMetaObject::invokeMethod(this, [give, proxy] { give(proxy); }, Qt::QueuedConnection);
    };
    const Device *device = deviceFor(mediaPath);
    if (!device) {
        giveLater(QString());
        return;
    }
    // While a look-up of a card hangs, the card is not asked again.
    const QString root = device->rootDirectory().absolutePath();
    std::shared_ptr<std::atomic<bool>> &busy = m_proxyLookups[root];
    if (!busy)
        busy = std::make_shared<std::atomic<bool>>(false);
    if (busy->load()) {
        qWarning() << "DevicesMonitor: the card at" << root << "still does not answer; no proxy file";
        giveLater(QString());
        return;
    }
    const StructurePtr copy = workerCopy(device->structure());
    if (!copy) {
        giveLater(QString());
        return;
    }
    auto proxy = std::make_shared<QString>();
    busy->store(true);
    QThread *thread = QThread::create([copy, mediaPath, proxy, busy] {
        // A card that went (or hangs) answers here, not on the window's thread.
        if (MountUtils::fileExists(mediaPath))
            *proxy = proxyFileOn(*copy, mediaPath);
        busy->store(false);
    });
    thread->setObjectName(QStringLiteral("CardProxyLookup"));
    Util::BackgroundWork::waitAtEnd(thread);
    // Both go with the monitor: an answer for a monitor that has gone is dropped.
    connect(thread, &QThread::finished, this, [give, proxy] { give(*proxy); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    QTimer::singleShot(ProxyLookupBoundMs, this, [give, answered, root] {
        if (*answered)
            return;
        qWarning() << "DevicesMonitor: the card at" << root << "did not answer within" << ProxyLookupBoundMs
                   << "ms; no proxy file";
        give(QString());
    });
}

QString DevicesMonitor::proxyFileOn(const Structure &card, const QString &mediaPath)
{
    return card.proxyFile(QFileInfo(mediaPath).fileName());
}

StructurePtr DevicesMonitor::workerCopy(const StructurePtr &structure)
{
    return structure ? DeviceType::structureFromJson(structure->toJson()) : StructurePtr();
}

Device *DevicesMonitor::deviceFor(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    for (Device *device : m_devices) {
        if (Structure::liesInside(QDir::cleanPath(path), device->rootDirectory().absolutePath())) {
            qDebug() << "...matched" << device->name();
            return device;
        }
    }
    return nullptr;
}

bool DevicesMonitor::addDevice(const QDir &folder)
{
    if (device(folder))
        return true;
    Device *probed = probe(folder);
    if (!probed)
        return false;
    adoptDevice(probed);
    return true;
}

Device *DevicesMonitor::probe(const QDir &folder)
{
    ProbedDevices probed;
    if (!probeFolder(folder, {}, &probed) || probed.devices.isEmpty())
        return nullptr;
    return probed.take(0);
}

void DevicesMonitor::adoptDevice(Device *device)
{
    ProbedDevices probed;
    probed.devices.append(device);
    addProbed(&probed);
}

void DevicesMonitor::addDrive(const QDir &root)
{
    // A folder the user searches may sit on a hung mount: it is walked by a scan,
    // which a later scan overtakes with the walk still to do.
    m_pendingWalks.append(root.absolutePath());
    rescanDrives();
}

void DevicesMonitor::addProbed(Devices::ProbedDevices *probed, bool skipKnown)
{
    for (int i = 0; i < probed->devices.size(); ++i) {
        // A folder the user picked while a scan ran is known already.
        if (probed->devices.at(i) && !(skipKnown && device(probed->devices.at(i)->rootDirectory())))
            onDeviceAdded(probed->take(i));
    }
}

void DevicesMonitor::removeDrive(const QDir &root)
{
    QList<Device *> gone;
    for (Device *device : qAsConst(m_devices)) {
        if (Structure::liesInside(device->rootDirectory().absolutePath(), root.absolutePath()))
            gone.append(device);
    }
    for (Device *device : qAsConst(gone))
        removeDevice(device);
}

void DevicesMonitor::createDevice(const QString &path)
{
    auto *device = new Device(QDir(path));
    device->setName(QDir::toNativeSeparators(path));
    onDeviceAdded(device);
}

void DevicesMonitor::onDeviceAdded(Device *device)
{
    qDebug() << "device added" << device->name();
    for (Device *existing : QList<Device *>(m_devices)) {
        if (existing->merge(device)) {
            emit deviceRemoved(existing);
            emit deviceAdded(existing);
        }
    }
    for (Device *existing : QList<Device *>(m_devices))
        device->merge(existing);
    m_devices.append(device);
    emit deviceAdded(device);
}

void DevicesMonitor::removeDevice(Device *device)
{
    qDebug() << "device removed" << device->name();
    m_devices.removeAll(device);
    for (Device *remaining : QList<Device *>(m_devices)) {
        if (remaining->unmerge(device)) {
            emit deviceRemoved(remaining);
            emit deviceAdded(remaining);
        }
    }
    m_checkCopies.remove(device);
    emit deviceRemoved(device);
    delete device;
}

void DevicesMonitor::addFakeDevices()
{
    m_pendingFakePaths += CommandLineParser::valueOr(QStringLiteral("fakedevices"), QVariant()).toStringList();
    rescanDrives();
}

void DevicesMonitor::addFakeDevices(const QStringList &paths)
{
    ProbedDevices probed;
    for (const QString &path : paths)
        probed.devices.append(fakeDevice(path));
    addProbed(&probed, false);
}

QString DevicesMonitor::driveRootOf(const QString &folder) const
{
    for (const QString &root : m_knownRoots) {
        if (Structure::liesInside(folder, root))
            return root;
    }
    return QString();
}

void DevicesMonitor::onDeviceCheckTimeout()
{
    // The check still going restarts the timer when it lands.
    if (m_checkWork->isRunning())
        return;
    auto result = std::make_shared<CheckResult>();
    for (Device *device : qAsConst(m_devices)) {
        CheckCopy &copy = m_checkCopies[device];
        if (copy.of != device->structure() || !copy.copy) {
            copy.of = device->structure();
            copy.copy = workerCopy(copy.of);
        }
        result->entries.append({device, device->rootDirectory(), copy.of, copy.copy, true});
    }
    m_checkWork->disconnect(this);
    connect(m_checkWork, &Util::BackgroundWork::finished, this, [this, result] { applyCheck(result); });
    m_checkWork->start([result] {
        for (CheckResult::Entry &entry : result->entries) {
            if (Util::stopRequested())
                return;
            // A structure no type rebuilds is checked on a recognition of its own.
            if (!entry.copy)
                entry.copy = DeviceType::structureFor(entry.root);
            entry.valid = !entry.copy || entry.copy->validate();
        }
    });
}

void DevicesMonitor::applyCheck(const std::shared_ptr<CheckResult> &result)
{
    bool forgotDrive = false;
    for (const CheckResult::Entry &entry : qAsConst(result->entries)) {
        // Only a device that is still the one checked: same pointer, same structure.
        if (!m_devices.contains(entry.device) || entry.device->structure() != entry.of)
            continue;
        CheckCopy &copy = m_checkCopies[entry.device];
        if (copy.of == entry.of && !copy.copy)
            copy.copy = entry.copy;
        if (entry.valid)
            continue;
        const QString root = entry.root.absolutePath();
        qWarning() << "DevicesMonitor - device no longer valid, removing:" << root;
        removeDevice(entry.device);
        // The drive is probed again, so a card that is still there (a clip
        // deleted, another recorded) comes back with what it holds now.
        const QString drive = driveRootOf(root);
        if (!drive.isEmpty()) {
            m_knownRoots.removeAll(drive);
            forgotDrive = true;
        }
    }
    if (forgotDrive)
        rescanDrives();
    m_checkTimer->start();
    emit scanned();
}
