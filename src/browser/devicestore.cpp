#include "browser/devicestore.h"

#include "assets/sequence.h"
#include "browser/assetentry.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "devices/structureasset.h"
#include "media/openspec.h"
#include "search/resultsnotifier.h"
#include "search/searchdescription.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex importMutex;
DeviceStore::SidecarImport sidecarImport;

} // namespace

DeviceStore::DeviceStore(const QList<QDir> &roots, QObject *parent) : AssetDataStore(parent), m_roots(roots)
{
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &DeviceStore::onTemplateChanged);
    connect(DevicesMonitor::instance(), &DevicesMonitor::deviceRemoved, this, &DeviceStore::onDeviceRemoved);
    m_templateFields = loadTemplateAssetFields();
}

DeviceStore::~DeviceStore() = default;

AssetDataStore *DeviceStore::createDeviceStore(const QList<QDir> &roots, QObject *parent)
{
    return new DeviceStore(roots, parent);
}

void DeviceStore::setSidecarImport(SidecarImport import)
{
    QMutexLocker lock(&importMutex);
    sidecarImport = std::move(import);
}

QList<Kelm::CustomMetaDataFieldData> DeviceStore::loadTemplateAssetFields()
{
    const Kelm::CustomConfiguration current = CustomUI::instance()->currentTemplate();
    if (!current.isValid())
        return {};
    return current.fieldsExtending(0);
}

void DeviceStore::init()
{
    m_devices.clear();
    Search::ResultsNotifier::instance()->notifyStarted(Search::Description());
    Search::ResultsNotifier::instance()->notifyCompleted(Search::Description(), 0);
    for (const QDir &root : qAsConst(m_roots)) {
        Device *device = DevicesMonitor::instance()->device(root);
        if (!device) {
            qWarning() << "DeviceStore: device not found for" << root;
            continue;
        }
        addDevice(device);
    }
}

void DeviceStore::addDevice(Device *device)
{
    if (m_devices.contains(device))
        return;
    m_devices.append(device);
    for (const StructureAssetPtr &asset : device->assets()) {
        if (const auto *single = dynamic_cast<const SingleClipStructureAsset *>(asset.data())) {
            if (const Kelm::ClipPtr clip = createClip(*single, device))
                addEntry(new AssetEntry(clip));
        } else if (const auto *spanned = dynamic_cast<const SpannedClipStructureAsset *>(asset.data())) {
            addSpannedClip(*spanned, device);
        }
    }
}

void DeviceStore::addSpannedClip(const SpannedClipStructureAsset &spanned, Device *device)
{
    Kelm::ClipPtrList clips;
    for (const StructureAssetPtr &part : spanned.parts()) {
        if (const auto *single = dynamic_cast<const SingleClipStructureAsset *>(part.data())) {
            if (const Kelm::ClipPtr clip = createClip(*single, device))
                clips.append(clip);
        }
    }
    if (clips.isEmpty())
        return;
    const Kelm::SequencePtr sequence(new Kelm::Sequence(clips, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
    for (const Kelm::ClipPtr &clip : qAsConst(clips)) {
        auto *entry = new AssetEntry(clip);
        entry->setSpannedSequence(sequence);
        addEntry(entry);
    }
}

Kelm::ClipPtr DeviceStore::createClip(const SingleClipStructureAsset &asset, Device *device)
{
    Media::OpenSpec spec;
    spec.setPrimary(asset.location().path());
    QStringList audio;
    for (const StructureLocation &location : asset.locations())
        audio.append(location.path());
    spec.setAudioFiles(audio);
    spec.setFileType(asset.fileType());
    spec.setFastDevice(device->fullSearch());
    const Kelm::ClipPtr clip = Kelm::Clip::createClip(spec);
    if (clip)
        clip->requestGenerate(false);
    return clip;
}

void DeviceStore::appendEntry(AssetEntry *entry)
{
    if (entry && entry->clip()) {
        const Kelm::ClipPtr clip = entry->clip();
        const QString path = clip->localVideoFilePath();
        Device *device = path.isEmpty() ? nullptr : DevicesMonitor::instance()->deviceFor(path);
        if (device) {
            clip->setLocalProxyFile(device->proxyFile(path));
            SidecarImport import;
            {
                QMutexLocker lock(&importMutex);
                import = sidecarImport;
            }
            if (import)
                import(clip, device, m_templateFields);
        }
    }
    AssetDataStore::appendEntry(entry);
}

void DeviceStore::onEntryAppended(AssetEntry *)
{
    announceCount();
}

void DeviceStore::announceCount()
{
    Search::ResultsNotifier::instance()->notifyCompleted(Search::Description(), count());
}

void DeviceStore::refresh()
{
    markAllStale();
    init();
    removeStaleEntries();
    announceCount();
}

void DeviceStore::onTemplateChanged()
{
    m_templateFields = loadTemplateAssetFields();
}

void DeviceStore::onDeviceRemoved(Device *device)
{
    // The device's rows go before anything can reach the card's vanished files.
    if (m_devices.contains(device))
        refresh();
}
