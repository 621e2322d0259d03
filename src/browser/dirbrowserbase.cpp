/*
 * Turns a folder activated in the tree into a dirChosen signal: straight away when the monitor
 * already knows its card, otherwise after a worker has probed it. dirActivated starts the probe
 * and onProbed finishes it; they share m_activation and m_activated, which are filled only while
 * an answer is awaited. Selecting a folder by path or opening the menu moves no probe along.
 */
#include "browser/dirbrowserbase.h"

#include "browser/assetview.h"
#include "browser/dirbrowser.h"
#include "data/userdata.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "util/backgroundwork.h"
#include "widgets/highlightedtreeview.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

//! What a worker found for an activated folder: whether it is there, and the
//! card it holds (deleted with this when nobody takes it).
struct DirBrowserBase::Activation
{
    QString path;
    // The worker writes this and the device; onProbed reads them once the probe has finished.
    bool there = false;
    std::unique_ptr<Device> device;
};

DirBrowserBase::DirBrowserBase(DirBrowser *browser, DevicesMonitor *monitor)
    : QObject(browser), m_browser(browser), m_model(new QFileSystemModel(this)), m_tree(new HighlightedTreeView(browser)),
      m_monitor(monitor ? monitor : DevicesMonitor::instance()), m_probe(new Util::BackgroundWork(this))
{
    connect(m_probe, &Util::BackgroundWork::finished, this, &DirBrowserBase::onProbed);
    auto *layout = new QVBoxLayout(browser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_tree->setModel(m_model);
    // Column 0 holds the name; with the model's four columns this hides 1, 2 and 3.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    // onProbed toggles an activated row itself, so expanding on a double click too would undo the
    // toggle.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QAbstractItemView::activated, this, &DirBrowserBase::dirActivated);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            qOverload<QModelIndex, QModelIndex>(&DirBrowserBase::currentChanged));
    connect(m_tree, &QWidget::customContextMenuRequested, this, &DirBrowserBase::onCustomContextMenuRequested);
    resetModel();
}

DirBrowserBase::~DirBrowserBase() = default;

void DirBrowserBase::resetModel()
{
    m_model->setRootPath(QDir::rootPath());
}

void DirBrowserBase::dirActivated(QModelIndex index)
{
    const QString path = m_model->filePath(index);
    m_lastPath = path;
    qDebug() << " - dir activated:" << path;
    // The folder activated before this one is no longer wanted, whatever it holds.
    m_probe->cancel();
    // With the pointer empty, onProbed returns without a signal, which matters when the known card
    // below starts no new probe.
    m_activation.reset();
    m_activated = QPersistentModelIndex();
    if (m_monitor->device(QDir(path))) {
        m_tree->unsetCursor();
        emit m_browser->dirChosen(QDir(path), true);
        return;
    }
    auto activation = std::make_shared<Activation>();
    activation->path = path;
    m_activation = activation;
    // Rows may be added or removed while the worker runs; a persistent index follows its row or
    // turns invalid.
    m_activated = QPersistentModelIndex(index);
    m_tree->setCursor(Qt::BusyCursor);
    // The lambda holds its own reference to the activation and does not capture this, so the
    // result outlives a reset of m_activation and the worker never touches the model or tree.
    m_probe->start([activation] {
        activation->there = MountUtils::fileExists(activation->path);
        if (activation->there)
            activation->device.reset(DevicesMonitor::probe(QDir(activation->path)));
    });
}

void DirBrowserBase::onProbed()
{
    // Both fields are emptied before the signal goes out, so a slot that activates another folder
    // does not have its new values cleared here.
    const std::shared_ptr<Activation> activation = std::move(m_activation);
    const QPersistentModelIndex index = std::exchange(m_activated, QPersistentModelIndex());
    m_tree->unsetCursor();
    if (!activation)
        return;
    if (!activation->there)
        qWarning() << "DirBrowser: the folder is not there:" << activation->path;
    // Asked again because the monitor may have gained this card while the worker ran.
    bool isDevice = m_monitor->device(QDir(activation->path)) != nullptr;
    if (activation->device) {
        // After release the activation no longer deletes the card when it goes out of scope.
        m_monitor->adoptDevice(activation->device.release());
        isDevice = true;
    }
    // A plain folder opens or closes, while a card's row stays as it is. If the row has left the
    // model the toggle is skipped, but the folder is still announced.
    if (!isDevice && index.isValid())
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
    emit m_browser->dirChosen(QDir(activation->path), isDevice);
}

void DirBrowserBase::currentChanged(QModelIndex current, QModelIndex)
{
    currentChanged(current);
}

void DirBrowserBase::currentChanged(QModelIndex current)
{
    m_model->setData(current, QVariant(), Qt::UserRole);
}

void DirBrowserBase::onCustomContextMenuRequested(QPoint pt)
{
    const QModelIndex current = m_tree->currentIndex();
    if (!AssetView::hasFeatures(Kelm::DevicesFeature) || !current.isValid())
        return;
    // popup returns at once, so the menu has to outlive this call; it is kept until the next
    // request replaces it.
    delete m_menu;
    m_menu = new QMenu(m_tree);
    m_menu->addAction(tr("Search '%1' for Devices...").arg(current.data().toString()), this,
                      &DirBrowserBase::onSearchForDevices);
    m_menu->popup(m_tree->viewport()->mapToGlobal(pt));
}

void DirBrowserBase::onSearchForDevices()
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        emit m_browser->dirChosenForWalk(QDir(m_model->filePath(current)));
}

bool DirBrowserBase::selectFolder(const QString &dir)
{
    const QString path = QDir(dir).absolutePath() + QLatin1Char('/');
    qDebug() << "setDirectory" << path;
    if (!QDir(path).exists()) {
        qDebug() << " - skipping non-existent directory";
        return false;
    }
    qDebug() << " - root:" << m_model->filePath(m_tree->rootIndex());
    const QModelIndex index = m_model->index(QDir(dir).absolutePath());
    if (!index.isValid())
        return false;
    m_tree->highlightRow(index);
    m_tree->scrollTo(index);
    // A change of current row also reaches currentChanged through the selection model, but it is
    // no activation, so no probe starts.
    m_tree->setCurrentIndex(index);
    m_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_model->setData(index, QVariant(), Qt::UserRole);
    return true;
}
