#include "browser/dirbrowserbase.h"

#include "browser/assetview.h"
#include "browser/dirbrowser.h"
#include "data/userdata.h"
#include "devices/devicesmonitor.h"
#include "widgets/highlightedtreeview.h"

#include <QDebug>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

DirBrowserBase::DirBrowserBase(DirBrowser *browser, DevicesMonitor *monitor)
    : QObject(browser), m_browser(browser), m_model(new QFileSystemModel(this)), m_tree(new HighlightedTreeView(browser)),
      m_monitor(monitor ? monitor : DevicesMonitor::instance())
{
    auto *layout = new QVBoxLayout(browser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_tree->setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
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
    const bool isDevice = m_monitor->addDevice(QDir(path));
    if (!isDevice)
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
    qDebug() << " - dir activated:" << path;
    emit m_browser->dirChosen(QDir(path), isDevice);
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
    m_tree->setCurrentIndex(index);
    m_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_model->setData(index, QVariant(), Qt::UserRole);
    return true;
}
