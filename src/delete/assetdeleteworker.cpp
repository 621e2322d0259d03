#include "delete/assetdeleteworker.h"

#include "delete/assetdeleteservices.h"
#include "delete/deleteerrordetail.h"
#include "delete/deleterules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>

namespace {

QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("AssetDeleteWorker", text, disambiguation, n);
}

} // namespace

AssetDeleteRecordList AssetDeleteWorker::buildRecords(const QList<DeletableAsset> &entries, int mode,
                                                      const DeleteRules &rules)
{
    AssetDeleteRecordList records;
    for (const DeletableAsset &entry : entries) {
        const bool hasProxy = entry.hasClip() && (entry.statusFlags() & 8);
        AssetDeleteRecord record;
        record.entry = entry;
        switch (mode) {
        case MetadataMode:
            record.deleteMetadata = true;
            records << record;
            break;
        case ProxyMode:
            if (hasProxy) {
                record.deleteProxy = true;
                records << record;
            }
            break;
        case OnlineMode:
            for (const Kelm::LocationData &location : rules.passingLocations(entry.locations(), entry.name()))
                record.addOnlineLocation(location);
            if (!record.onlineLocations.isEmpty())
                records << record;
            break;
        case BackupMode: {
            const QList<Kelm::BackupLocationData> backups = backupLocations(entry);
            for (const Kelm::BackupLocationData &backup : backups)
                record.addBackup(backup);
            if (!backups.isEmpty())
                records << record;
            break;
        }
        case AllMode:
            record.deleteMetadata = true;
            record.deleteProxy = hasProxy;
            for (const Kelm::LocationData &location : rules.passingLocations(entry.locations(), entry.name()))
                record.addOnlineLocation(location);
            for (const Kelm::BackupLocationData &backup : backupLocations(entry))
                record.addBackup(backup);
            records << record;
            break;
        default:
            return {};
        }
    }
    return records;
}

QString AssetDeleteWorker::confirmationText(const AssetDeleteRecordList &records)
{
    QString text = tr("Are you sure you want to delete the selected data? \n\n");
    int proxies = 0, metadata = 0, aaf = 0, online = 0, disk = 0, tape = 0;
    for (const AssetDeleteRecord &record : records) {
        qDebug() << record;
        proxies += record.deleteProxy ? 1 : 0;
        metadata += record.deleteMetadata ? 1 : 0;
        aaf += record.deleteAaf ? 1 : 0;
        online += record.onlineLocations.size();
        disk += record.diskBackups.size();
        tape += record.tapeBackups.size();
    }
    text += tr("%n Kelm proxy clip(s).\n", "%n number of clips (0 or more)", proxies);
    text += tr("%n Kelm metadata entries.\n", "%n is number of metadata entries (0 or more)", metadata);
    text += tr("%n Quillmere online clip(s).\n", "%n is number of online clips (0 or more)", online);
    text += tr("%n Zuv Disk backup clip(s).\n", "%n is number of clips on Zuv disk backup (0 or more)", disk);
    text += tr("%n Zuv Tape backup clip(s).\n", "%n is number of clips on Zuv tape backup (0 or more)", tape);
    if (aaf > 0)
        text += tr("%n Kelm AAF file(s).\n", "%n is number of AAF files (0 or more)", aaf);
    if (online > 0) {
        text += tr("\n\nOnline files will be saved to Quillmere Trash. To permanently delete these files and recover "
                   "disk space, after confirming the deletion here, you must clear the Trash using the \"Manage "
                   "Trash\" feature in Quillmere Manager. \n");
    }
    return text;
}

bool AssetDeleteWorker::deleteAsset(AssetDeleteRecord record, AssetDeleteServices &services,
                                    const DeleteRules &rules)
{
    const DeletableAsset &entry = record.entry;
    qDebug().noquote() << "Deleting:    " << entry.name();
    qDebug() << "      proxies:" << record.deleteProxy;
    qDebug() << "    meta data:" << record.deleteMetadata;
    qDebug() << "          aaf:" << record.deleteAaf;
    qDebug() << "        files:" << record.onlineLocations.size();
    qDebug() << " disk backups:" << record.diskBackups.size();
    qDebug() << " tape backups:" << record.tapeBackups.size();

    if (!entry.isValid())
        return false;

    const int assetId = entry.assetId();
    const int parentClipId = entry.hasClip() ? entry.parentClipId() : -1;
    bool ok = true;
    bool deleted = false;
    QStringList keys;
    const auto fail = [&](const QString &text, const QString &error) {
        ok = false;
        qWarning().noquote() << "AssetDeleteWorker::deleteAsset:" << entry.name() << text << error;
        services.showFailure(text + errorDetail(error));
    };

    for (const Kelm::LocationData &location : record.onlineLocations) {
        qDebug().noquote() << "deleteOnlineFile:" << location.fileID() << location.mediaSpaceLocationID()
                           << location.userpath();
        QString error;
        if (!services.deleteOnlineLocation(location, &error)) {
            fail(tr("Delete online file failed.") + tr(" File id : %1 .").arg(location.fileID()), error);
            break;
        }
        deleted = true;
    }

    if (ok && !record.diskBackups.isEmpty()) {
        QString error;
        if (deleteDiskBackups(record.diskBackups, services, &error)) {
            deleted = true;
            keys << QStringLiteral("disk_backups");
        } else {
            fail(tr("Delete disk backups failed"), error);
        }
    }

    if (ok && !record.tapeBackups.isEmpty()) {
        QString error;
        if (deleteTapeBackups(record.tapeBackups, services, &error)) {
            deleted = true;
            keys << QStringLiteral("tape_backups");
        } else {
            fail(tr("Delete tape backups failed"), error);
        }
    }

    // "proxy" stands in the asset's history only for a proxy that went.
    if (ok && record.deleteProxy && entry.hasClip() && (entry.statusFlags() & 8)) {
        QString error;
        if (services.deleteClipProxy(entry.id(), &error)) {
            deleted = true;
            keys << QStringLiteral("proxy");
        } else {
            fail(tr("Delete proxy file failed. "), error);
        }
    }

    if (ok && record.deleteMetadata) {
        QString error;
        // The rows describe every copy: they go only when the user may delete every copy.
        if (rules.mayRemoveRows(entry, &error) && removeAssetRows(record, services, &error))
            keys << QStringLiteral("metadata");
        else
            fail(tr("Delete metadata failed"), error);
    }

    if (ok && record.deleteAaf) {
        QString error;
        if (entry.isValid() && entry.hasClip() && entry.values().mainFileId > 0) {
            if (services.clearAaf(entry.values().mainFileId, &error))
                keys << QStringLiteral("aaf");
            else
                fail(tr("Delete aaf failed"), error);
        } else {
            fail(tr("Delete aaf failed"), QStringLiteral("the asset has no clip file with AAF data"));
        }
    }

    if (!keys.isEmpty()) {
        QStringList actions;
        for (const QString &key : keys)
            actions << QStringLiteral("action:deleted_") + key;
        services.postAssetEvent(Kelm::AssetEventData(Kelm::AssetEventData::Deleted, assetId,
                                                     services.currentUserName(), entry.name(),
                                                     actions.join(QLatin1Char(','))));
    }

    if (deleted)
        services.refresh(entry);
    if (parentClipId > 0)
        services.refreshClip(parentClipId);
    return ok;
}

bool AssetDeleteWorker::deleteDiskBackups(const QList<Kelm::BackupLocationData> &backups,
                                          AssetDeleteServices &services, QString *error)
{
    if (backups.isEmpty())
        return true;
    for (const Kelm::BackupLocationData &backup : backups)
        qDebug().noquote() << "backup:" << backup.tag() << backup.path();
    QMap<QString, QList<Zuv::FileDetail>> byTag;
    for (const Kelm::BackupLocationData &backup : backups) {
        const QByteArray hash = services.fileHash(backup.fileID(), error);
        // Without the file's hash the archive cannot tell which copy to delete.
        if (hash.isEmpty()) {
            if (error && error->isEmpty())
                *error = QStringLiteral("file %1 has no content hash").arg(backup.fileID());
            return false;
        }
        byTag[backup.tag()] << Zuv::FileDetail{hash, backup.path()};
    }
    Zuv::BackupDetailList details;
    for (auto it = byTag.cbegin(); it != byTag.cend(); ++it)
        details << Zuv::BackupDetail{it.key(), it.value()};
    return services.deleteArchiveBackups(details, error);
}

bool AssetDeleteWorker::deleteTapeBackups(const QList<Kelm::BackupLocationData> &backups,
                                          AssetDeleteServices &services, QString *error)
{
    if (backups.isEmpty())
        return true;
    for (const Kelm::BackupLocationData &backup : backups)
        qDebug().noquote() << "backup:" << backup.tag() << backup.path();
    for (const Kelm::BackupLocationData &backup : backups) {
        if (!services.removeBackupRow(backup.backupLocationID(), error))
            return false;
    }
    return true;
}

bool AssetDeleteWorker::removeAssetRows(const AssetDeleteRecord &record, AssetDeleteServices &services,
                                        QString *error)
{
    if (!record.entry.isValid()) {
        if (error)
            *error = QStringLiteral("the asset is not loaded");
        return false;
    }
    QVariantMap message;
    if (!services.removeAssetRows(record.entry, &message, error))
        return false;
    return services.announceDeleted(message, error);
}

QList<Kelm::BackupLocationData> AssetDeleteWorker::backupLocations(const DeletableAsset &entry)
{
    return entry.backupLocations();
}

QString AssetDeleteWorker::errorDetail(const QString &error)
{
    return deleteErrorDetail(error);
}
