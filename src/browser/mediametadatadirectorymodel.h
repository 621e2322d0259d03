#pragma once

#include "browser/mediametadatamodel.h"
#include "data/projectdata.h"
#include "devices/structure.h"

#include <QPixmap>
#include <QUuid>

#include <functional>

//! The folders tree of the media views: each entry under every place its
//! media lives — a media space and its folders (one row per location, gone
//! and archived ones too), the camera card or local folders of a clip's local
//! file, and a sequence's project. One entry can be shown in several rows.
//! Built from the store's signals; the project list is fetched off the GUI
//! thread. GUI thread only.
class MediaMetaDataDirectoryModel : public MediaMetaDataModel
{
    Q_OBJECT

public:
    explicit MediaMetaDataDirectoryModel(QObject *parent = nullptr);
    ~MediaMetaDataDirectoryModel() override;

    //! The picture of a media space (the storage browser's icons); none by default.
    using MediaSpaceIcons = std::function<QPixmap(const QUuid &uuid)>;
    static void setMediaSpaceIcons(MediaSpaceIcons icons);
    //! The signed-in user's projects; called on a worker thread.
    using ProjectSource = std::function<QList<Kelm::ProjectData>()>;
    static void setProjectSource(ProjectSource source);
    //! "Model: %1", "Serial: %1" and "Disc: %1" for the texts a card gives.
    static QStringList deviceDetails(const Structure::Description &description);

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
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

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
    QString directories(const QModelIndex &index) const override;

private slots:
    void onDataChanged(int i);
    void onEntryAdded(AssetEntry *entry);
    void onEntryRemoved(AssetEntry *entry);
    void onBeginClear();
    void onEndClear();
    void onTemplateChanged();

private:
    class MediaMetaDataDirectoryModelPrivate;
    MediaMetaDataDirectoryModelPrivate *d;
};
