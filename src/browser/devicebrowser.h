#pragma once

#include "devices/structure.h"

#include <QDir>
#include <QMap>
#include <QTreeWidget>

class Device;
class DevicesMonitor;

//! The recognised camera cards and devices, one row each; the logger picks the
//! ones whose clips the asset browser shows (devicesChosen, for the device
//! store). A full or partial search can be asked for the selected cards.
class DeviceBrowser : public QTreeWidget
{
    Q_OBJECT

public:
    //! Follows \a monitor (the process-wide one when null; not owned).
    explicit DeviceBrowser(QWidget *parent = nullptr, DevicesMonitor *monitor = nullptr);
    ~DeviceBrowser() override;

    //! The row text: kind, name, and which card of a set it is.
    static QString itemText(const QString &name, const Structure::Description &description);
    //! The row tool tip; empty when the card gives no model, serial or disc.
    static QString itemToolTip(const Structure::Description &description);
    Device *deviceOf(QTreeWidgetItem *item) const { return m_devices.value(item); }
    //! What the browser shows while no card is attached.
    static QString emptyText();

signals:
    void devicesChosen(QList<QDir> rootDirs);

public slots:
    void onDeviceAdded(Device *device);
    void onDeviceRemoved(Device *device);
    void onSelectAll();
    void onItemActivated(QTreeWidgetItem *item, int column);
    void initDevices();
    void onCustomContextMenuRequested(QPoint point);
    void onFullSearch();
    void onPartialSearch();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void search(bool full);
    QTreeWidgetItem *itemOf(Device *device) const;

    DevicesMonitor *m_monitor;
    QMap<QTreeWidgetItem *, Device *> m_devices;
};
