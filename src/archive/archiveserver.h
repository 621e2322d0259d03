#pragma once

#include "data/ingestenums.h"
#include "data/restorejob.h"
#include "data/zuvrecords.h"
#include "session/managedserver.h"

#include <QUuid>

#include <functional>

namespace Zuv {

//! The archive's server lists as read for a window: each list with whether it
//! was read, and why not.
struct BackupLists
{
    bool raidsRead = false;
    QList<Zuv::BackupRaid> raids;
    bool tapeServersRead = false;
    QList<Zuv::BackupTapeServer> tapeServers;
    QString error; //!< empty when both were read
};

//! The connection to the archive server ("ZuvServer" on the admin server's host
//! and port, 12100 unless the site moved it): its backup RAIDs and tape servers and the deletion of backups.
//! The server is used only once it has reported a compatible interface (3.x, at
//! least 3.0.1) and the user has signed in to it; until then every call fails
//! without a request, so no backup is deleted without a login.
class Server : public ManagedServer
{
    Q_OBJECT

public:
    class ServerImpl;

    //! The process-wide connection, at the admin server's address.
    static Server *instance();
    //! A connection of its own to \a host; \a port 0 is the admin server's port.
    explicit Server(const QHostAddress &host, quint16 port = 0);
    //! Runs \a follow for each archive connection there is and, from then on,
    //! for each one made (the process-wide one is made on its first use), so
    //! that a window can watch them; not once \a context is gone. The window's
    //! thread only.
    static void followConnections(QObject *context, std::function<void(Server *)> follow);
    ~Server() override;

    void shutdown() override;
    quint16 defaultPort() const override;
    QRPC::ClientObject *createClient() override;
    QRPC::ClientObject *client() override;
    Version serverVersion() const override;
    Version serverRelease() const override;
    int serviceType() const override;

    //! Connected, compatible and signed in.
    bool isReady() const;
    //! Why the last call failed (empty after a success).
    QString lastError() const;

    bool deleteBackups(const Zuv::BackupDetailList &backups);
    //! False (with lastError()) when the list could not be read, as against an empty list.
    bool backupRaids(QList<Zuv::BackupRaid> *raids);
    bool backupTapeServers(QList<Zuv::BackupTapeServer> *servers);
    //! Both lists for a window: sends (signing in first when needed) and returns;
    //! \a done runs later on \a context's thread with what came back, unless
    //! \a context is gone.
    void readBackupLists(QObject *context, std::function<void(const BackupLists &)> done);
    //! deleteBackups() for a caller on the window's thread: sends (signing in
    //! first when needed) and returns; \a done runs later on \a context's thread
    //! with the result and, on failure, why. Not run once \a context is gone.
    void deleteBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                            std::function<void(bool deleted, const QString &error)> done);

    //! The new job's id; -1 when refused or failed.
    int createRestoreJob();
    //! The record carries the user's password; it is never written to a log.
    bool updateRestoreJob(const Zuv::RestoreJob &job);
    bool startRestoreJob(int jobId);
    bool removeRestoreJob(int jobId);
    //! The restore job calls for a caller on the window's thread: each sends
    //! (signing in first when needed) and returns; \a done runs later on
    //! \a context's thread with the answer (-1 or false when refused or failed,
    //! then with why). Calls from one caller are answered in the order sent.
    //! Not run once \a context is gone.
    void createRestoreJobLater(QObject *context, std::function<void(int jobId, const QString &error)> done);
    void updateRestoreJobLater(const Zuv::RestoreJob &job, QObject *context,
                               std::function<void(bool updated, const QString &error)> done);
    void startRestoreJobLater(int jobId, QObject *context, std::function<void(bool started, const QString &error)> done);
    void removeRestoreJobLater(int jobId, QObject *context, std::function<void(bool removed, const QString &error)> done);
    bool restoreJobs(QList<Zuv::RestoreJob> *jobs);
    //! Whether restores are switched on at the server; a failed call counts as off.
    bool enabled();

signals:
    void notification(const QString &s);
    void restoreStarted(int job_id);
    void restoreCompleted(int job_id, bool errors, const QStringList &error_messages);
    void itemStateChanged(int job_id, const QUuid &restore_item_id, JobState state);
    void itemProgressChanged(int job_id, const QUuid &restore_item_id, int percent);

protected:
    void handleConnectionChanged(bool connected) override;

private:
    friend class ServerImpl;
    ServerImpl *d;
};

} // namespace Zuv
