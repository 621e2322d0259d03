#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/zuvexceptions.h"
#include "data/ingestenums.h"
#include "data/restorejob.h"
#include "data/zuvrecords.h"
#include "util/version.h"

namespace Zuv {
//! A list of jobs with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<RestoreJob> &jobs);
} // namespace Zuv

namespace izuv {

//! The client of the archive server's "ZuvServer" object: restore jobs (create,
//! fill, start, stop, remove, list) with their targets, the deletion and
//! location of backups, the backup RAIDs and tape servers, and the archive
//! switch. Its signals report restore progress.
class ZuvServer : public QRPC::ClientObject
{
    Q_OBJECT

public:
    explicit ZuvServer(QObject *parent = nullptr);

    QString interfaceName() const override;

    // The same operations with the answer taken when it comes (see callLater),
    // for callers on the window's thread.
    void loginLater(const QString &username, QObject *context, std::function<void()> done,
                    QRPC::FailureCallback failed);
    void versionLater(QObject *context, std::function<void(const Version &)> done, QRPC::FailureCallback failed);
    void releaseLater(QObject *context, std::function<void(const Version &)> done, QRPC::FailureCallback failed);
    void buildLater(QObject *context, std::function<void(const QString &)> done, QRPC::FailureCallback failed);
    void getBackupRaidsLater(QObject *context, std::function<void(const QList<Zuv::BackupRaid> &)> done,
                             QRPC::FailureCallback failed);
    void getBackupTapeServersLater(QObject *context,
                                   std::function<void(const QList<Zuv::BackupTapeServer> &)> done,
                                   QRPC::FailureCallback failed);
    void deleteBackupsLater(const Zuv::BackupDetailList &backups, QObject *context, std::function<void(bool)> done,
                            QRPC::FailureCallback failed);
    void createRestoreJobLater(QObject *context, std::function<void(const qint32 &)> done,
                               QRPC::FailureCallback failed);
    void updateRestoreJobLater(const Zuv::RestoreJob &config, QObject *context, std::function<void(const bool &)> done,
                               QRPC::FailureCallback failed);
    void startRestoreJobLater(int job_id, QObject *context, std::function<void(const bool &)> done,
                              QRPC::FailureCallback failed);
    void removeRestoreJobLater(int job_id, QObject *context, std::function<void(const bool &)> done,
                               QRPC::FailureCallback failed);

signals:
    void pingClient();
    void notification(const QString &s);
    void restoreStarted(qint32 job_id);
    void restoreProgressChanged(qint32 job_id, qint32 done, qint32 failed, qint32 total);
    void restoreCompleted(qint32 job_id, bool errors, const QStringList &error_messages);
    void itemProgressChanged(qint32 job_id, const QUuid &restore_item_id, qint32 percent);
    void itemStateChanged(qint32 job_id, const QUuid &restore_item_id, JobState state);

public slots:
    void pingServer() override;
    Version version();
    QString build();
    Version release();
    void login(const QString &username);
    int createRestoreJob();
    bool updateRestoreJob(const Zuv::RestoreJob &config);
    bool startRestoreJob(int job_id);
    bool stopRestoreJob(int job_id);
    bool removeRestoreJob(int job_id);
    QList<Zuv::RestoreJob> getRestoreJobs();
    Zuv::RestoreJob getRestoreJob(int job_id);
    QList<Zuv::RestoreTarget> getRestoreTargets();
    void setEnabled(bool enabled);
    bool enabled();
    bool deleteBackups(const Zuv::BackupDetailList &backups);
    Zuv::BackupLocationOnZuvServer getZuvBackupLocation(const Zuv::Backup &backup);
    QList<Zuv::BackupRaid> getBackupRaids();
    QList<Zuv::BackupTapeServer> getBackupTapeServers();

protected:
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace izuv
