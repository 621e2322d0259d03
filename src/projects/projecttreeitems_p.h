#pragma once

// The nodes of the project tree. They are private to the project model's unit:
// other code reaches them only through the model's indexes.

#include "assets/asset.h"
#include "browser/assetentry.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "data/logentrydata.h"
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"
#include "data/sharedresourcedata.h"
#include "projects/clipmarkfolder.h"
#include "projects/projectdroppayload.h"
#include "projects/projectlevel.h"
#include "util/picturefetch.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QVariant>

#include <functional>

namespace ProjectTree {

//! The admin id of \a userName; -1 when there is no such user or the database
//! did not answer. It reads the database the first time a name is asked for:
//! never on the window's thread.
int userIdFor(const QString &userName);

//! The admin id of \a userName as far as it is known without waiting. On the
//! window's thread an unknown id is -1 and is looked up elsewhere meanwhile.
int knownUserId(const QString &userName);

//! The signed-in user's name and admin id (-1 while the id is not known yet).
Kelm::EntryOwner currentOwner();

class TreeItem : public QObject
{
    Q_OBJECT

public:
    enum Kind { RootKind = 1, ProjectKind = 2, EntryKind = 3, FolderKind = 4 };

    TreeItem(int kind, bool fetched, TreeItem *parent);
    ~TreeItem() override;

    virtual Qt::ItemFlags flags(int column) const;
    virtual QVariant data(int column, int role) const;
    virtual bool setData(int column, const QVariant &value);
    virtual bool isReadOnly() const;
    virtual bool isFetched() const { return m_fetched; }
    virtual bool canRemove() const;
    //! The server deletion of what the item stands for, as work that may run on
    //! any thread: it holds copies of what it sends, never the item. Empty when
    //! there is nothing the server could delete.
    virtual std::function<bool()> removal() const;
    //! The server's write of the item's place under \a parent (its project and parent
    //! folder), as work that may run on any thread: it holds copies of what it sends,
    //! never the item, and gives false when the server refused the place. Empty when
    //! the server can hold no such place for the item.
    virtual std::function<bool()> placement(const TreeItem *parent) const;
    //! The server stored the place the tree now gives the item.
    virtual void placeStored() {}
    virtual void updateProjectID();
    virtual void touch() {}
    virtual ClipMarkInOut clipMark() const { return {}; }
    virtual QList<ClipMarkInOut> clipMarks() const { return { clipMark() }; }
    //! The marked ranges of a project or folder with those of its sub-folders.
    virtual ClipMarkFolder clipMarkTree() const { return {}; }
    virtual bool isSharedResource() const { return false; }
    virtual QPixmap pixmap() const { return {}; }
    virtual QString name() const { return {}; }
    //! Another client's rename (or one given back): nothing is written back.
    virtual void setNameFromServer(const QString &) {}

    TreeItem *parentItem() const { return m_parent; }
    void setParentItem(TreeItem *parent) { m_parent = parent; }
    const QList<TreeItem *> &children() const { return m_children; }
    int childCount() const { return m_children.size(); }
    TreeItem *child(int row) const { return m_children.value(row); }
    int row() const { return m_parent ? m_parent->m_children.indexOf(const_cast<TreeItem *>(this)) : 0; }
    void insertChild(int row, TreeItem *item) { m_children.insert(row, item); }
    void appendChild(TreeItem *item) { m_children.append(item); }
    TreeItem *takeChild(int row) { return m_children.takeAt(row); }
    void setChildList(const QList<TreeItem *> &children) { m_children = children; }
    //! The row after the last folder child (0 without folders): folders stay ahead of entries.
    int rowAfterFolders() const;
    //! Nearest item of \a kind, the item itself first.
    TreeItem *nearest(int kind);
    //! Nearest ancestor of \a kind, starting at the parent.
    TreeItem *enclosing(int kind) const;
    bool isAncestorOf(const TreeItem *item) const;

    int kind() const { return m_kind; }
    quint32 itemID() const { return m_itemID; }
    void setFetched() { m_fetched = true; }
    void setReadOnlyFlag(bool readOnly) { m_readOnly = readOnly; }
    //! A level being read shows so; a level that could not be read shows why, and
    //! is read again on the next expand (it is not fetched).
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    QString loadError() const { return m_loadError; }
    void setLoadError(const QString &error) { m_loadError = error; }
    //! Something was added to the level on the server while it was being read:
    //! the listing may predate it, so the level is read again.
    bool isLoadOutdated() const { return m_loadOutdated; }
    void setLoadOutdated(bool outdated) { m_loadOutdated = outdated; }

signals:
    void changed();

protected:
    bool ownReadOnly() const { return m_readOnly; }
    //! Shows \a newName at once while \a store (work that may run on any thread,
    //! holding copies of what it sends) has the server keep it; \a stored follows
    //! once it did. A name the server refused gives way to \a oldName again,
    //! unless the item was renamed meanwhile.
    void storeName(const QString &oldName, const QString &newName, std::function<bool()> store,
                   std::function<void()> stored = {});

private:
    TreeItem *m_parent;
    QList<TreeItem *> m_children;
    bool m_readOnly = false;
    int m_kind;
    bool m_fetched;
    bool m_loading = false;
    bool m_loadOutdated = false;
    QString m_loadError;
    quint32 m_itemID;
};

class ProjectsRootItem : public TreeItem
{
    Q_OBJECT
public:
    ProjectsRootItem();
    QPixmap pixmap() const override { return m_pixmap; }
    QString name() const override;

private:
    QPixmap m_pixmap;
};

class ProjectItem : public TreeItem
{
    Q_OBJECT
public:
    ProjectItem(const Kelm::ProjectData &project, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    bool isReadOnly() const override;
    QPixmap pixmap() const override { return m_pixmap; }
    QString name() const override { return m_project.name(); }
    ClipMarkFolder clipMarkTree() const override;
    const Kelm::ProjectData &project() const { return m_project; }
    void setProject(const Kelm::ProjectData &project) { m_project = project; }

private:
    Kelm::ProjectData m_project;
    QPixmap m_pixmap;
};

class FolderItem : public TreeItem
{
    Q_OBJECT
public:
    FolderItem(const Kelm::FolderData &folder, bool fetched, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    bool setData(int column, const QVariant &value) override;
    bool canRemove() const override;
    std::function<bool()> removal() const override;
    std::function<bool()> placement(const TreeItem *parent) const override;
    void placeStored() override;
    void updateProjectID() override;
    QPixmap pixmap() const override { return m_pixmap; }
    QString name() const override { return m_folder.name(); }
    ClipMarkFolder clipMarkTree() const override;
    //! The folder record with its place as the tree holds it.
    Kelm::FolderData folderData() const;
    int projectFolderID() const { return m_folder.projectFolderID(); }
    void setNameFromServer(const QString &name) override;

private:
    Kelm::FolderData m_folder;
    QPixmap m_pixmap;
};

class EntryItemBase : public TreeItem
{
    Q_OBJECT
public:
    enum LockState { Unlocked = 0, LockedByMe = 1, LockedByOther = 2 };

    EntryItemBase(const Kelm::ProjectEntryData &entry, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    QVariant data(int column, int role) const override;
    bool setData(int column, const QVariant &value) override;
    bool isReadOnly() const override;
    std::function<bool()> removal() const override;
    std::function<bool()> placement(const TreeItem *parent) const override;
    void placeStored() override;
    void updateProjectID() override;

    bool isSequence() const { return m_entry.itemType() == Kelm::ProjectEntryData::Sequence; }
    //! The entry as the tree places it, owned by the current user.
    Kelm::ProjectEntryData entryData() const;
    const Kelm::ProjectEntryData &entry() const { return m_entry; }
    void setEntry(const Kelm::ProjectEntryData &entry) { m_entry = entry; }
    virtual void setOwner(const Kelm::EntryOwner &owner);
    //! The range the entry stands for, as it is dragged out; false when it has none.
    virtual bool dragRange(DroppedRange *) const { return false; }
    //! The asset the entry stands for; empty for entries without one.
    virtual AssetEntry assetEntry() const { return AssetEntry(); }
    LockState lockState() const;
    //! The entry's thumbnail, drawn once and kept until the live asset changes.
    QPixmap pixmap() const override;

protected:
    //! Draws the thumbnail; null when the entry has none.
    virtual QPixmap drawThumbnail() const { return {}; }
    //! What the thumbnail needs from a service, run off the GUI thread; null when
    //! the item holds all it draws.
    virtual Util::PictureFetch thumbnailFetch() const { return {}; }
    //! The picture thumbnailFetch gave; null while it is on its way or when it gave none.
    const QImage &fetchedPicture() const { return m_picture; }
    bool isPictureFetched() const { return m_pictureFetched; }
    //! Draws again, fetching the picture again first.
    void dropThumbnail();
    //! Editable on column 0 and, for sequences, the lock column.
    Qt::ItemFlags editableFlags(int column, bool lockColumn) const;
    //! Publishes the rename to the other clients.
    void announceRename(const QString &name) const;

    Kelm::ProjectEntryData m_entry;

private:
    void askForPicture() const;

    //! A lock or release asked of the server and not answered yet.
    bool m_lockAsked = false;

    mutable QPixmap m_thumbnail;
    mutable bool m_thumbnailDrawn = false;
    // The picture is kept until the next one arrives, so a repaint does not flicker.
    mutable QImage m_picture;
    mutable bool m_pictureAsked = false;
    mutable bool m_pictureFetched = false;
    //! Counts the fetches asked for: a picture of an earlier one is dropped.
    mutable quint64 m_pictureSerial = 0;
};

class SequenceItem : public EntryItemBase
{
    Q_OBJECT
public:
    SequenceItem(const Kelm::ProjectEntryData &entry, TreeItem *parent);
    SequenceItem(const Kelm::SequencePtr &sequence, const Kelm::EntryOwner &owner, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    bool setData(int column, const QVariant &value) override;
    QVariant data(int column, int role) const override;
    std::function<bool()> removal() const override;
    QPixmap pixmap() const override;
    QString name() const override;
    void setOwner(const Kelm::EntryOwner &owner) override;
    //! What keeps the sequence from playing or exporting cleanly: offline files,
    //! mixed frame rates, mixed file types.
    QStringList validityWarnings() const;
    void setNameFromServer(const QString &name) override;
    AssetEntry assetEntry() const override;
    ClipMarkInOut clipMark() const override;
    Kelm::SequencePtr sequence() const { return m_sequence; }

private slots:
    void onSequenceNameChanged(QString name);
    void onSequenceValidChanged(bool valid);
    void onSequenceChanged();

private:
    void connectSequence(bool all);
    //! Looks the project entry's id up off the window's thread, unless it is known.
    void lookUpProjectEntryID();

    Kelm::SequencePtr m_sequence;
    QPixmap m_pixmap;
};

class ClipEntryItem : public EntryItemBase
{
    Q_OBJECT
public:
    //! The clip entry and its picture come with \a records, read with the level.
    ClipEntryItem(const Kelm::ProjectEntryData &entry, const EntryRecords &records, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    QVariant data(int column, int role) const override;
    bool setData(int column, const QVariant &value) override;
    QString name() const override;
    void setNameFromServer(const QString &name) override;
    bool dragRange(DroppedRange *range) const override;
    ClipMarkInOut clipMark() const override;
    AssetEntry assetEntry() const override;
    //! The status bits its picture shows (ItemPainting::StatusFlag).
    int statusFlags() const;

protected:
    QPixmap drawThumbnail() const override;
    Util::PictureFetch thumbnailFetch() const override;

private slots:
    void onClipChanged(Kelm::Field field);

private:
    Kelm::ProjectClipEntryData m_clipEntry;
    Kelm::ClipPtr m_clip;
};

class LogEntryItem : public EntryItemBase
{
    Q_OBJECT
public:
    LogEntryItem(const Kelm::ProjectEntryData &entry, const EntryRecords &records, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    QVariant data(int column, int role) const override;
    bool setData(int column, const QVariant &value) override;
    QString name() const override { return m_logEntry.name(); }
    void setNameFromServer(const QString &name) override;
    bool dragRange(DroppedRange *range) const override;
    ClipMarkInOut clipMark() const override;
    QList<ClipMarkInOut> clipMarks() const override;
    AssetEntry assetEntry() const override;

protected:
    QPixmap drawThumbnail() const override;
    Util::PictureFetch thumbnailFetch() const override;

private:
    Kelm::LogEntryData m_logEntry;
    //! The clips of its capture that the log entry's range falls on, in order.
    QList<LogEntryCoverage> m_coverage;
};

//! An entry that stands for a live file or image: named after it, and repainted
//! when its picture or validity changes.
class MediaEntryItem : public EntryItemBase
{
    Q_OBJECT
public:
    MediaEntryItem(const Kelm::ProjectEntryData &entry, const QExplicitlySharedDataPointer<Kelm::Asset> &asset,
                   TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    QString name() const override;

protected:
    QPixmap drawThumbnail() const override;
    Util::PictureFetch thumbnailFetch() const override;
    Kelm::Asset *asset() const { return m_asset.data(); }

private slots:
    void onAssetChanged(Kelm::Field field);

private:
    QExplicitlySharedDataPointer<Kelm::Asset> m_asset;
};

class FileEntryItem : public MediaEntryItem
{
    Q_OBJECT
public:
    FileEntryItem(const Kelm::ProjectEntryData &entry, TreeItem *parent);
    AssetEntry assetEntry() const override;

protected:
    //! Always the placeholder of the file's kind of media.
    QPixmap drawThumbnail() const override;
    Util::PictureFetch thumbnailFetch() const override { return {}; }
};

class ImageEntryItem : public MediaEntryItem
{
    Q_OBJECT
public:
    ImageEntryItem(const Kelm::ProjectEntryData &entry, TreeItem *parent);
    AssetEntry assetEntry() const override;
};

class SharedResouceItem : public EntryItemBase
{
    Q_OBJECT
public:
    SharedResouceItem(const Kelm::ProjectEntryData &entry, TreeItem *parent);
    Qt::ItemFlags flags(int column) const override;
    bool setData(int column, const QVariant &value) override;
    std::function<bool()> removal() const override;
    bool isSharedResource() const override { return true; }
    QString name() const override { return m_resource.id() > 0 ? m_resource.name() : QString(); }
    void setNameFromServer(const QString &name) override;
    //! The record and, when \a pictureRead, its picture as read with the level.
    void setResource(const Kelm::SharedResourceData &resource, bool pictureRead = false)
    {
        m_resource = resource;
        m_pictureRead = pictureRead;
    }
    const Kelm::SharedResourceData &resource() const { return m_resource; }

protected:
    QPixmap drawThumbnail() const override;
    Util::PictureFetch thumbnailFetch() const override;

private:
    Kelm::SharedResourceData m_resource;
    bool m_pictureRead = false;
};

} // namespace ProjectTree
