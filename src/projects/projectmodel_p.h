#pragma once

#include "projects/projectmodel.h"
#include "projects/projecttreeitems_p.h"
#include "services/messages/systemmessagehandlerinterface.h"

#include <QObject>
#include <functional>

//! The model's state and its receiver of the servers' project messages.
class ProjectModel::ProjectModelPrivate : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    explicit ProjectModelPrivate(ProjectModel *model);
    ~ProjectModelPrivate() override;

    bool handleMessage(const QByteArray &msg) override;
    bool handleMessage(const QString &key, const QVariant &value) override;

    // Depth-first lookups, parents before children, the starting item included.
    ProjectTree::TreeItem *find(ProjectTree::TreeItem *from,
                                const std::function<bool(ProjectTree::TreeItem *)> &match) const;
    ProjectTree::ProjectItem *findProject(int projectId) const;
    ProjectTree::FolderItem *findFolder(ProjectTree::TreeItem *from, int folderId) const;
    ProjectTree::EntryItemBase *findEntry(ProjectTree::TreeItem *from, int entryId) const;
    ProjectTree::SequenceItem *findSequence(ProjectTree::TreeItem *from, int sequenceId) const;
    ProjectTree::TreeItem *findItem(quint32 itemID) const;
    //! A folder or entry that another client moved, possibly to another project.
    void moveFromMessage(bool isFolder, int itemId, int projectId, int parentFolderId);

    ProjectTree::ProjectsRootItem *root = nullptr;
    ProjectModel *q;
    //! While a level loads: the only node the loaded rows may go under.
    ProjectTree::TreeItem *fetchTarget = nullptr;
};
