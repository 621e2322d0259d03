#pragma once

#include "assets/zuvrestoreentry.h"
#include "browser/assetentry.h"

#include <QFrame>

//! The panel in which the logger picks one project of the asset database, or all
//! of them, and browses its tree; it adds, shows, edits and removes projects for
//! the users who may.
//!
//! The metadata service and the asset database are asked on a worker, one request
//! after the other, and their answers are applied here in the order asked: the
//! slots return at once, and what they lead to (the list, projectChosen, the
//! removal's boxes) comes when the answers do.
class ProjectBrowser : public QFrame
{
    Q_OBJECT

public:
    class ProjectBrowserPrivate;

    explicit ProjectBrowser(QWidget *parent = nullptr);
    ~ProjectBrowser() override;

public slots:
    void setProject(const QString &project, bool firstTime, bool allowRestrictedName);
    void setProject(const QString &project, bool firstTime);
    void setProject(const QString &project);
    void openEntryInProject(const AssetEntry &entry);

signals:
    void projectChosen(QString project);
    void entryChosen(AssetEntry entry);
    void createRestoreJob(QString name, Zuv::ZuvRestoreEntryList entries);

protected:
    void showEvent(QShowEvent *event) override;

private:
    ProjectBrowserPrivate *d;
};
