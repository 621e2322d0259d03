#pragma once

#include "assets/clip.h"
#include "browser/assetdatastore.h"
#include "data/customfielddata.h"

#include <QDir>

#include <functional>

class Device;
class SingleClipStructureAsset;
class SpannedClipStructureAsset;

//! The store of one or more camera cards or device folders: one entry per clip,
//! one entry per part of a spanned clip (each carrying the sequence of all its
//! parts). An entry that becomes visible gets the card's proxy file and, through
//! the metadata import, the clip's sidecar metadata. Counts are announced through
//! the application's results notifier.
class DeviceStore : public AssetDataStore
{
    Q_OBJECT

public:
    //! Imports a card clip's sidecar metadata onto the live clip with the template's
    //! asset fields. The metadata import registers it at start-up; until then card
    //! clips show what their files say.
    using SidecarImport =
        std::function<void(const Kelm::ClipPtr &clip, Device *device, const QList<Kelm::CustomMetaDataFieldData> &fields)>;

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

public slots:
    void onTemplateChanged();
    void onDeviceRemoved(Device *device);

private:
    static QList<Kelm::CustomMetaDataFieldData> loadTemplateAssetFields();
    void addDevice(Device *device);
    void addSpannedClip(const SpannedClipStructureAsset &spanned, Device *device);
    Kelm::ClipPtr createClip(const SingleClipStructureAsset &asset, Device *device);
    void announceCount();

    QList<QDir> m_roots;
    QList<Kelm::CustomMetaDataFieldData> m_templateFields;
    QList<Device *> m_devices;
};
