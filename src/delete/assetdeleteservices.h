#pragma once

#include "data/asseteventdata.h"
#include "data/filelocationdata.h"
#include "data/zuvrecords.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

class DeletableAsset;

//! The servers and the database a deletion works on, one call per step. Each
//! call says whether it succeeded and, when not, leaves its own error text.
class AssetDeleteServices
{
public:
    virtual ~AssetDeleteServices();

    //! DELETE "/files/%1" with the location, online and preserve set.
    virtual bool deleteOnlineLocation(const Kelm::LocationData &location, QString *error) = 0;
    //! The content hash of a file record; empty when the record cannot be read.
    virtual QByteArray fileHash(int fileId, QString *error) = 0;
    //! The archive server's deletion of disk backups; refused without a signed-in connection.
    virtual bool deleteArchiveBackups(const Zuv::BackupDetailList &backups, QString *error) = 0;
    //! The same for a run on the window's thread: returns at once, and \a done
    //! gets the result and the error text later on \a context's thread (never
    //! once \a context is gone). By default deleteArchiveBackups() answered
    //! through the event loop.
    virtual void deleteArchiveBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                                           std::function<void(bool deleted, const QString &error)> done);
    virtual bool removeBackupRow(int backupLocationId, QString *error) = 0;
    virtual bool deleteClipProxy(int clipId, QString *error) = 0;
    //! Removes the asset's rows as one transaction and fills the message value
    //! that announces it; nothing is left half removed on failure.
    virtual bool removeAssetRows(const DeletableAsset &asset, QVariantMap *message, QString *error) = 0;
    //! Publishes "asset:deleted".
    virtual bool announceDeleted(const QVariantMap &message, QString *error) = 0;
    virtual bool clearAaf(int fileId, QString *error) = 0;
    virtual void postAssetEvent(Kelm::AssetEventData event) = 0;
    virtual QString currentUserName() = 0;
    //! Tells the user that a step failed; blocks until the user has read it.
    virtual void showFailure(const QString &text) = 0;
    virtual void refresh(const DeletableAsset &asset) = 0;
    virtual void refreshClip(int clipId) = 0;
};
