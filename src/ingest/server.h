#pragma once

#include "data/acquiredsource.h"
#include "data/ingestenums.h"
#include "data/ingestsource.h"
#include "data/jobdescription.h"
#include "data/outputformat.h"
#include "session/managedserver.h"
#include "util/diskinfo.h"

#include <QHostAddress>
#include <QList>
#include <QUuid>

#include <functional>

namespace Ingest {

//! The connection to one ingest server: its versions and id, the login as the
//! current user, and the caches of its sources, sources in use, capture jobs and
//! the current user's mounts with their disk figures. Every cache lives only as
//! long as the RPC connection; every RPC failure is caught and logged here.
class Server : public ManagedServer
{
    Q_OBJECT

public:
    class ServerImpl;

    //! A monotonic clock in milliseconds; disk figures age by it.
    using Clock = std::function<qint64()>;

    Server(const QHostAddress &address, const QUuid &id);
    ~Server() override;

    void shutdown() override;
    QHostAddress hostAddress() const override;
    quint16 defaultPort() const override;
    QRPC::ClientObject *createClient() override;
    QRPC::ClientObject *client() override;
    Version serverVersion() const override;
    Version serverRelease() const override;
    void setMonitoringEnabled(bool enabled) override;
    int serviceType() const override;

    QUuid id() const;
    //! 0 until the server has told it: asked once per connection, in the
    //! background; streamingPortRead() brings the answer (0: none usable).
    quint16 streamingPort();

    //! The address the user's password may go to: the host the admin service
    //! lists or Consul reports. A host known only from a broadcast gets no
    //! password, and the connection to it is not announced.
    void setTrustedAddress(const QHostAddress &address);
    QHostAddress trustedAddress() const;

    // Nothing below waits for the server: a getter answers from the cache and asks
    // in the background when the cache has not been read, and a signal brings the
    // fresh value; an operation takes a callback, run on this thread in the order
    // asked and never once the connection it was asked on is gone.

    //! Whether the last reading of a cache got no answer: an empty cache is then no
    //! answer, not "none".
    enum class Reading { Unread, Asking, Read, Unanswered };

    // Sources and their use.
    QList<Source> sources();
    //! Asks anew; sourcesRead() follows whether or not the server answered.
    void updateSourceCache();
    Reading sourcesReading() const;
    //! The formats the server records in, asked once per connection: a change of
    //! the server's sources asks again. outputFormatsRead() brings them.
    QList<OutputFormat> outputFormats();
    void refreshSourceUse();
    AcquiredSourceList sourcesInUse() const;
    //! \a done gets whether the server acquired the source (false also when it
    //! refused or failed; a connection that is not there is not asked).
    void acquireSource(const Source &source, int channel, QObject *context, std::function<void(bool)> done);
    //! \a done gets false when the server refused or could not be asked.
    void releaseSource(const Source &source, int channel, QObject *context, std::function<void(bool)> done);

    // Capture jobs.
    //! \a done gets the jobs and whether the server answered.
    using JobsAnswer = std::function<void(const JobDescriptionList &, bool answered)>;
    void getCaptureJobs(const QString &user, int channel, JobTypes types, JobStates states, QObject *context,
                        JobsAnswer done);
    //! Reads the job list anew; recordingJobsChanged() brings it.
    void refreshJobs();
    JobDescriptionList jobs() const;
    //! Mode 1: the current user's jobs only; any state.
    void captureJobIds(int mode, JobTypes types, int channel, QObject *context,
                       std::function<void(const QList<QUuid> &, bool answered)> done);
    void getCaptureJob(int channel, QObject *context, std::function<void(const QUuid &, bool answered)> done);
    bool isChannelRecording(int channel) const;
    bool isChannelRecordingByUser(int channel) const;
    bool isSourceRecording(const QUuid &sourceId) const;
    //! Owner filter 0: anyone, 1: the current user, 2: someone else.
    QUuid jobUsingSource(const QUuid &sourceId, JobTypes types, int owner) const;
    QList<QUuid> sourceForJob(const QUuid &jobId) const;

    // Mounts of the current user (names "user@space").
    //! From the mount table; an empty one is asked for, and mediaSpacesChanged()
    //! follows when the answer changes it.
    bool mounted(const QString &mountName);
    QStringList mountNames() const;
    //! Refresh 1 asks anew when the cached figures are more than 10 s old; the
    //! cached figures come back meanwhile and diskInfoChanged() brings the new.
    DiskInfo getMountDiskInfo(const QString &mountName, int refresh);

    //! Whether a recording may start onto the mount: connected, mounted for the
    //! current user, and fresh disk figures (at most 10 s old) showing at least
    //! 1 GiB free and at most 98 percent used. \a why gets the reason of a refusal;
    //! figures not yet fresh are asked for and refused until they are in.
    bool hasRoomToRecord(const QString &mountName, QString *why = nullptr);

    //! Replaces the clock (tests age the disk figures without waiting).
    void setClock(const Clock &clock);

signals:
    void sourcesInUseChanged();
    void sourceChanged(QUuid id);
    void jobCreated(QUuid job_id);
    void jobDestroyed(QUuid job_id);
    void sourceAdded(QUuid id);
    void sourceRemoved(QUuid id);
    void recordingJobsChanged();
    void mediaSpacesChanged();
    void sourcesRead();
    void outputFormatsRead();
    void streamingPortRead(quint16 port);
    void diskInfoChanged(const QString &mountName);

protected:
    void handleConnectionChanged(bool connected) override;

private:
    friend class ServerImpl;
    bool updateMounted(const QStringList &names);

    ServerImpl *d;
};

} // namespace Ingest
