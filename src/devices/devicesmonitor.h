#pragma once

#include "devices/structure.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class Device;
class QTimer;
class VolumeSource;

namespace Util {
class BackgroundWork;
}

namespace Devices {
struct ProbedDevices;
}

//! The one owner of the current devices: probes removable volumes (and their
//! first-level folders) and the folders given on the command line, joins the
//! cards of one spanned recording, re-checks every device and announces changes.
//!
//! Listing the volumes, recognising cards and checking them read the media, and
//! a slow or dying card or a hung mount can take any time: that work runs on
//! worker threads and its results are applied here, on the monitor's thread, by
//! the same steps as before (so deviceAdded and deviceRemoved come as they did).
//! Until the first scan has landed the list holds only the devices added
//! directly; device(), deviceFor() and the browsers answer from the list as it
//! is, and deviceAdded tells them about the rest.
class DevicesMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int RescanDelayMs = 5000;
    static constexpr int CheckIntervalMs = 3000;
    //! The longest proxyFileFor() lets its caller wait for the card before
    //! answering "no proxy".
    static constexpr int ProxyLookupBoundMs = 1000;
    using ProxyAnswer = std::function<void(const QString &proxy)>;

    //! The source is owned; null gives a monitor of fake devices only.
    explicit DevicesMonitor(VolumeSource *source, QObject *parent = nullptr);
    ~DevicesMonitor() override;

    //! Created on the first call, on the mount table of this process; returns at
    //! once, the first scan (with the "fakedevices" folders) lands later.
    static DevicesMonitor *instance();

    QList<Device *> devices() const { return m_devices; }
    Device *device(const QDir &root) const;
    //! The device whose root holds the path, whole path components compared.
    Device *deviceFor(const QString &path) const;
    //! Asks for the proxy file that the card holding a clip's media file names
    //! for it, and returns at once: the card is read on a thread of its own, and
    //! \a answer gets the proxy on this thread, always later and once, unless
    //! \a context has gone. Empty when no known card holds the file, the file is
    //! not there, the card has no proxy, or the card does not answer within
    //! ProxyLookupBoundMs.
    void proxyFileFor(const QString &mediaPath, QObject *context, const ProxyAnswer &answer);
    //! The proxy file \a card names for a clip's media file, asked on the
    //! calling thread (it may wait as long as the card does): a worker's.
    static QString proxyFileOn(const Structure &card, const QString &mediaPath);
    //! A copy of a structure that another thread may use on its own: structures
    //! keep the state of their walks and validators, and the window's thread walks
    //! the device's own. Null when no card type rebuilds it.
    static StructurePtr workerCopy(const StructurePtr &structure);
    //! Probes one folder on the calling thread (a folder the user picked).
    bool addDevice(const QDir &folder);
    //! The card that \a folder holds, recognised on the calling thread, which may
    //! be any (it reads the folder); null when it holds none. Owned by the caller
    //! until it is given to adoptDevice().
    static Device *probe(const QDir &folder);
    //! Takes over a device that probe() made and announces it, unless a device of
    //! its root is known already (one found meanwhile): then it is deleted.
    void adoptDevice(Device *device);
    //! Searches the folder and the folders inside it for cards on the next scan;
    //! those found come by deviceAdded when it lands.
    void addDrive(const QDir &root);
    void removeDrive(const QDir &root);
    void createDevice(const QString &path);
    void onDeviceAdded(Device *device);
    void removeDevice(Device *device);
    //! Folders treated as devices whatever they hold, probed on the calling thread.
    void addFakeDevices(const QStringList &paths);
    //! The folders of the "fakedevices" option, probed by the next scan.
    void addFakeDevices();

    virtual void start();
    QStringList knownRoots() const { return m_knownRoots; }
    QTimer *rescanTimer() const { return m_rescanTimer; }
    QTimer *checkTimer() const { return m_checkTimer; }
    //! A scan or a check runs whose results have not landed yet.
    bool isScanning() const;

signals:
    void deviceAdded(Device *device);
    void deviceRemoved(Device *device);
    //! The results of a scan or a check have been applied.
    void scanned();

public slots:
    virtual void refresh();
    void onDeviceCheckTimeout();
    //! Debounces the volume source's change signals into one rescan.
    void onVolumesChanged();
    //! Asks for a scan of the volumes; a scan still running is overtaken.
    void rescanDrives();

private:
    struct ScanResult;
    struct CheckResult;
    //! The copy of a device's structure that the checks validate, so that the
    //! worker never shares a structure with this thread.
    struct CheckCopy
    {
        StructurePtr of;
        StructurePtr copy;
    };

    //! The known drive root that holds the folder, or empty.
    QString driveRootOf(const QString &folder) const;
    void applyScan(const std::shared_ptr<ScanResult> &result);
    void applyCheck(const std::shared_ptr<CheckResult> &result);
    //! Announces the devices a probe made, in order, and takes them over.
    void addProbed(Devices::ProbedDevices *probed, bool skipKnown = true);

    VolumeSource *m_source;
    QTimer *m_rescanTimer;
    QTimer *m_checkTimer;
    Util::BackgroundWork *m_scanWork;
    Util::BackgroundWork *m_checkWork;
    QStringList m_knownRoots;
    QList<Device *> m_devices;
    QStringList m_pendingFakePaths;
    //! Folders to search for cards, until a scan that walked them lands.
    QStringList m_pendingWalks;
    QHash<Device *, CheckCopy> m_checkCopies;
    //! Per card root: a proxy look-up of it is still waiting for the card.
    mutable QHash<QString, std::shared_ptr<std::atomic<bool>>> m_proxyLookups;
    //! The number of the latest scan asked for: an older one's results are dropped.
    quint64 m_scanAsked = 0;
};
