#pragma once

#include "data/customfielddata.h"
#include "data/searchsorting.h"
#include "media/aspectratio.h"
#include "media/timecode.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QPointer>

#include <functional>

class AssetDataStore;
class AssetEntry;
struct DragFolder;
class PromisedDragFiles;
class QMimeData;

//! The base of the media models: it points at a store (never owning it or its
//! entries), fixes the 22 columns every media view shares, the text each shows
//! for an entry and which search sort field belongs to which column. GUI thread
//! only.
class MediaMetaDataModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column {
        NameColumn, SizeColumn, ResolutionColumn, CapturedColumn, ModifiedColumn, FileTypeColumn, CodecColumn,
        FrameRateColumn, StartColumn, EndColumn, DurationColumn, MediaSpaceColumn, DirectoryColumn,
        FileNameColumn, StatusColumn, AspectRatioColumn, CommentColumn, SceneColumn, TakeColumn, TapeColumn,
        ProjectColumn, BackupsColumn, FixedColumns
    };
    //! Item-data roles beyond Qt's own, answered by every media model and painted
    //! from by the asset view's delegate.
    enum Role {
        LocalPathRole = Qt::UserRole,
        StatusFlagsRole = Qt::UserRole + 12,
        ColorRole,
        HasLogEntryRole,
        FileTypeRole,
        HasSequenceRole,
        LockStateRole,
    };
    //! The status bit of a clip that is still being recorded.
    static constexpr int recordingFlag = 32;
    //! What the time columns show while a clip still records.
    static QString noTimeText();

    explicit MediaMetaDataModel(QObject *parent = nullptr);

    void setViewMode(int mode);
    int viewMode() const { return m_viewMode; }
    //! The column of the sort's fixed field; -1 for any other sort.
    static int columnForField(const Search::Sorting &sorting);
    //! The fixed field that sorts a fixed column (NO_FIELD for "Backups" and others).
    static int columnFieldFor(int column);
    //! The column of this model that shows the sort's fixed field (its own
    //! layout: the captures tree has columns of its own); -1 when none does.
    int columnShowing(const Search::Sorting &sorting) const;
    bool excludeVirtualSubclips() const;
    QVariant displayData(const AssetEntry &entry, int column) const;
    //! What the list page shows for an entry: name, where the media is, size and format.
    QString listDescription(const AssetEntry &entry) const;
    //! One line per place the entry's media is at; \a archiveMark ends archive lines.
    static QStringList locationLines(const AssetEntry &entry, const QString &archiveMark);
    AssetDataStore *store() const { return m_store; }

    //! The template's asset fields shown after the fixed columns.
    int customColumnCount() const { return m_customColumns.size(); }
    Kelm::CustomMetaDataFieldData customColumn(int i) const { return m_customColumns.value(i); }
    //! Rebuilds the custom columns from the current metadata template.
    void updateCustomColumns();

    virtual void setStore(AssetDataStore *store) = 0;
    virtual AssetEntry entry(const QModelIndex &index) const = 0;
    virtual QString name(const QModelIndex &index) const = 0;
    virtual qint64 fileSize(const QModelIndex &index) const = 0;
    virtual QDateTime captured(const QModelIndex &index) const = 0;
    virtual QDateTime modified(const QModelIndex &index) const = 0;
    virtual Media::Timecode startTimecode(const QModelIndex &index) const = 0;
    virtual Media::Timecode endTimecode(const QModelIndex &index) const = 0;
    virtual unsigned statusFlags(const QModelIndex &index) const = 0;
    virtual QString scene(const QModelIndex &index) const = 0;
    virtual QString take(const QModelIndex &index) const = 0;
    virtual QString tape(const QModelIndex &index) const = 0;
    virtual QString project(const QModelIndex &index) const = 0;
    // By default read from the row's entry (entry()); tree models answer for their groups.
    virtual QString videoCodecName(const QModelIndex &index) const;
    virtual QString mediaSpaceNames(const QModelIndex &index) const;
    virtual QString directories(const QModelIndex &index) const;
    virtual QString fileName(const QModelIndex &index) const;
    virtual int frameWidth(const QModelIndex &index) const;
    virtual int frameHeight(const QModelIndex &index) const;
    virtual Media::AspectRatio aspectRatio(const QModelIndex &index) const;
    virtual Media::Timecode duration(const QModelIndex &index) const;
    virtual QString fileType(const QModelIndex &index) const;
    virtual QString comment(const QModelIndex &index) const;
    virtual QStringList storageNames(const QModelIndex &index) const;
    //! What a click on the column's header sorts by: a fixed column's field or
    //! a custom column's key.
    virtual Search::Sorting sortingForColumn(int column) const;
    //! The title of a fixed or custom column of the list and folder pages.
    QVariant columnTitle(int section) const;
    //! Whether a drop on the list and folder pages is taken: clip ids, never plain files.
    static bool acceptsDrop(const QMimeData *data);

    //! The formats a drop on the media views takes.
    QStringList mimeTypes() const override;
    //! A fresh drag payload for the rows of \a indexes (column 0 counts); the
    //! caller owns it.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    //! Fills \a data for \a entries: editing-system files first (promised: a
    //! worker writes them while the drag starts), then the typed formats.
    static void handleDrag(PromisedDragFiles *data, const QList<AssetEntry *> &entries,
                           const DragFolder *folder = nullptr);
    //! The typed formats that the application's own drop targets read.
    static void fillMimeData(QMimeData *data, const QList<AssetEntry *> &entries);
    //! Interchange files (or media paths) for \a entries, promised as URLs.
    static void addNleFiles(PromisedDragFiles *data, QList<AssetEntry> entries, const DragFolder *folder);
    //! Clips without local media that start at one time become one chain entry.
    static QList<AssetEntry> groupClipsByStartTime(const QList<AssetEntry> &entries);
    //! Each appends the writing of the entry's file; the makers run on the
    //! drag's worker and read only what they captured.
    using FileMakers = QList<std::function<QStringList()>>;
    static void dragClip(const AssetEntry &entry, FileMakers &files);
    static void dragSubClip(const AssetEntry &entry, FileMakers &files);
    static void dragLogEntry(const AssetEntry &entry, FileMakers &files);
    static void dragMulticam(const AssetEntry &entry, FileMakers &files);
    static void dragSequence(const AssetEntry &entry, FileMakers &files);

signals:
    void firstEntryAdded();
    //! The store's excludeVirtualSubclips() changed: the sort proxy filters again.
    void excludeVirtualSubclipsChanged();

protected:
    QList<Kelm::CustomMetaDataFieldData> m_customColumns;
    int m_viewMode = 2;
    QPointer<AssetDataStore> m_store;
};
