#pragma once

#include <QDir>
#include <QList>
#include <QObject>
#include <QStringList>

class Device;
class QTimer;
class VolumeSource;

//! The one owner of the current devices: probes removable volumes (and their
//! first-level folders) and the folders given on the command line, joins the
//! cards of one spanned recording, re-checks every device and announces changes.
class DevicesMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int RescanDelayMs = 5000;
    static constexpr int CheckIntervalMs = 3000;

    //! The source is owned; null gives a monitor of fake devices only.
    explicit DevicesMonitor(VolumeSource *source, QObject *parent = nullptr);
    ~DevicesMonitor() override;

    //! Created on the first call, on the mount table of this process.
    static DevicesMonitor *instance();

    QList<Device *> devices() const { return m_devices; }
    Device *device(const QDir &root) const;
    //! The device whose root holds the path, whole path components compared.
    Device *deviceFor(const QString &path) const;
    //! The proxy file that the card holding a clip's media file names for it;
    //! empty when no known card holds the file or the card has no proxy.
    QString proxyFileFor(const QString &mediaPath) const;
    bool addDevice(const QDir &folder);
    void addDrive(const QDir &root);
    void removeDrive(const QDir &root);
    void createDevice(const QString &path);
    void onDeviceAdded(Device *device);
    void removeDevice(Device *device);
    //! Folders treated as devices whatever they hold (the "fakedevices" option).
    void addFakeDevices(const QStringList &paths);
    void addFakeDevices();

    virtual void start();
    QStringList knownRoots() const { return m_knownRoots; }
    QTimer *rescanTimer() const { return m_rescanTimer; }
    QTimer *checkTimer() const { return m_checkTimer; }

signals:
    void deviceAdded(Device *device);
    void deviceRemoved(Device *device);

public slots:
    virtual void refresh();
    void onDeviceCheckTimeout();
    //! Debounces the volume source's change signals into one rescan.
    void onVolumesChanged();
    void rescanDrives();

private:
    //! The known drive root that holds the folder, or empty.
    QString driveRootOf(const QString &folder) const;

    VolumeSource *m_source;
    QTimer *m_rescanTimer;
    QTimer *m_checkTimer;
    QStringList m_knownRoots;
    QList<Device *> m_devices;
};
