#pragma once

#include "delete/assetdeleterecord.h"

#include <functional>

class QObject;

class AssetDeleteServices;
class DeleteRules;

//! The steps of deleting assets, free of state: building the records of the
//! quick deletion, the confirmation text, and deleting one record step by step
//! (online copies, disk and tape backups, proxy, database rows, AAF data).
class AssetDeleteWorker
{
public:
    //! The parts the quick deletion deletes; compared for equality.
    enum Mode { MetadataMode = 1, ProxyMode = 2, OnlineMode = 4, BackupMode = 8, AllMode = 15 };

    //! Online copies go through the same rules as in the advanced deletion: a
    //! record lists only the copies that pass them.
    static AssetDeleteRecordList buildRecords(const QList<DeletableAsset> &entries, int mode,
                                              const DeleteRules &rules);
    static QString confirmationText(const AssetDeleteRecordList &records);

    //! Runs the steps in order; the first failure is shown and stops the later
    //! steps. True when every step asked for succeeded.
    static bool deleteAsset(AssetDeleteRecord record, AssetDeleteServices &services, const DeleteRules &rules);
    //! The same steps for a run on the window's thread, which never waits for
    //! them: the steps that ask the servers or the database run one after the
    //! other on the thread pool, the archive's deletion of disk backups is taken
    //! when it comes (deleteArchiveBackupsLater), and a failure's box, the views'
    //! refresh and \a done come on \a context's thread once the step has
    //! answered; never once \a context is gone. \a services and \a rules must
    //! last until the step under way has returned.
    static void deleteAssetLater(AssetDeleteRecord record, AssetDeleteServices &services, const DeleteRules &rules,
                                 QObject *context, std::function<void(bool)> done);

    static bool deleteDiskBackups(const QList<Kelm::BackupLocationData> &backups, AssetDeleteServices &services,
                                  QString *error);
    //! Tape backups lose only their database rows; the tapes are the archive's.
    static bool deleteTapeBackups(const QList<Kelm::BackupLocationData> &backups, AssetDeleteServices &services,
                                  QString *error);
    //! True only when the rows went and "asset:deleted" was sent.
    static bool removeAssetRows(const AssetDeleteRecord &record, AssetDeleteServices &services, QString *error);
    static QList<Kelm::BackupLocationData> backupLocations(const DeletableAsset &entry);
    //! The part of a server's error text between its last two double quotes;
    //! the whole text when there are fewer than two or the last one comes first.
    static QString errorDetail(const QString &error);
};
