#pragma once

#include "assets/clip.h"
#include "browser/assetdatastore.h"
#include "data/customfielddata.h"
#include "devices/structure.h"

#include <QDir>
#include <QFileInfo>

#include <QHash>

#include <functional>
#include <optional>

class Device;
namespace Util {
class SerialWork;
}
class SingleClipStructureAsset;
class SpannedClipStructureAsset;

//! The store of one or more camera cards or device folders: one entry per clip,
//! one entry per part of a spanned clip (each carrying the sequence of all its
//! parts). An entry that becomes visible gets the card's proxy file and, through
//! the metadata import, the clip's sidecar metadata. Counts are announced through
//! the application's results notifier.
//!
//! A card may sit on a slow or hung mount: its files are walked on a worker,
//! one card after the other in the order given, and its entries are added here
//! when the walk returns. A walk that returns after the store was filled again
//! (a refresh, a device that went) is dropped. An entry that becomes visible
//! joins the list once a worker has checked its file and read its proxy and
//! sidecar, in the order the entries became visible; one whose card went
//! meanwhile never does.
class DeviceStore : public AssetDataStore
{
    Q_OBJECT

public:
    //! Reads a card clip's sidecar on a worker (it may wait as long as the card
    //! does): the clip's record with the sidecar's metadata written onto it, or
    //! nothing when the clip has no sidecar or it cannot be read.
    using SidecarRead = std::function<std::optional<Kelm::ClipData>(const QString &mediaPath, const Kelm::ClipData &record)>;
    //! Asked on this thread for a card (a structure copy the worker may use on
    //! its own) with the template's asset fields: the sidecar read for its clips,
    //! or an empty one when the card or the template has nothing to import. The
    //! metadata import registers it at start-up; until then card clips show what
    //! their files say.
    using SidecarImport =
        std::function<SidecarRead(const StructurePtr &card, const QList<Kelm::CustomMetaDataFieldData> &fields)>;

    DeviceStore(const QList<QDir> &roots, QObject *parent = nullptr);
    ~DeviceStore() override;

    static AssetDataStore *createDeviceStore(const QList<QDir> &roots, QObject *parent);
    static void setSidecarImport(SidecarImport import);

    void init() override;
    void refresh() override;
    void appendEntry(AssetEntry *entry) override;
    void onEntryAppended(AssetEntry *entry) override;

    QList<QDir> roots() const { return m_roots; }
    QList<Device *> devices() const { return m_devices; }
    QList<Kelm::CustomMetaDataFieldData> templateAssetFields() const { return m_templateFields; }
    //! Whether a card's walk or an entry's reads have not returned yet.
    bool isWalking() const;

public slots:
    void onTemplateChanged();
    void onDeviceRemoved(Device *device);

private:
    static QList<Kelm::CustomMetaDataFieldData> loadTemplateAssetFields();
    //! Looks each root's device up and walks it, announcing nothing.
    void fill();
    void addDevice(Device *device);
    //! What a worker read of a card: its clips, and their primary files by path.
    struct Walk
    {
        QList<StructureAssetPtr> assets;
        QHash<QString, QFileInfo> primaries;
    };
    void addAssets(Device *device, const Walk &walk);
    void addSpannedClip(const SpannedClipStructureAsset &spanned, Device *device, const Walk &walk);
    Kelm::ClipPtr createClip(const SingleClipStructureAsset &asset, Device *device, const Walk &walk);
    void announceCount();
    struct EntryFiles;
    //! Makes the entry visible with what the worker read of its card, unless the
    //! store no longer waits for this read.
    void joinEntry(AssetEntry *entry, quint64 read, const EntryFiles &files);
    void onEntryForgotten(AssetEntry *entry) override;

    QList<QDir> m_roots;
    QList<Kelm::CustomMetaDataFieldData> m_templateFields;
    QList<Device *> m_devices;
    Util::SerialWork *m_walks;
    //! The number of the latest filling: a walk of an earlier one is dropped.
    quint64 m_filling = 0;
    //! The entries whose files a worker reads, with their card and the read's
    //! number: an answer for an entry no longer listed here is dropped.
    struct Reading
    {
        Device *device = nullptr;
        quint64 read = 0;
    };
    QHash<AssetEntry *, Reading> m_reading;
    quint64 m_reads = 0;
};
