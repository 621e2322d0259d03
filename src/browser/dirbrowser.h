#pragma once

#include <QDir>
#include <QWidget>

class DevicesMonitor;
class DirBrowserBase;
class HighlightedTreeView;

//! The local file system as a tree: the folder the logger activates goes to
//! the asset browser (dirChosen, telling whether it is a camera card); a user
//! with the devices right can have a folder searched for cards.
class DirBrowser : public QWidget
{
    Q_OBJECT

public:
    //! A \a restorable browser can reopen expanded folders (DirBrowserRestorable).
    explicit DirBrowser(QWidget *parent = nullptr, bool restorable = false, DevicesMonitor *monitor = nullptr);
    ~DirBrowser() override;

    DirBrowserBase *base() const { return m_base; }
    HighlightedTreeView *treeView() const;
    //! The top of the tree shown (the file system's root by default).
    void setRootPath(const QString &path);

signals:
    void dirChosen(QDir dir, bool isDevice);
    void dirChosenForWalk(QDir dir);

private:
    DirBrowserBase *m_base;
};
