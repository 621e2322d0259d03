/*
 * Declares a tree model that callers reach in two ways with the same QModelIndex. Views use the
 * QAbstractItemModel calls for structure, flags and role data, while other code can ask the typed
 * getters for one value of a row, such as its size, timecode or scene. The rows come from the
 * store given to setStore, and the private slots take the store's news of added, changed, removed
 * and cleared entries. The working state sits behind the d pointer.
 */
#pragma once

#include "browser/mediametadatamodel.h"

//! The captures tree of the media views: capture, source, chunk group and clip
//! rows, with the clips of no capture under the sequence of their spanned
//! recording. Group rows answer with values over their clips (sizes add up,
//! dates take the latest, status bits combine). Rebuilt from the store's signals;
//! it never writes to the store. GUI thread only.
class MediaMetaDataCaptureModel : public MediaMetaDataModel
{
    Q_OBJECT

public:
    // The values number the columns from 0 for CaptureName to 8 for CaptureStatus, and
    // CaptureColumns, being last, comes out as their count, 9. A new column belongs before it, and
    // one put in the middle renumbers those after it.
    enum CaptureColumn { CaptureName, CaptureSize, CaptureResolution, CaptureModified, CaptureFileType,
                         CaptureCodec, CaptureStart, CaptureEnd, CaptureStatus, CaptureColumns };

    explicit MediaMetaDataCaptureModel(QObject *parent = nullptr);
    ~MediaMetaDataCaptureModel() override;

    // An invalid parent, the default, stands for the invisible root, so index(0, 0) asks for the
    // first top-level row. index() and parent() must agree with each other, because views walk
    // down with one and up with the other.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void setStore(AssetDataStore *store) override;
    AssetEntry entry(const QModelIndex &index) const override;
    QString name(const QModelIndex &index) const override;
    qint64 fileSize(const QModelIndex &index) const override;
    QDateTime captured(const QModelIndex &index) const override;
    QDateTime modified(const QModelIndex &index) const override;
    Media::Timecode startTimecode(const QModelIndex &index) const override;
    Media::Timecode endTimecode(const QModelIndex &index) const override;
    unsigned statusFlags(const QModelIndex &index) const override;
    QString scene(const QModelIndex &index) const override;
    QString take(const QModelIndex &index) const override;
    QString tape(const QModelIndex &index) const override;
    QString project(const QModelIndex &index) const override;
    QString videoCodecName(const QModelIndex &index) const override;
    QString mediaSpaceNames(const QModelIndex &index) const override;
    QString directories(const QModelIndex &index) const override;
    QString fileName(const QModelIndex &index) const override;
    int frameWidth(const QModelIndex &index) const override;
    int frameHeight(const QModelIndex &index) const override;
    Media::AspectRatio aspectRatio(const QModelIndex &index) const override;
    Media::Timecode duration(const QModelIndex &index) const override;
    QString fileType(const QModelIndex &index) const override;
    QString comment(const QModelIndex &index) const override;
    QStringList storageNames(const QModelIndex &index) const override;
    Search::Sorting sortingForColumn(int column) const override;

private slots:
    void onDataChanged(int i);
    void onEntryAdded(AssetEntry *entry);
    void onCaptureClipEntryAdded(AssetEntry *entry);
    void onSpannedClipEntryAdded(AssetEntry *entry);
    void onEntryRemoved(AssetEntry *entry);
    void onBeginClear();
    void onEndClear();

private:
    // Only declared here and held by pointer, so its contents can change without recompiling the
    // files that include this header.
    class MediaMetaDataCaptureModelPrivate;
    MediaMetaDataCaptureModelPrivate *d;
};
