#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

#include <memory>

class DevicesMonitor;
class DirBrowser;
class HighlightedTreeView;
class QFileSystemModel;
class QMenu;

namespace Util {
class BackgroundWork;
}

//! What the folder browser does: activation, the current folder, the context
//! menu and selecting a folder by path.
//!
//! An activated folder may lie on a mount that hangs (a pulled card, a silent
//! share): it is probed for a card on a worker, and dirChosen comes when the
//! probe has returned. A folder activated while an earlier one is probed
//! replaces it: the earlier one's answer is dropped.
class DirBrowserBase : public QObject
{
    Q_OBJECT

public:
    DirBrowserBase(DirBrowser *browser, DevicesMonitor *monitor);
    ~DirBrowserBase() override;

    QFileSystemModel *model() const { return m_model; }
    HighlightedTreeView *treeView() const { return m_tree; }
    QString lastActivatedPath() const { return m_lastPath; }
    //! Highlights, shows, makes current and selects \a dir; false when it does not exist.
    bool selectFolder(const QString &dir);
    //! The menu of the last context-menu request (null when none was shown).
    QMenu *contextMenu() const { return m_menu; }

public slots:
    virtual void resetModel();
    void dirActivated(QModelIndex index);
    void currentChanged(QModelIndex current, QModelIndex);
    void currentChanged(QModelIndex current);
    void onCustomContextMenuRequested(QPoint pt);
    void onSearchForDevices();

protected:
    DirBrowser *m_browser;
    QFileSystemModel *m_model;
    QString m_lastPath;
    HighlightedTreeView *m_tree;
    DevicesMonitor *m_monitor;
    QMenu *m_menu = nullptr;

private:
    struct Activation;
    void onProbed();

    Util::BackgroundWork *m_probe;
    std::shared_ptr<Activation> m_activation;
    //! The row of the folder being probed, kept on this thread only.
    QPersistentModelIndex m_activated;
};
