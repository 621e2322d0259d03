#include "browser/devicestore.h"

#include "assets/sequence.h"
#include "browser/assetentry.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "devices/structureasset.h"
#include "media/openspec.h"
#include "search/resultsnotifier.h"
#include "search/searchdescription.h"
#include "util/serialwork.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QMutex>

namespace {

QMutex importMutex;
DeviceStore::SidecarImport sidecarImport;

//! Where a card clip's media lies, taken without asking the card: its video
//! file, or for a clip with none (its reader refused it) the file it was made
//! from.
QString cardPathOf(const Kelm::Clip &clip)
{
    const QString video = Kelm::Clip::videoFilePathOf(clip.clipData());
    return video.isEmpty() ? clip.openSpecFile() : video;
}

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
    const StructurePtr copy = DevicesMonitor::workerCopy(device->structure());
    if (!copy) {
        qWarning() << "DeviceStore: the card at" << device->rootDirectory().absolutePath() << "cannot be read";
        return;
    }
    const QString root = device->rootDirectory().absolutePath();
    const quint64 filling = m_filling;
    m_walks->add<Walk>(
        [copy, root] {
            Walk walk;
            if (!MountUtils::fileExists(root)) {
                qWarning() << "DeviceStore: the card at" << root << "is not there";
                return walk;
            }
            walk.assets = Structure::assets(copy);
            // Finding the clip of a file asks about the file: read here, the window's
            // thread has the answers without asking the card.
            const auto read = [&walk](const StructureAssetPtr &asset) {
                if (const auto *single = dynamic_cast<const SingleClipStructureAsset *>(asset.data())) {
                    const QString path = single->location().path();
                    walk.primaries.insert(path, Kelm::Clip::readForMatch(path));
                }
            };
            for (const StructureAssetPtr &asset : qAsConst(walk.assets)) {
                read(asset);
                if (const auto *spanned = dynamic_cast<const SpannedClipStructureAsset *>(asset.data())) {
                    for (const StructureAssetPtr &part : spanned->parts())
                        read(part);
                }
            }
            return walk;
        },
        [this, device, filling](const Walk &walk) {
            // The device may have gone since: only one still listed here is used.
            if (filling == m_filling && m_devices.contains(device))
                addAssets(device, walk);
        });
}

void DeviceStore::addAssets(Device *device, const Walk &walk)
{
    for (const StructureAssetPtr &asset : walk.assets) {
        if (const auto *single = dynamic_cast<const SingleClipStructureAsset *>(asset.data())) {
            if (const Kelm::ClipPtr clip = createClip(*single, device, walk))
                addEntry(new AssetEntry(clip));
        } else if (const auto *spanned = dynamic_cast<const SpannedClipStructureAsset *>(asset.data())) {
            addSpannedClip(*spanned, device, walk);
        }
    }
}

void DeviceStore::addSpannedClip(const SpannedClipStructureAsset &spanned, Device *device, const Walk &walk)
{
    Kelm::ClipPtrList clips;
    for (const StructureAssetPtr &part : spanned.parts()) {
        if (const auto *single = dynamic_cast<const SingleClipStructureAsset *>(part.data())) {
            if (const Kelm::ClipPtr clip = createClip(*single, device, walk))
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

Kelm::ClipPtr DeviceStore::createClip(const SingleClipStructureAsset &asset, Device *device, const Walk &walk)
{
    const QString primary = asset.location().path();
    Media::OpenSpec spec;
    spec.setPrimary(primary);
    QStringList audio;
    for (const StructureLocation &location : asset.locations())
        audio.append(location.path());
    spec.setAudioFiles(audio);
    spec.setFileType(asset.fileType());
    spec.setFastDevice(device->fullSearch());
    const Kelm::ClipPtr clip = Kelm::Clip::createClip(spec, walk.primaries.value(primary, QFileInfo(primary)));
    if (clip)
        clip->requestGenerate(false);
    return clip;
}

//! What a worker reads of a card clip's files for its entry: the asked half is
//! filled on the window's thread, the read half on the worker.
struct DeviceStore::EntryFiles
{
    QString path;
    Kelm::ClipData record;
    //! The clip's revision when the record was taken.
    int revision = 0;
    StructurePtr card;
    SidecarRead sidecar;

    //! The clip's media file is there: it takes the proxy and, when read, the record.
    bool there = false;
    QString proxy;
    std::optional<Kelm::ClipData> imported;

    EntryFiles read() const
    {
        EntryFiles files;
        files.revision = revision;
        if (!card || !MountUtils::fileExists(path))
            return files;
        files.there = true;
        files.proxy = DevicesMonitor::proxyFileOn(*card, path);
        if (sidecar)
            files.imported = sidecar(path, record);
        return files;
    }
};

void DeviceStore::appendEntry(AssetEntry *entry)
{
    // Asked again while its read is under way (the clip changed once more): it
    // joins when that read returns.
    if (!entry || m_reading.contains(entry))
        return;
    EntryFiles asked;
    Device *device = nullptr;
    if (const Kelm::ClipPtr clip = entry->clip()) {
        asked.revision = clip->revision();
        asked.record = clip->clipData();
        // Only the path is taken here: whether the file is there is asked of the
        // card on the worker, since a card may hang.
        asked.path = cardPathOf(*clip);
        device = DevicesMonitor::instance()->deviceFor(asked.path);
        // A clip its reader refused is listed as it is: it takes no proxy and
        // no sidecar, which would make it look playable or write its record.
        if (device && clip->isValid())
            asked.card = DevicesMonitor::workerCopy(device->structure());
        if (asked.card) {
            SidecarImport import;
            {
                QMutexLocker lock(&importMutex);
                import = sidecarImport;
            }
            if (import)
                asked.sidecar = import(asked.card, m_templateFields);
        }
        // The sidecar's metadata is written onto the whole record: it waits
        // for the clip's last pass (the full one hashes the files), which
        // writes the whole record too. The entry comes back here when that
        // pass has ended, as it came when the clip became valid.
        if (asked.sidecar && clip->isGeneratePending())
            return;
    }
    // Every entry waits its turn, with or without a card, so that entries join
    // the list in the order they became visible.
    const quint64 read = ++m_reads;
    m_reading.insert(entry, Reading{device, read});
    m_walks->add<EntryFiles>([asked] { return asked.read(); },
                             [this, entry, read](const EntryFiles &files) { joinEntry(entry, read, files); });
}

void DeviceStore::joinEntry(AssetEntry *entry, quint64 read, const EntryFiles &files)
{
    const auto reading = m_reading.constFind(entry);
    if (reading == m_reading.constEnd() || reading->read != read)
        return;
    m_reading.erase(reading);
    if (files.there) {
        const Kelm::ClipPtr clip = entry->clip();
        if (files.imported && (clip->isGeneratePending() || clip->revision() != files.revision)) {
            // The record changed while the sidecar was read onto it (a pass
            // asked again, a reload): written now, the read's copy would undo
            // that change. Read again onto the clip as it is; a pass under way
            // brings the entry back here when it ends.
            if (!clip->isGeneratePending())
                appendEntry(entry);
            return;
        }
        clip->setLocalProxyFile(files.proxy);
        if (files.imported)
            clip->assignData(*files.imported);
    }
    AssetDataStore::appendEntry(entry);
}

void DeviceStore::onEntryForgotten(AssetEntry *entry)
{
    m_reading.remove(entry);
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
    // An entry whose files are being read on the card never joins: its answer
    // would show a clip of a card that is gone.
    const QList<AssetEntry *> reading = m_reading.keys();
    for (AssetEntry *entry : reading) {
        if (m_reading.value(entry).device == device) {
            m_reading.remove(entry);
            removeEntry(entry);
        }
    }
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
        // The card is gone: its files are not asked whether they are there.
        const QString path = clip ? cardPathOf(*clip) : QString();
        if (!path.isEmpty() && Structure::liesInside(QDir::cleanPath(path), root))
            removeEntry(entry);
    }
    announceCount();
    refresh();
}
