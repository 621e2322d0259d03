#pragma once

#include "delete/assetdeleteservices.h"

#include <functional>

//! The deletion's steps on the real servers: the shared metadata client, the
//! asset database of the calling thread, the system-message exchange and a
//! message box for failures.
class LiveDeleteServices : public AssetDeleteServices
{
public:
    //! The archive server's deletion of backups; it must refuse without a
    //! signed-in connection.
    using ArchiveDelete = std::function<bool(const Zuv::BackupDetailList &, QString *error)>;

    //! By default the process-wide archive connection.
    explicit LiveDeleteServices(ArchiveDelete archive = {});

    bool deleteOnlineLocation(const Kelm::LocationData &location, QString *error) override;
    QByteArray fileHash(int fileId, QString *error) override;
    bool deleteArchiveBackups(const Zuv::BackupDetailList &backups, QString *error) override;
    //! With the process-wide connection, sent and taken when it comes.
    void deleteArchiveBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                                   std::function<void(bool deleted, const QString &error)> done) override;
    bool removeBackupRow(int backupLocationId, QString *error) override;
    bool deleteClipProxy(int clipId, QString *error) override;
    bool removeAssetRows(const DeletableAsset &asset, QVariantMap *message, QString *error) override;
    bool announceDeleted(const QVariantMap &message, QString *error) override;
    bool clearAaf(int fileId, QString *error) override;
    void postAssetEvent(Kelm::AssetEventData event) override;
    QString currentUserName() override;
    void showFailure(const QString &text) override;
    void refresh(const DeletableAsset &asset) override;
    void refreshClip(int clipId) override;

private:
    ArchiveDelete m_archive;
    //! The deletion was given: it is used for both forms.
    bool m_ownArchive = false;
};
