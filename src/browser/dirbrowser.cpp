/*
 * Wraps a tree of folders in a widget and hands the work to a plain or restorable helper, chosen
 * once at construction.
 */
#include "browser/dirbrowser.h"

#include "browser/dirbrowserbase.h"
#include "browser/dirbrowserrestorable.h"
#include "widgets/highlightedtreeview.h"

#include <QFileSystemModel>

DirBrowser::DirBrowser(QWidget *parent, bool restorable, DevicesMonitor *monitor)
    : QWidget(parent),
      m_base(restorable ? new DirBrowserRestorable(this, monitor) : new DirBrowserBase(this, monitor))
{
}

DirBrowser::~DirBrowser() = default;

HighlightedTreeView *DirBrowser::treeView() const
{
    return m_base->treeView();
}

void DirBrowser::setRootPath(const QString &path)
{
    // The view keeps its own root, so it is set as well.
    m_base->model()->setRootPath(path);
    m_base->treeView()->setRootIndex(m_base->model()->index(path));
}
