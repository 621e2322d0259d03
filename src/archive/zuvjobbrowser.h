#pragma once

#include "archive/zuvjob.h"

#include <QWidget>

class ZuvJobModel;
class ZuvJobModelItemDelegate;
class ZuvJobView;

//! The entries of one restore job in a table whose rows take the height of
//! the picture column at the display aspect ratio.
class ZuvJobBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit ZuvJobBrowser(QWidget *parent = nullptr);

    void setJob(const Zuv::ZuvJobPtr &job);
    ZuvJobModel *model() const { return m_model; }
    ZuvJobView *view() const { return m_view; }
    ZuvJobModelItemDelegate *delegate() const { return m_delegate; }

signals:
    void zuvJobEntryActivated(Zuv::ZuvJobPtr job, Zuv::ZuvJobEntry entry);
    void clipActivated(Kelm::ClipPtr clip);
    void error(const QString &text);

private slots:
    void onAspectRatioChanged();
    void onSectionResized(int index, int, int newsize);
    void onEntryActivated(const QModelIndex &index);
    void onOpenEntry(const Zuv::ZuvJobEntry &entry);

private:
    ZuvJobModel *m_model;
    ZuvJobView *m_view;
    ZuvJobModelItemDelegate *m_delegate;
};
