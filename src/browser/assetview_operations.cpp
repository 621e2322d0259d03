// The asset view's actions that change assets or hand them to other folders:
// deletion, metadata import, export and update, scan, automation.

#include "browser/assetview.h"
#include "browser/assetview_p.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "browser/assetmetadatadialogs.h"
#include "clients/json/assetscandata.h"
#include "clients/json/scanjsonclient.h"
#include "data/userdata.h"
#include "browser/panellogimport.h"
#include "session/simpleautomationservice.h"
#include "widgets/assetdeleter.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Each kind is one bit, so kinds combine with a bitwise or: DeleteAll is 1 + 2 + 4 + 8 = 15, and a
// new kind needs the next free bit as well as a place in that sum. The value travels as a plain
// int through quickDelete to the deleter, so renumbering here changes what the deleter is told.
enum DeletionKind { DeleteMetaData = 1, DeleteProxies = 2, DeleteOnline = 4, DeleteBackups = 8, DeleteAll = 15 };

AssetView::ScanSender defaultScanSender()
{
    // The request leaves the GUI thread: the scan service may be slow or away.
    return [](const AssetScanData &scan, const Util::Credentials &credentials) {
        // Scan and credentials are captured by value because the caller's objects may be gone by
        // the time the worker runs. The client is created inside the worker too, so it lives on
        // the thread that uses it.
        QtConcurrent::run([scan, credentials] {
            Scan::JSONClient client(credentials);
            client.singleAssetScan(scan);
        });
    };
}

// Returns a reference to the one sender shared by all views, so that setScanSender can assign
// through it. The static is built with the default on first use, which keeps it independent of the
// order in which other statics are initialised.
AssetView::ScanSender &scanSender()
{
    static AssetView::ScanSender sender = defaultScanSender();
    return sender;
}

AssetView::Automation defaultAutomation()
{
    AssetView::Automation automation;
    automation.available = [] { return SimpleAutomationService::instance()->isAvailable(); };
    automation.templates = [](const QList<AutomationItem> &items) {
        return SimpleAutomationService::instance()->availableTemplates(items);
    };
    automation.trigger = [](const QString &name, const QList<AutomationItem> &items) {
        return SimpleAutomationService::instance()->triggerTemplate(name, items, true);
    };
    return automation;
}

AssetView::Automation &automationAccess()
{
    static AssetView::Automation automation = defaultAutomation();
    return automation;
}

AssetView::LogImport &logImport()
{
    static AssetView::LogImport import = panelLogImport;
    return import;
}

// Gives one variant per entry in the same order. Filtering and rights are the caller's business
// and must be settled before this.
QVariantList deletionAssets(const QList<AssetEntry> &entries)
{
    QVariantList assets;
    for (const AssetEntry &entry : entries)
        assets << QVariant::fromValue(entry.asset());
    return assets;
}

} // namespace

void AssetView::setScanSender(ScanSender sender)
{
    // An empty function brings the default back, so the stored sender can always be called and
    // onScanAsset needs no check.
    scanSender() = sender ? std::move(sender) : defaultScanSender();
}

void AssetView::setLogImport(LogImport import)
{
    logImport() = import ? std::move(import) : AssetView::LogImport(panelLogImport);
}

void AssetView::setAutomation(const Automation &automation)
{
    // Only the available member decides between the given service and the default. A struct that
    // sets available but leaves trigger empty is stored as it is, which is why
    // onActivateAutomationTemplate tests trigger before calling it.
    automationAccess() = automation.available ? automation : defaultAutomation();
}

const AssetView::Automation &AssetView::MediaViewPrivate::automation()
{
    return automationAccess();
}

// The four ids are filled independently, so an entry with both a valid clip and a valid file
// yields both; whatever is not valid keeps the item's initial value. Of several locations only the
// first is passed on.
AutomationItem AssetView::automationItem(const AssetEntry &entry)
{
    AutomationItem item;
    if (entry.hasValidClip())
        item.clipId = entry.clip()->id();
    if (entry.hasValidImage())
        item.imageId = entry.image()->id();
    if (entry.hasValidFile())
        item.fileId = entry.file()->id();
    if (entry.hasValidSequence())
        item.sequenceId = entry.sequence()->id();
    const QList<Kelm::LocationData> locations = entry.locations();
    if (!locations.isEmpty())
        item.location = locations.first();
    return item;
}

// Two rules are gathered over all locations, and one bad location decides for the whole entry. A
// running lock refuses even a user who may delete all files. A location of another user needs
// DeleteAllFilesFeature, while one without a username counts as nobody else's. For example, a
// colleague's file whose lock ended yesterday is deletable with that feature and refused without
// it.
bool AssetView::MediaViewPrivate::canDelete(const AssetEntry &entry)
{
    if (!hasFeatures(Kelm::DeleteOwnFilesFeature) && !hasFeatures(Kelm::DeleteAllFilesFeature))
        return false;
    if (!entry.isValid())
        return false;
    const QString user = Kelm::UserData::current().username();
    // Read once, so that all locations are measured against the same moment. A lock ending exactly
    // then counts as expired.
    const QDateTime now = QDateTime::currentDateTime();
    bool foreign = false;
    bool locked = false;
    for (const Kelm::LocationData &location : entry.locations()) {
        if (!location.username().isEmpty() && location.username() != user)
            foreign = true;
        if (location.isLocked()) {
            if (location.lockedUntil() > now) {
                locked = true;
                qDebug() << " - locked until:" << location.lockedUntil().toString(Qt::TextDate) << ". skipping";
            } else {
                qDebug() << " - file is archived and its lock expired on" << location.lockedUntil() << ". deleting";
            }
        }
    }
    if (locked)
        return false;
    return !foreign || hasFeatures(Kelm::DeleteAllFilesFeature);
}

// True for an empty list as well, so callers test for emptiness separately.
bool AssetView::MediaViewPrivate::canDeleteAll(const QList<AssetEntry> &entries)
{
    return std::all_of(entries.cbegin(), entries.cend(), [](const AssetEntry &e) { return canDelete(e); });
}

QList<AssetEntry> AssetView::MediaViewPrivate::deletableEntries() const
{
    QList<AssetEntry> result;
    for (const AssetEntry &entry : view->selectedEntries()) {
        if (entry.hasValidSequence() || entry.sequence())
            continue;
        if (entry.clip()) {
            // Clips are compared by object address, not by id. Image and file entries already in
            // the result have a null clip here and cannot match, since the entry's own clip is not
            // null. Selecting A and B on the same clip object plus an image C gives A and C.
            const bool seen = std::any_of(result.cbegin(), result.cend(), [&entry](const AssetEntry &e) {
                return e.clip().data() == entry.clip().data();
            });
            if (!seen)
                result << entry;
        } else if (entry.image() || entry.file()) {
            result << entry;
        }
    }
    return result;
}

// All or nothing: a single entry that may not be deleted stops the deletion of the others too.
void AssetView::MediaViewPrivate::quickDelete(int kinds)
{
    Deletion::AssetDeleter *deleter = Deletion::AssetDeleter::instance();
    const QList<AssetEntry> entries = deletableEntries();
    // The menu offers deletion only when the rule holds; the shortcut checks it here.
    if (!deleter || entries.isEmpty() || !canDeleteAll(entries))
        return;
    deleter->quickDelete(deletionAssets(entries), kinds);
}

void AssetView::MediaViewPrivate::onDeleteAssetsMetaData()
{
    quickDelete(DeleteMetaData);
}

void AssetView::MediaViewPrivate::onDeleteAssetsProxy()
{
    quickDelete(DeleteProxies);
}

void AssetView::MediaViewPrivate::onDeleteAssetsFiles()
{
    quickDelete(DeleteOnline);
}

void AssetView::MediaViewPrivate::onDeleteAssetsBackups()
{
    quickDelete(DeleteBackups);
}

void AssetView::MediaViewPrivate::onDeleteAssets()
{
    quickDelete(DeleteAll);
}

// Applies the same guard as quickDelete, but passes no kinds along.
void AssetView::MediaViewPrivate::onDeleteTypeView()
{
    Deletion::AssetDeleter *deleter = Deletion::AssetDeleter::instance();
    const QList<AssetEntry> entries = deletableEntries();
    if (deleter && !entries.isEmpty() && canDeleteAll(entries))
        deleter->advancedDelete(deletionAssets(entries));
}

void AssetView::MediaViewPrivate::onImport()
{
    qDebug() << "Import";
    AssetMetaDataDialogs *dialogs = AssetMetaDataDialogs::instance();
    const QList<AssetEntry> entries = view->selectedEntries();
    if (!dialogs || entries.isEmpty())
        return;
    const QList<AssetMetaDataDialogs::Imported> imported = dialogs->importMetaData(entries);
    for (const AssetMetaDataDialogs::Imported &item : imported) {
        const AssetEntry &entry = item.entry;
        if (!entry.isValid())
            continue;
        // The copy below is taken before the signal, so a slot that changes currentEntry cannot
        // alter what is restored. With X active and A and B imported, the view announces A, X, B,
        // X, provided currentEntry is still X at the second item.
        qDebug() << "Imported: " << entry.name();
        // The entry activated last stays the one shown once the import is through.
        const AssetEntry kept = currentEntry;
        // Shown first, so that its log entries and markers join its own logging.
        emit view->entryChosen(entry);
        if (!item.logEntries.isEmpty() || !item.markers.isEmpty())
            logImport()(item.logEntries, item.markers);
        if (kept.isValid())
            emit view->entryChosen(kept);
    }
}

void AssetView::MediaViewPrivate::onExport()
{
    qDebug() << "AssetView::onExport";
    AssetMetaDataDialogs *dialogs = AssetMetaDataDialogs::instance();
    const QList<AssetEntry> entries = view->selectedEntries();
    if (!dialogs || entries.isEmpty())
        return;
    QList<AssetEntry> exported;
    for (const AssetEntry &entry : entries) {
        // Entries that have none of the three, such as pure sequences, are left out of the export.
        if (entry.clip() || entry.image() || entry.file())
            exported << entry;
    }
    dialogs->exportMetaData(exported);
}

void AssetView::MediaViewPrivate::onExportMarkers()
{
    qDebug() << "Export Markers";
    AssetMetaDataDialogs *dialogs = AssetMetaDataDialogs::instance();
    const QList<AssetEntry> entries = view->selectedEntries();
    // Markers belong to one clip, so a selection of several entries does nothing, even if just one
    // of them has a clip.
    if (dialogs && entries.size() == 1 && entries.first().clip())
        dialogs->exportMarkers(entries.first());
}

void AssetView::MediaViewPrivate::onUpdateMetaData()
{
    qDebug() << "Batch Update";
    AssetMetaDataDialogs *dialogs = AssetMetaDataDialogs::instance();
    const QList<AssetEntry> entries = view->selectedEntries();
    if (dialogs && !entries.isEmpty())
        dialogs->updateMetaData(entries);
}

QList<Kelm::LocationData> AssetView::MediaViewPrivate::scanLocations(const AssetEntry &entry)
{
    // An entry shown through one media-space location (the folders tree) scans
    // that file there and nothing else.
    const Kelm::LocationData own = entry.mediaSpaceLocation();
    if (own.isValid())
        return { own };
    QList<Kelm::LocationData> chosen;
    // Several locations can hold the same file; grouping them by file id lets the loop choose at
    // most one per file. Six locations of two files therefore give no more than two paths to scan.
    // The map iterates in ascending key order, which settles which pick comes first.
    const QMap<int, QList<Kelm::LocationData>> byFile = Kelm::LocationData::byFileID(entry.locations());
    // Both live outside the loop, so every pick is constructed with the same two variables.
    QString space;
    QUuid spaceUuid;
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        const Kelm::LocationData pick(space, spaceUuid, it.value());
        if (pick.isValid())
            chosen << pick;
    }
    return chosen;
}

// Works on the current entry alone, however many are selected.
void AssetView::MediaViewPrivate::onScanAsset()
{
    const AssetEntry entry = view->currentEntry();
    if (!entry.hasValidClip() && !entry.hasValidFile() && !entry.hasValidImage())
        return;
    const QList<Kelm::LocationData> locations = scanLocations(entry);
    if (locations.isEmpty())
        return;
    const Kelm::UserData user = Kelm::UserData::current();
    AssetScanData scan;
    // A scan names a single media space, taken from the first location, while the paths of all
    // locations are listed under it.
    scan.mediaSpace = locations.first().mediaSpaceName();
    // The scan runs for whoever asked for it, not for the owner of the files.
    scan.user = user.username();
    for (const Kelm::LocationData &location : locations)
        scan.files << location.userpath();
    qDebug().noquote() << QStringLiteral("locations:\n") + scan.files.join(QLatin1Char('\n'));
    if (!scan.files.isEmpty())
        scanSender()(scan, user.credentials());
}

void AssetView::MediaViewPrivate::onActivateAutomationTemplate()
{
    qDebug() << "AutomationTemplateActivated" << sender();
    // sender() is only set while a signal is being delivered, so calling this slot directly ends
    // here. The action's text serves as the template's name, so whatever builds the menu must keep
    // that text identical to the name the service knows.
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString name = action->text();
    qDebug() << "AutomationTemplateActivated" << name;
    if (name.isEmpty())
        return;
    const QList<AssetEntry> entries = view->selectedEntries();
    if (entries.isEmpty())
        return;
    QList<AutomationItem> items;
    for (const AssetEntry &entry : entries)
        items << AssetView::automationItem(entry);
    const Automation &service = automation();
    // The empty check comes first because calling an empty std::function throws. A trigger that
    // returns false ends in the same warning.
    if (!service.trigger || !service.trigger(name, items))
        qWarning() << "failed to trigger template";
}
