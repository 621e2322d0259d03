#pragma once

#include "ingest/server.h"

#include "clients/rpc/exception.h"
#include "clients/rpc/ingestserver.h"

#include <QDebug>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace Ingest {

class Server::ServerImpl : public QObject
{
    Q_OBJECT

public:
    struct Mount
    {
        DiskInfo info;
        qint64 readAt = -1; //!< clock ms of the last read; -1: never read
        bool asking = false;
        bool unanswered = false; //!< the last reading got no answer
    };

    ServerImpl(Server *server, const QHostAddress &address, const QUuid &id);

    //! Runs one RPC call; a failure is logged under \a warning and answers false.
    template<typename F>
    bool call(const char *warning, F &&f)
    {
        try {
            f();
            return true;
        } catch (const QRPC::Exception &e) {
            qWarning().noquote() << warning << e.typeName() << e.message();
        }
        return false;
    }

    //! An answer of connection \a round, applied only while that connection is
    //! still the server's: later ones, and those of a gone server, are dropped.
    template<typename F>
    auto whenWanted(int round, F apply)
    {
        return [this, round, apply](const auto &...answer) {
            if (stillWanted(round))
                apply(answer...);
        };
    }

    //! \a apply, run only while \a context (the caller) is still there.
    template<typename F>
    static auto whileThere(QObject *context, F apply)
    {
        const QPointer<QObject> caller(context);
        return [caller, apply](const auto &...answer) {
            if (caller)
                apply(answer...);
        };
    }

    void clearCaches();
    //! The server's sources changed: what it records in may have too.
    void forgetFormats();
    //! A source notice: the next look at the sources asks again.
    void forgetSources();
    void hookSignals(bool on);
    void logSourceUsage() const;
    //! The sources read from the server, marked as this server's.
    void takeSources(QList<Source> fresh, Reading reading);
    //! Whether a look at the sources may ask again after a reading that got no answer.
    bool sourcesAgainDue() const;
    void takeJobs(const JobDescriptionList &read);
    //! Asks for the sources; sourcesRead() follows, then \a then.
    void askSources(std::function<void()> then = nullptr);

    //! A new connection: version, release and build, id, the version check and
    //! the login, then sources, their use and the jobs, each answer taken when it
    //! comes; the connection is announced once they are in.
    void signIn();
    void readServerId(int round);
    void checkAndLogIn(int round);
    void readCaches(int round);
    void readJobs(int round);
    //! Whether the answers of connection \a round are still wanted.
    bool stillWanted(int round) const;
    //! Logs \a warning with the failure; a time-out abandons the connection,
    //! anything else goes on with \a next.
    QRPC::FailureCallback onFailure(int round, const char *warning, std::function<void()> next);
    void abandon(const char *why);
    //! The failure of an operation whose caller waits for its outcome: logged and
    //! handed to \a failed whether or not the connection it was asked on is still
    //! the server's (a time-out on the current one abandons it, as for any call).
    QRPC::FailureCallback heldCallFailed(int round, const char *warning, std::function<void()> failed);

    QHostAddress initialHostAddress;
    iingest::IngestServer client;
    QUuid serverId;
    QMap<QString, Mount> mounts;
    QList<Source> sourceCache;
    Reading sourcesReading = Reading::Unread;
    //! Clock ms of the last reading of the sources that got no answer; -1: none.
    qint64 sourcesFailedAt = -1;
    //! Counts the readings of the sources and of the formats, and the notices
    //! that make a reading under way old: only the answer to the newest counts.
    int sourcesAsked = 0;
    QList<OutputFormat> formats;
    Reading formatsReading = Reading::Unread;
    int formatsAsked = 0;
    Reading portReading = Reading::Unread;
    bool mountsAsking = false;
    AcquiredSourceList sourcesInUse;
    quint16 streamingPort = 0;
    Version interfaceVersion;
    Version releaseVersion;
    JobDescriptionList jobs;
    Server *owner;
    bool monitoring = false;
    QHostAddress trustedAddress;
    //! Counts connections: the answers of an earlier one are dropped.
    int connectRound = 0;
    bool announced = false; //!< connectionChanged(true) went out for this connection
    Clock clock;
    QList<QMetaObject::Connection> connections;

public slots:
    void onServerSourcesInUseChanged(const Ingest::AcquiredSourceList &sourceuse);
    void onServerSourceChanged(const QUuid &id);
    void onSourceAdded(const QUuid &id);
    void onSourceRemoved(const QUuid &id);
    void onJobCreated(const QUuid &id);
    void onJobDestroyed(const QUuid &id);
    void onRecordingJobsChanged(const Ingest::JobDescriptionList &new_jobs);
    void onMountedChanged(const QStringList &mounted);
};

} // namespace Ingest
