#pragma once

#include "data/searchsorting.h"
#include "media/timecode.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QPointer>

class AssetDataStore;
class AssetEntry;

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
    //! The status bit of a clip that is still being recorded.
    static constexpr int recordingFlag = 32;

    explicit MediaMetaDataModel(QObject *parent = nullptr);

    void setViewMode(int mode);
    int viewMode() const { return m_viewMode; }
    //! The column of the sort's fixed field; -1 for any other sort.
    static int columnForField(const Search::Sorting &sorting);
    //! The fixed field that sorts a fixed column (NO_FIELD for "Backups" and others).
    static int columnFieldFor(int column);
    bool excludeVirtualSubclips() const;
    QVariant displayData(const AssetEntry &entry, int column) const;
    AssetDataStore *store() const { return m_store; }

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
    //! What a click on the column's header sorts by.
    virtual Search::Sorting sortingForColumn(int column) const;

signals:
    void firstEntryAdded();

protected:
    int m_viewMode = 2;
    QPointer<AssetDataStore> m_store;
};
