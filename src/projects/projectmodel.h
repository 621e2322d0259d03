#pragma once

#include "assets/sequence.h"
#include "browser/assetentry.h"
#include "data/projectdata.h"
#include "data/sequencedata.h"
#include "data/sharedresourcedata.h"
#include "projects/clipmarkfolder.h"

#include <QAbstractItemModel>
#include <QList>

#include <functional>

namespace ProjectTree {
class TreeItem;
struct LevelContents;
struct EntryRecords;
}

//! The project tree: the projects the user may see, loaded level by level from the
//! metadata service as the view expands them, and the edits made in it. Column 0
//! carries the name, icon and tooltip, 1 the rating of log entries, 2 only a size
//! hint, 3 the padlock of sequences and 4 the name of a sequence's lock holder.
class ProjectModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    class ProjectModelPrivate;

    //! Answered by the model itself: whether the index is a folder.
    static constexpr int IsFolderRole = Qt::UserRole + 1;

    explicit ProjectModel(const QList<Kelm::ProjectData> &projects, QObject *parent = nullptr);
    ~ProjectModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    //! Files dropped material into a project or folder, adds it to a live
    //! sequence, moves dragged rows, or queues an AAF import (one per file).
    //! Filings and moves are written by the service off the window's thread, in the
    //! order they were dropped: true when some were sent (or a row added to a
    //! sequence, or an import queued). Their rows appear, or move, once the service
    //! stored them; one it refused is warned of and leaves the tree as it was.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    bool insertRows(int row, int count, const QModelIndex &parent) override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    //! Takes the row out at once and has the server delete what it stands for,
    //! off the window's thread: true when that was started. A row the server
    //! keeps comes back (removalFailed).
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRow(const QModelIndex &index);
    //! Whether every row under \a folder is a folder whose removal waits for the
    //! deletion of the rows under it: the folder goes after them when asked to.
    bool isBeingEmptied(const QModelIndex &folder) const;

    bool isReadOnly(const QModelIndex &index) const;
    //! 1 root, 2 project, 3 entry, 4 folder; 0 without a root.
    int itemKind(const QModelIndex &index) const;
    QModelIndex indexOfProject(const Kelm::ProjectData &project) const;
    //! The row of the sequence among the levels read so far; invalid while it is
    //! not among them, and then the levels not read yet on the way start reading.
    QModelIndex indexOfSequence(int sequenceId);
    //! The asset behind a row; empty for projects, folders and shared resources.
    AssetEntry assetEntry(const QModelIndex &index) const;
    //! The marked ranges under a project or folder, or of one entry (a tree without
    //! a name or sub-folders); empty for the root.
    ClipMarkFolder clipMarkTree(const QModelIndex &index) const;
    QList<Kelm::ProjectData> projects() const;
    //! Starts reading the index's level unless it is read, being read or could not
    //! be read; the rows arrive later (levelRead), or the index shows why they
    //! could not be read.
    void fetchIfNeeded(const QModelIndex &index);
    //! Reads the index's level unless it is read or being read, also after it
    //! could not be read (the user asked: expanded it again, or asked to remove it).
    void readAgain(const QModelIndex &index);
    //! Whether the index's level is being read.
    bool isLoading(const QModelIndex &index) const;
    //! Whether any level is being read.
    bool isReadingLevels() const;
    //! Why the index's level could not be read the last time; empty otherwise.
    QString loadError(const QModelIndex &index) const;
    bool matchesFilter(const QModelIndex &index, const QString &text, bool sequences, bool clips, bool media) const;
    void touchSubtree(ProjectTree::TreeItem *item);

    void addEntry(const Kelm::ProjectEntryData &entry, bool notify);
    void addFolder(const Kelm::FolderData &folder, bool notify, bool fetched);

    bool newFolder(const QModelIndex &parent);
    //! Has the service make a sequence under \a parent, off the window's thread:
    //! false when there is no project at or above it. Once the service answered,
    //! \a made gets the new row (invalid when the service refused it, its place has
    //! gone, or its level is being read).
    bool newSequence(const QModelIndex &parent, const std::function<void(const QModelIndex &)> &made = {});
    QModelIndex insertSequence(const QModelIndex &parent, const Kelm::SequencePtr &sequence);
    //! Has the service list \a resource in the project under \a parent, off the
    //! window's thread: false when there is no project at or above it. The row
    //! appears once the service answered and \a made gets it (invalid when the
    //! service refused it or its place has gone).
    bool insertSharedResource(const QModelIndex &parent, const Kelm::SharedResourceData &resource,
                              const std::function<void(const QModelIndex &)> &made = {});
    //! Moves the item with serial \a itemID under \a newParentID; false (nothing moved)
    //! for an unknown serial, the same parent, or a folder asked under itself or one
    //! of its own descendants. The caller writes the new place to the server.
    bool moveItem(quint32 itemID, quint32 newParentID);
    void updateProject(const Kelm::ProjectData &project);
    void onEntryAdded(int projectId, int projectEntryId);
    void onFolderAdded(int projectId, int projectFolderId);
    void setEntryOwner(int projectEntryId, const QString &ownerName);
    void removeEntryItem(int projectEntryId);
    void removeFolderItem(int projectFolderId);

    //! The serial of the item behind an index (0 for the root).
    quint32 itemID(const QModelIndex &index) const;
    QModelIndex indexForItemID(quint32 itemID) const;

public slots:
    void onItemChanged();

signals:
    //! The read of \a parent's level ended: its rows have arrived and been
    //! announced (\a ok), or it shows why they could not be read.
    void levelRead(const QModelIndex &parent, bool ok);
    //! The server kept what a removed row stood for: the row is back, and
    //! \a message says so.
    void removalFailed(const QString &message);

private:
    friend class ProjectModelPrivate;
    struct DroppedEntry;
    struct Filing;
    struct Move;
    //! Whether rows under \a folder are being deleted.
    bool removalsUnder(const ProjectTree::TreeItem *folder) const;
    bool isBeingEmptied(const ProjectTree::TreeItem *folder) const;
    void endRemoval(ProjectTree::TreeItem *child, quint32 parentID, int row, bool deleted);
    //! Whether \a item may go under \a newParent (moveItem's test).
    bool canMove(const ProjectTree::TreeItem *item, const ProjectTree::TreeItem *newParent) const;
    bool moveDropped(const QList<quint32> &serials, ProjectTree::TreeItem *target);
    void endMoves(const QList<Move> &moves, quint32 targetID);
    bool dropDestination(ProjectTree::TreeItem *target, Kelm::FolderData *destination) const;
    //! Adds a dropped range to a sequence at once, or appends its filing into a
    //! project or folder to \a filings.
    bool dropSequenceEntry(const QModelIndex &parent, const DroppedEntry &dropped, int row, QList<Filing> *filings);
    bool dropAssetEntry(const QModelIndex &parent, const Kelm::ProjectEntryData &asset, QList<Filing> *filings);
    void fileDropped(const QList<Filing> &filings, ProjectTree::TreeItem *target);
    void endFilings(const QList<Filing> &filings, quint32 targetID);
    static void importAAF(const QString &path, const Kelm::ProjectData &project);
    ProjectTree::TreeItem *itemFor(const QModelIndex &index) const;
    QModelIndex indexFor(ProjectTree::TreeItem *item, int column = 0) const;
    void announceRow(ProjectTree::TreeItem *item);
    void applyLevel(quint32 itemID, const ProjectTree::LevelContents &level);
    //! After an addition under a level not read yet: reads it, or reads it again
    //! when a read under way may have missed the addition.
    void fetchAfterChange(const QModelIndex &parent);
    void addLoaded(const Kelm::ProjectEntryData &entry);
    //! addEntry with the records of the row already read (null: read them here).
    void addEntry(const Kelm::ProjectEntryData &entry, bool notify, const ProjectTree::EntryRecords *records);
    void takeOut(ProjectTree::TreeItem *item);
    QModelIndex endNewSequence(const Kelm::SequenceData &record, bool created, quint32 targetID, int projectId);
    QModelIndex addSharedResource(ProjectTree::TreeItem *target, const Kelm::SharedResourceData &resource,
                                  int projectEntryId);
    //! The node an index names (in \a target) and the project at or above it.
    ProjectTree::TreeItem *projectAt(const QModelIndex &index, ProjectTree::TreeItem *&target) const;

    ProjectModelPrivate *d;
};
