#pragma once

#include "delete/assetdeleterecord.h"

#include <QAbstractItemModel>

#include <memory>

class DeleteEntries;
class DeleteRules;

//! The checkable tree of everything a deletion of the given assets could remove
//! (proxies, metadata, online copies, disk and tape backups), grouped by clip,
//! type, location or NLE. The checked items become one record per asset. The
//! tree is built once, in the constructor.
class AssetDeleteModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum ViewType { ClipView = 16, TypeView = 32, LocationView = 64, NLEView = 128 };
    enum Part { MetaData = 1, ProxyFiles = 2, OnlineFiles = 4, Backups = 8 };

    class DeleteModel;

    //! \a rules decide which copies are offered; they must outlive the constructor.
    AssetDeleteModel(const QList<DeletableAsset> &assets, int viewType, int parts, const DeleteRules &rules,
                     QObject *parent = nullptr);
    //! The tree of \a assets from entries prepared beforehand: asks nothing of the database.
    AssetDeleteModel(const QList<DeletableAsset> &assets, std::shared_ptr<const DeleteEntries> prepared,
                     int viewType, int parts, QObject *parent = nullptr);
    //! Where the assets' copies and backups lie and which may go: reads the archive
    //! locks and media spaces from the database, so a window calls it off its thread.
    static std::shared_ptr<const DeleteEntries> prepare(const QList<DeletableAsset> &assets,
                                                        const DeleteRules &rules);
    ~AssetDeleteModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setAllChecked(bool checked);
    //! One record per asset met under a checked item; a copy or backup listed by
    //! several items is in its record once.
    AssetDeleteRecordList deleteRecords() const;

private:
    DeleteModel *d;
};
