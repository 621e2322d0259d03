#pragma once

#include "projects/projectmodel.h"
#include "projects/projecttreeitems_p.h"
#include "services/messages/systemmessagehandlerinterface.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <functional>

class QThread;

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
    //! Runs \a work (requests to the metadata service) on a thread of its own and
    //! then \a done here; a model that goes first asks the thread to stop and
    //! drops what it read.
    void runOffThread(std::function<void()> work, std::function<void()> done);
    //! Reads the name the service holds for the entry and shows it, if it differs.
    void readNameAgain(int entryId, const Kelm::ProjectEntryData &record);
    //! Reads the level of the item with serial \a itemID off the GUI thread; the
    //! model builds it when it arrives.
    void readLevel(quint32 itemID, int projectId, int folderId);

    //! While a level is built: the only node the loaded rows may go under, and the
    //! records read with it.
    ProjectTree::TreeItem *fetchTarget = nullptr;
    const QHash<int, ProjectTree::EntryRecords> *fetchRecords = nullptr;
    //! The threads reading for the tree, asked to stop when the model goes.
    QList<QThread *> readers;
    //! Rows taken out whose deletion is on its way: back in the tree when the
    //! server keeps what they stand for.
    struct Removal
    {
        ProjectTree::TreeItem *child;
        quint32 parentID;
    };
    QList<Removal> removing;
    //! Folders to remove once the rows under them being deleted are gone.
    QList<quint32> waitingFolders;
    //! Entries and folders another client added, being read; one removed meanwhile
    //! leaves the set, and its read is dropped.
    QSet<int> addingEntries;
    QSet<int> addingFolders;
    //! Entries whose new holder's id is being looked up, with that holder's name;
    //! a later change of holder replaces it, and the older look-up is dropped.
    QHash<int, QString> owning;
};
