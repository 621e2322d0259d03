#include "delete/assetdeleteworker.h"

#include "delete/assetdeleteservices.h"
#include "delete/deleteerrordetail.h"
#include "delete/deleterules.h"
#include "util/offguithread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QPointer>

#include <memory>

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

namespace {

//! One record's deletion, step by step, so that the archive's step can be
//! waited for by the event loop as well as by the caller.
class RecordDeletion
{
public:
    RecordDeletion(AssetDeleteRecord record, AssetDeleteServices &services, const DeleteRules &rules)
        : m_record(std::move(record)), m_services(services), m_rules(rules)
    {
    }

    //! The online copies; false when the record is not valid (nothing is done).
    bool begin()
    {
        const DeletableAsset &entry = m_record.entry;
        qDebug().noquote() << "Deleting:    " << entry.name();
        qDebug() << "      proxies:" << m_record.deleteProxy;
        qDebug() << "    meta data:" << m_record.deleteMetadata;
        qDebug() << "          aaf:" << m_record.deleteAaf;
        qDebug() << "        files:" << m_record.onlineLocations.size();
        qDebug() << " disk backups:" << m_record.diskBackups.size();
        qDebug() << " tape backups:" << m_record.tapeBackups.size();
        if (!entry.isValid())
            return false;
        for (const Kelm::LocationData &location : m_record.onlineLocations) {
            qDebug().noquote() << "deleteOnlineFile:" << location.fileID() << location.mediaSpaceLocationID()
                               << location.userpath();
            QString error;
            if (!m_services.deleteOnlineLocation(location, &error)) {
                fail(tr("Delete online file failed.") + tr(" File id : %1 .").arg(location.fileID()), error);
                break;
            }
            m_deleted = true;
        }
        return true;
    }

    //! Whether the archive is to be asked: disk backups, and no step failed.
    bool asksArchive() const { return m_ok && !m_record.diskBackups.isEmpty(); }
    const QList<Kelm::BackupLocationData> &diskBackups() const { return m_record.diskBackups; }

    void diskBackupsDone(bool done, const QString &error)
    {
        if (done) {
            m_deleted = true;
            m_keys << QStringLiteral("disk_backups");
        } else {
            fail(tr("Delete disk backups failed"), error);
        }
    }

    //! The steps after the archive's and the history's entry; they wait on the
    //! servers and the database, so a run from the window does them off its thread.
    void runLaterSteps()
    {
        const DeletableAsset &entry = m_record.entry;
        const int assetId = entry.assetId();

        if (m_ok && !m_record.tapeBackups.isEmpty()) {
            QString error;
            if (AssetDeleteWorker::deleteTapeBackups(m_record.tapeBackups, m_services, &error)) {
                m_deleted = true;
                m_keys << QStringLiteral("tape_backups");
            } else {
                fail(tr("Delete tape backups failed"), error);
            }
        }

        // "proxy" stands in the asset's history only for a proxy that went.
        if (m_ok && m_record.deleteProxy && entry.hasClip() && (entry.statusFlags() & 8)) {
            QString error;
            if (m_services.deleteClipProxy(entry.id(), &error)) {
                m_deleted = true;
                m_keys << QStringLiteral("proxy");
            } else {
                fail(tr("Delete proxy file failed. "), error);
            }
        }

        if (m_ok && m_record.deleteMetadata) {
            QString error;
            // The rows describe every copy: they go only when the user may delete every copy.
            if (m_rules.mayRemoveRows(entry, &error) && AssetDeleteWorker::removeAssetRows(m_record, m_services, &error))
                m_keys << QStringLiteral("metadata");
            else
                fail(tr("Delete metadata failed"), error);
        }

        if (m_ok && m_record.deleteAaf) {
            QString error;
            if (entry.isValid() && entry.hasClip() && entry.values().mainFileId > 0) {
                if (m_services.clearAaf(entry.values().mainFileId, &error))
                    m_keys << QStringLiteral("aaf");
                else
                    fail(tr("Delete aaf failed"), error);
            } else {
                fail(tr("Delete aaf failed"), QStringLiteral("the asset has no clip file with AAF data"));
            }
        }

        if (!m_keys.isEmpty()) {
            QStringList actions;
            for (const QString &key : qAsConst(m_keys))
                actions << QStringLiteral("action:deleted_") + key;
            m_services.postAssetEvent(Kelm::AssetEventData(Kelm::AssetEventData::Deleted, assetId,
                                                           m_services.currentUserName(), entry.name(),
                                                           actions.join(QLatin1Char(','))));
        }

    }

    //! On the thread the deletion was asked from: the failure shown, then the
    //! views refreshed; true when every step asked for succeeded.
    bool conclude()
    {
        showFailures();
        const DeletableAsset &entry = m_record.entry;
        const int parentClipId = entry.hasClip() ? entry.parentClipId() : -1;
        if (m_deleted)
            m_services.refresh(entry);
        if (parentClipId > 0)
            m_services.refreshClip(parentClipId);
        return m_ok;
    }

    bool finish()
    {
        runLaterSteps();
        return conclude();
    }

    //! The failure's box waits for the user: it is shown on the asking thread
    //! once the failed step has answered, never from the step's own thread.
    void showFailures()
    {
        const QStringList texts = m_failures;
        m_failures.clear();
        for (const QString &text : texts)
            m_services.showFailure(text);
    }

private:
    void fail(const QString &text, const QString &error)
    {
        m_ok = false;
        qWarning().noquote() << "AssetDeleteWorker::deleteAsset:" << m_record.entry.name() << text << error;
        m_failures << text + AssetDeleteWorker::errorDetail(error);
    }

    AssetDeleteRecord m_record;
    AssetDeleteServices &m_services;
    const DeleteRules &m_rules;
    bool m_ok = true;
    bool m_deleted = false;
    QStringList m_keys;
    QStringList m_failures;
};

//! The archive's request for these disk backups, one detail per tag; false when
//! a file's hash cannot be read (without it the archive cannot tell which copy
//! to delete).
bool diskBackupDetails(const QList<Kelm::BackupLocationData> &backups, AssetDeleteServices &services,
                       Zuv::BackupDetailList *details, QString *error)
{
    for (const Kelm::BackupLocationData &backup : backups)
        qDebug().noquote() << "backup:" << backup.tag() << backup.path();
    QMap<QString, QList<Zuv::FileDetail>> byTag;
    for (const Kelm::BackupLocationData &backup : backups) {
        const QByteArray hash = services.fileHash(backup.fileID(), error);
        if (hash.isEmpty()) {
            if (error && error->isEmpty())
                *error = QStringLiteral("file %1 has no content hash").arg(backup.fileID());
            return false;
        }
        byTag[backup.tag()] << Zuv::FileDetail{hash, backup.path()};
    }
    for (auto it = byTag.cbegin(); it != byTag.cend(); ++it)
        *details << Zuv::BackupDetail{it.key(), it.value()};
    return true;
}

//! What the first steps of a record leave for the archive's step.
struct FirstSteps
{
    bool valid = false;
    bool detailsRead = false;
    Zuv::BackupDetailList details;
    QString error;
};

} // namespace

bool AssetDeleteWorker::deleteAsset(AssetDeleteRecord record, AssetDeleteServices &services,
                                    const DeleteRules &rules)
{
    RecordDeletion deletion(std::move(record), services, rules);
    if (!deletion.begin())
        return false;
    if (deletion.asksArchive()) {
        QString error;
        const bool done = deleteDiskBackups(deletion.diskBackups(), services, &error);
        deletion.diskBackupsDone(done, error);
    }
    return deletion.finish();
}

void AssetDeleteWorker::deleteAssetLater(AssetDeleteRecord record, AssetDeleteServices &services,
                                         const DeleteRules &rules, QObject *context, std::function<void(bool)> done)
{
    auto deletion = std::make_shared<RecordDeletion>(std::move(record), services, rules);
    AssetDeleteServices *servicesUsed = &services;
    QPointer<QObject> receiver(context);
    // The steps after the archive's, off the window's thread; the end on it.
    auto finishLater = [deletion, receiver, done] {
        if (!receiver)
            return;
        Util::runOffThread<bool>(
            receiver, [deletion] { deletion->runLaterSteps(); return true; },
            [deletion, done](const bool &) { done(deletion->conclude()); });
    };
    Util::runOffThread<FirstSteps>(
        context,
        [deletion, servicesUsed] {
            FirstSteps first;
            first.valid = deletion->begin();
            if (first.valid && deletion->asksArchive())
                first.detailsRead = diskBackupDetails(deletion->diskBackups(), *servicesUsed, &first.details,
                                                      &first.error);
            return first;
        },
        [deletion, servicesUsed, receiver, done, finishLater](const FirstSteps &first) {
            deletion->showFailures();
            if (!first.valid)
                return done(false);
            if (!deletion->asksArchive())
                return finishLater();
            if (!first.detailsRead) {
                deletion->diskBackupsDone(false, first.error);
                return finishLater();
            }
            if (!receiver)
                return;
            servicesUsed->deleteArchiveBackupsLater(first.details, receiver,
                                                    [deletion, finishLater](bool deleted, const QString &why) {
                                                        deletion->diskBackupsDone(deleted, why);
                                                        deletion->showFailures();
                                                        finishLater();
                                                    });
        });
}

bool AssetDeleteWorker::deleteDiskBackups(const QList<Kelm::BackupLocationData> &backups,
                                          AssetDeleteServices &services, QString *error)
{
    if (backups.isEmpty())
        return true;
    Zuv::BackupDetailList details;
    if (!diskBackupDetails(backups, services, &details, error))
        return false;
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
