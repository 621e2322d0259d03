#pragma once

#include "assets/zuvjobentry.h"

#include <QTableView>

class QMenu;

//! The table of a restore job's entries with a context menu to remove
//! entries from the job or open the entry's clip.
class ZuvJobView : public QTableView
{
    Q_OBJECT

public:
    explicit ZuvJobView(QWidget *parent = nullptr);

    //! The context menu for the selection, or null when it would be empty.
    QMenu *createContextMenu(QWidget *parent);

signals:
    void openEntry(const Zuv::ZuvJobEntry &entry);

private slots:
    void onCustomContextMenuRequested(const QPoint &pt);
    void onDeleteCurrentItem();
    void onOpenCurrentItem();
};
