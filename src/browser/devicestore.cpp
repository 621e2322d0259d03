#include "browser/devicestore.h"

#include "assets/sequence.h"
#include "browser/assetentry.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "devices/devicetype.h"
#include "devices/structureasset.h"
#include "media/openspec.h"
#include "search/resultsnotifier.h"
#include "search/searchdescription.h"
#include "util/serialwork.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex importMutex;
DeviceStore::SidecarImport sidecarImport;

} // namespace

DeviceStore::DeviceStore(const QList<QDir> &roots, QObject *parent)
    : AssetDataStore(parent), m_roots(roots), m_walks(new Util::SerialWork(this))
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

bool DeviceStore::isWalking() const
{
    return m_walks->isBusy();
}

void DeviceStore::init()
{
    Search::ResultsNotifier::instance()->notifyStarted(Search::Description());
    Search::ResultsNotifier::instance()->notifyCompleted(Search::Description(), 0);
    fill();
}

void DeviceStore::fill()
{
    ++m_filling;
    m_devices.clear();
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
    // The worker walks a copy: a structure keeps the state of its walks, and this
    // thread may walk the device's own meanwhile.
    const StructurePtr structure = device->structure();
    const StructurePtr copy = structure ? DeviceType::structureFromJson(structure->toJson()) : StructurePtr();
    if (!copy) {
        qWarning() << "DeviceStore: the card at" << device->rootDirectory().absolutePath() << "cannot be read";
        return;
    }
    const QString root = device->rootDirectory().absolutePath();
    const quint64 filling = m_filling;
    m_walks->add<QList<StructureAssetPtr>>(
        [copy, root] {
            if (!MountUtils::fileExists(root)) {
                qWarning() << "DeviceStore: the card at" << root << "is not there";
                return QList<StructureAssetPtr>();
            }
            return Structure::assets(copy);
        },
        [this, device, filling](const QList<StructureAssetPtr> &assets) {
            // The device may have gone since: only one still listed here is used.
            if (filling == m_filling && m_devices.contains(device))
                addAssets(device, assets);
        });
}

void DeviceStore::addAssets(Device *device, const QList<StructureAssetPtr> &assets)
{
    for (const StructureAssetPtr &asset : assets) {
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
            // Asked of the card with a bound: the card may hang.
            clip->setLocalProxyFile(DevicesMonitor::instance()->proxyFileFor(path));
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
    // The count shown stays until the walks have returned: the rows are still there.
    fill();
    // The entries the walks find again are kept; the rest go once they have all returned.
    m_walks->addResult([this] {
        removeStaleEntries();
        announceCount();
    });
}

void DeviceStore::onTemplateChanged()
{
    m_templateFields = loadTemplateAssetFields();
}

void DeviceStore::onDeviceRemoved(Device *device)
{
    if (!m_devices.contains(device))
        return;
    // The device's rows go before anything can reach the card's vanished files,
    // without waiting for the other cards' walks.
    const QString root = device->rootDirectory().absolutePath();
    const QList<AssetEntry *> entries = [this] {
        QList<AssetEntry *> list;
        for (int row = 0; row < count(); ++row)
            list.append(entryAt(row));
        return list;
    }();
    for (AssetEntry *entry : entries) {
        const Kelm::ClipPtr clip = entry->clip();
        const QString path = clip ? clip->localVideoFilePath() : QString();
        if (!path.isEmpty() && Structure::liesInside(QDir::cleanPath(path), root))
            removeEntry(entry);
    }
    announceCount();
    refresh();
}
