/*
 * Lists the monitor's devices as rows and reports the root directories of the selected ones
 * through devicesChosen. m_devices ties each row to its device: onDeviceAdded and onDeviceRemoved
 * keep it in step with the tree, and activation and search look the selection up in it. Connecting
 * to the monitor covers later arrivals only, so initDevices has to be called for devices that are
 * already attached.
 */
#include "browser/devicebrowser.h"

#include "browser/mediametadatadirectorymodel.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"

#include <QDebug>
#include <QMenu>
#include <QPainter>

DeviceBrowser::DeviceBrowser(QWidget *parent, DevicesMonitor *monitor)
    : QTreeWidget(parent), m_monitor(monitor ? monitor : DevicesMonitor::instance())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_monitor, &DevicesMonitor::deviceAdded, this, &DeviceBrowser::onDeviceAdded);
    connect(m_monitor, &DevicesMonitor::deviceRemoved, this, &DeviceBrowser::onDeviceRemoved);
    connect(this, &QTreeWidget::itemActivated, this, &DeviceBrowser::onItemActivated);
    connect(this, &QWidget::customContextMenuRequested, this, &DeviceBrowser::onCustomContextMenuRequested);
}

DeviceBrowser::~DeviceBrowser() = default;

QString DeviceBrowser::itemText(const QString &name, const Structure::Description &description)
{
    QString suffix;
    // A count of 0 means the size of the set is not known: card 2 gives " [2 of ?] ", card 2 of 3
    // gives " [2 of 3] ", and a single card gets no suffix.
    if (description.cardCount == 0)
        suffix = QStringLiteral(" [%1 of ?] ").arg(description.cardNumber);
    else if (description.cardCount > 1)
        suffix = QStringLiteral(" [%1 of %2] ").arg(description.cardNumber).arg(description.cardCount);
    return description.format + QStringLiteral(" - ") + name + suffix;
}

QString DeviceBrowser::itemToolTip(const Structure::Description &description)
{
    const QStringList lines = MediaMetaDataDirectoryModel::deviceDetails(description);
    // The separator stands between lines only, so the last full stop is added by hand: "A" and "B"
    // become "A. B."
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral(". ")) + QLatin1Char('.');
}

QString DeviceBrowser::emptyText()
{
    return tr("No camera card is attached.\nInsert a card or connect a device to browse its clips.");
}

void DeviceBrowser::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that its background does not cover the text drawn below.
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0)
        return;
    // An empty white pane reads as "still loading" or "broken": say why it is empty.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const int margin = fontMetrics().height();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText());
}

QTreeWidgetItem *DeviceBrowser::itemOf(Device *device) const
{
    // The map is keyed by row, so finding a device means walking its values. Null is never stored,
    // hence a null device yields no row and onDeviceRemoved stops at its warning.
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (it.value() == device)
            return it.key();
    }
    return nullptr;
}

void DeviceBrowser::initDevices()
{
    qDebug() << "DeviceBrowser::initDevices";
    // A device the monitor's signal has already brought in is turned away by onDeviceAdded, so
    // calling this again adds no second row.
    for (Device *device : m_monitor->devices())
        onDeviceAdded(device);
}

void DeviceBrowser::onDeviceAdded(Device *device)
{
    if (!device)
        return;
    qDebug() << "DeviceBrowser::onDeviceAdded - " << device->name() << device->rootDirectory().absolutePath();
    if (itemOf(device)) {
        qWarning() << "DeviceBrowser::onDeviceAdded - already have device";
        return;
    }
    auto *item = new QTreeWidgetItem;
    item->setText(0, itemText(device->name(), device->description()));
    const QString tip = itemToolTip(device->description());
    if (!tip.isEmpty())
        item->setToolTip(0, tip);
    item->setIcon(0, QIcon(QStringLiteral(":/icons/device")));
    addTopLevelItem(item);
    // Sorting moves rows but keeps the item objects, so pointers used as keys in m_devices stay
    // valid.
    sortItems(0, Qt::AscendingOrder);
    m_devices.insert(item, device);
}

void DeviceBrowser::onDeviceRemoved(Device *device)
{
    qDebug() << "DeviceBrowser::onDeviceRemoved - " << (device ? device->rootDirectory().absolutePath() : QString());
    QTreeWidgetItem *item = itemOf(device);
    if (!item) {
        qWarning() << "DeviceBrowser::onDeviceRemoved unknown device";
        return;
    }
    // The entry goes before the item, so the map never holds a deleted key. Deleting the item also
    // takes it out of the tree.
    m_devices.remove(item);
    delete item;
}

void DeviceBrowser::onSelectAll()
{
    qDebug() << "Select All";
    if (topLevelItemCount() == 0)
        return;
    const QModelIndex first = model()->index(0, 0);
    // The bottom right corner of the range: three rows and one column select from (0,0) to (2,0).
    // An empty tree has returned above, as row -1 would give an invalid index.
    const QModelIndex last = model()->index(topLevelItemCount() - 1, columnCount() - 1);
    selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
}

void DeviceBrowser::onItemActivated(QTreeWidgetItem *, int)
{
    QList<QDir> roots;
    // The whole selection is reported, not just the row that was activated.
    for (QTreeWidgetItem *selected : selectedItems()) {
        Device *device = m_devices.value(selected);
        if (!device) {
            qWarning() << "DeviceBrowser: unknown item";
            continue;
        }
        roots << device->rootDirectory();
    }
    if (!roots.isEmpty())
        emit devicesChosen(roots);
}

void DeviceBrowser::onCustomContextMenuRequested(QPoint point)
{
    if (selectedItems().isEmpty())
        return;
    auto *menu = new QMenu(this);
    // popup returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Full Search..."), this, &DeviceBrowser::onFullSearch);
    menu->addAction(tr("Partial Search..."), this, &DeviceBrowser::onPartialSearch);
    // A scroll area reports the requested point in viewport coordinates, so the viewport does the
    // mapping.
    menu->popup(viewport()->mapToGlobal(point));
}

void DeviceBrowser::onFullSearch()
{
    search(true);
}

void DeviceBrowser::onPartialSearch()
{
    search(false);
}

void DeviceBrowser::search(bool full)
{
    qDebug() << "DeviceBrowser::doSearch" << (full ? "full" : "partial");
    QList<QDir> roots;
    for (QTreeWidgetItem *selected : selectedItems()) {
        Device *device = m_devices.value(selected);
        if (!device)
            continue;
        // Set before the signal goes out, because DeviceStore reads fullSearch from the device
        // when it makes the clips. The choice stays on the device for later activations too.
        device->setFullSearch(full);
        roots << device->rootDirectory();
    }
    // With no known device selected, neither signal is sent and the current list stays as it is.
    if (roots.isEmpty())
        return;
    // The empty list first makes the browser drop the cards' store before the
    // search asked for builds a new one.
    emit devicesChosen(QList<QDir>());
    emit devicesChosen(roots);
}
