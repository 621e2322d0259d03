#pragma once

#include "assets/zuvrestoreentry.h"
#include "browser/assetentry.h"
#include "data/projectdata.h"

#include <QTreeView>

//! The tree of the project browser: one project, or a list of them, sorted with
//! folders first and filtered as the browser asks. It reports the asset the user
//! activates and carries the edits of the tree (deleting, new folders and
//! sequences, copying and pasting sequences, shared resources).
class ProjectView : public QTreeView
{
    Q_OBJECT

public:
    class ProjectViewPrivate;

    explicit ProjectView(QWidget *parent = nullptr);
    ~ProjectView() override;

    void setProjects(const QList<Kelm::ProjectData> &projects);
    void setProject(const Kelm::ProjectData &project);
    void setFilter(const QString &text, bool sequences, bool clips, bool media);
    void openEntry(const AssetEntry &entry);
    void updateProject(const Kelm::ProjectData &project);

signals:
    void entryChosen(AssetEntry entry);
    //! The clips under the chosen item, for the archive's restore-job page.
    void createRestoreJob(QString name, Zuv::ZuvRestoreEntryList entries);

private:
    ProjectViewPrivate *d;
};
