#pragma once

#include "browser/mediametadatamodel.h"

//! The flat media model: row r is the store's entry r, following the store's
//! row signals one to one. A new store replaces the old one's rows at once, and
//! nothing the old store still sends reaches the model.
class MediaMetaDataAssetModel : public MediaMetaDataModel
{
    Q_OBJECT

public:
    explicit MediaMetaDataAssetModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! Nothing here is editable: false, and nothing changes.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    //! Removes \a count entries from \a row on.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    //! Takes drops that carry clip ids, refuses plain files; the store stays as it is.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    //! The rich-text tool tip of a row: where its media is, when it changed, its ids.
    QString toolTip(const AssetEntry &entry) const;
    //! The tooltip's line telling what the clip's reader refused or left out.
    static QString readProblemLine(const AssetEntry &entry);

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

private slots:
    void onBeginInsert(int i);
    void onEndInsert();
    void onBeginRemove(int i);
    void onEndRemove();
    void onDataChanged(int i);
    void onTemplateChanged();
    void onBeginClear();
    void onEndClear();

private:
    //! The row's entry when it stands for a valid asset, else null.
    const AssetEntry *validEntry(const QModelIndex &index) const;
};
