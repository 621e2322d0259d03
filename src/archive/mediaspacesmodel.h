/*
 * Declares the tree model with its status inputs. The owner fills the name lists, calls update(),
 * and on updateSelection() can find a row again by uuid through indexOf(). Indexes are good until
 * the next rebuild, which deletes the rows they point to.
 */
#pragma once

#include <QAbstractItemModel>
#include <QDir>
#include <QSet>
#include <QStringList>

#include <functional>

class MediaSpaceItem;

namespace Storage {
class MediaSpaceStore;
class Server;
class MediaSpaceWithState;
} // namespace Storage

//! The media spaces as a two-column tree (name with icon; scan, proxy and
//! capacity state), grouped by type or flat.
class MediaSpacesModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using MountSource = std::function<QMap<QString, QDir>()>;

    //! Defaults: the process-wide server and store, this machine's mounts.
    explicit MediaSpacesModel(QObject *parent = nullptr, Storage::Server *server = nullptr,
                              Storage::MediaSpaceStore *store = nullptr, MountSource mounts = {});
    ~MediaSpacesModel() override;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void update();
    // Pass root() to search the whole tree; the index is invalid when the uuid is not found.
    QModelIndex indexOf(const MediaSpaceItem *start, const QUuid &uuid) const;
    const MediaSpaceItem *root() const { return m_root; }
    const MediaSpaceItem *itemAt(const QModelIndex &index) const;

    bool isEnabled() const { return m_enabled; }
    // Sets the flag alone and emits nothing; flags() reads it when a view next asks.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isGrouped() const { return m_grouped; }
    void setGrouped(bool grouped);
    //! Media spaces known (after an update).
    int mediaSpaceCount() const { return m_ids.size(); }
    //! The last fetch of the media spaces failed; the text says why.
    bool fetchFailed() const;
    // Whatever the server last reported, passed on unchanged.
    QString fetchError() const;

    // Matched by media space name, not id; a change shows after the next update().
    QStringList queuedForScan, scanning, queuedForProxies, creatingProxies;

signals:
    // Emitted at the end of every update(), after any reset, because a reset clears a view's
    // selection.
    void updateSelection();

private:
    MediaSpaceItem *groupFor(const Storage::MediaSpaceWithState &space);
    // The four lists as sets, built once per update() so that each space costs a hash lookup
    // instead of a list search.
    struct StatusNames
    {
        explicit StatusNames(const MediaSpacesModel &model);
        QSet<QString> queuedForScan, scanning, queuedForProxies, creatingProxies;
    };
    int statusOf(const Storage::MediaSpaceWithState &space, const StatusNames &names) const;
    QString toolTip(const MediaSpaceItem &item) const;

    Storage::Server *m_server;
    Storage::MediaSpaceStore *m_store;
    MountSource m_mounts;
    QString m_header;
    // Owned by the model; it is never shown, and deleting it deletes the tree.
    MediaSpaceItem *m_root;
    // Space rows by uuid, without ownership; group rows are not in it.
    QHash<QUuid, MediaSpaceItem *> m_byUuid;
    bool m_enabled = false;
    bool m_grouped = true;
    bool m_rebuild = false;
    // Sorted ids of the spaces kept by the last update(), compared with the new ones to decide on
    // a rebuild.
    QList<int> m_ids;
};
