#include "devices/devicesmonitor.h"

#include "devices/device.h"
#include "devices/devicetype.h"
#include "devices/mountvolumesource.h"
#include "devices/volumesource.h"
#include "util/commandlineparser.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

namespace {

const bool fakeDevicesOptionRegistered = [] {
    CommandLineParser::addOption(QStringLiteral("fakedevices"), QStringLiteral("Paths to treat as devices"),
                                 QVariant::StringList, QStringList());
    return true;
}();

DevicesMonitor *s_monitor = nullptr;

} // namespace

DevicesMonitor::DevicesMonitor(VolumeSource *source, QObject *parent)
    : QObject(parent), m_source(source), m_rescanTimer(new QTimer(this)), m_checkTimer(new QTimer(this))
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
    qDeleteAll(m_devices);
    if (s_monitor == this)
        s_monitor = nullptr;
}

DevicesMonitor *DevicesMonitor::instance()
{
    if (!s_monitor) {
        s_monitor = new DevicesMonitor(
            new MountVolumeSource(QStringLiteral("/proc/self/mountinfo"), QStringLiteral("/sys"), true));
        s_monitor->start();
        s_monitor->addFakeDevices();
    }
    return s_monitor;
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
    const QStringList current = m_source ? m_source->removableRoots() : QStringList();
    for (const QString &root : QStringList(m_knownRoots)) {
        if (current.contains(root))
            continue;
        m_knownRoots.removeOne(root);
        removeDrive(QDir(root));
    }
    for (const QString &root : current) {
        if (m_knownRoots.contains(root))
            continue;
        m_knownRoots.append(root);
        addDrive(QDir(root));
    }
}

Device *DevicesMonitor::device(const QDir &root) const
{
    for (Device *device : m_devices) {
        if (device->rootDirectory() == root)
            return device;
    }
    return nullptr;
}

QString DevicesMonitor::proxyFileFor(const QString &mediaPath) const
{
    const Device *device = deviceFor(mediaPath);
    return device ? device->proxyFile(QFileInfo(mediaPath).fileName()) : QString();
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
    // Removable volumes are probed for cards only: a stick of photos is no
    // image sequence. Folders named on the command line are probed for every
    // format (addFakeDevices), whatever was probed before.
    DeviceType::setOptionalFormatsEnabled(false);
    const StructurePtr structure = DeviceType::structureFor(QDir(folder.absolutePath()));
    if (!structure || structure->isUnknown())
        return false;
    createDevice(folder.absolutePath());
    return true;
}

void DevicesMonitor::addDrive(const QDir &root)
{
    if (addDevice(root))
        return;
    QDir folders(root);
    folders.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders.setSorting(QDir::Name);
    for (const QFileInfo &folder : folders.entryInfoList())
        addDevice(QDir(folder.absoluteFilePath()));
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
    emit deviceRemoved(device);
    delete device;
}

void DevicesMonitor::addFakeDevices()
{
    const QVariant value = CommandLineParser::valueOr(QStringLiteral("fakedevices"), QVariant());
    addFakeDevices(value.toStringList());
}

void DevicesMonitor::addFakeDevices(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!QDir(path).exists()) {
            qWarning() << "DevicesMonitor: ignoring non-existent fake device dir" << path;
            continue;
        }
        DeviceType::setOptionalFormatsEnabled(true);
        auto *device = new Device(QDir(path));
        device->setName(QDir::toNativeSeparators(path));
        onDeviceAdded(device);
    }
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
    bool forgotDrive = false;
    for (Device *device : QList<Device *>(m_devices)) {
        if (device->isValid())
            continue;
        const QString root = device->rootDirectory().absolutePath();
        qWarning() << "DevicesMonitor - device no longer valid, removing:" << root;
        removeDevice(device);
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
}
