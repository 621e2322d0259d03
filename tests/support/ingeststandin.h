#pragma once

#include "support/qrpcstandin.h"

#include "data/acquiredsource.h"
#include "data/ingestsource.h"
#include "data/jobdescription.h"
#include "data/outputformat.h"
#include "util/diskinfo.h"
#include "util/version.h"

#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QUuid>

namespace TestSupport {

//! An ingest server's "IngestServer" object on the QRPC stand-in: versions and id,
//! a login that takes one user and password, scripted sources, source use, capture
//! jobs (filtered as the server filters them), mounts with their disk figures and
//! the streaming port. It can fall silent, and it pushes the server's signals.
class IngestStandIn
{
public:
    enum Signal { MountedChanged = 1, SourcesInUseChanged, SourceChanged, SourceAdded, SourceRemoved, JobCreated,
                  JobDestroyed, RecordingJobsChanged };

    explicit IngestStandIn(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    ~IngestStandIn() { m_rpc.stop(); }
    IngestStandIn(const IngestStandIn &) = delete;
    IngestStandIn &operator=(const IngestStandIn &) = delete;

    QrpcStandIn &rpc() { return m_rpc; }
    quint16 port() const { return m_rpc.port(); }

    void setVersion(const Version &version);
    void setId(const QUuid &id);
    QUuid id() const;
    //! The only login the server takes; any other gets a "LoginException".
    void setAccount(const QString &user, const QString &password);
    //! Another user who may sign in, beside the account's.
    void addAccount(const QString &user, const QString &password);
    //! As a site's server (off by default): an "IngestServer" connection gets
    //! only the versions, ids and login before its own login, and unmounts
    //! only its user's own mounts ("<user>@..."); a "CaptureJob" or
    //! "IngestControl" connection is linked only to a job or source the server
    //! has, while a user is signed in from the same host, and gets nothing but
    //! the link before; a job is started, stopped or chunked only while its own
    //! user is signed in from that host. Refusals are "LoginException"s.
    void setLoginRequired(bool required);
    //! Silent: requests get no answer at all.
    void setSilent(bool silent);
    void setSources(const QList<Ingest::Source> &sources);
    void setSourceUse(const Ingest::AcquiredSourceList &use);
    void setJobs(const Ingest::JobDescriptionList &jobs);
    void setMounted(const QStringList &names);
    void setDiskInfo(const QString &mount, const DiskInfo &info);
    //! Raw disk figures as the server writes them (signed on the wire).
    void setDiskFigures(const QString &mount, qint64 total, qint64 used, qint64 free, qint32 percent);
    void setStreamingPort(qint32 port);
    void setAcquireAnswer(bool answer);
    //! The formats the server offers (none by default).
    void setOutputFormats(const QList<Ingest::OutputFormat> &formats);
    //! The id of the video router in front of the server (null by default).
    void setRouterId(const QUuid &id);
    //! The next calls of \a operation get a "SourceException".
    void setFailing(qint32 operation, bool failing);
    //! Answers to \a operation come \a ms late, as from a slow server.
    void setDelay(qint32 operation, int ms);
    //! Answers on "CaptureJob" connections come \a ms late.
    void setJobDelay(int ms);

    //! Every login seen: user name and password.
    QList<QPair<QString, QString>> logins() const;
    QStringList unmounted() const;
    //! Every output module made: its id and the "connection-id" it was made with.
    QList<QPair<QUuid, QString>> modules() const;
    QList<QUuid> destroyedModules() const;
    //! The operation numbers of the output-module requests (16 make, 17 destroy,
    //! 18 connect an input, 19 disconnect), in the order they came.
    QList<qint32> moduleCalls() const;
    //! Every input connected to an output: input, output.
    QList<QPair<QUuid, QUuid>> links() const;
    //! The operation numbers of the requests on "CaptureJob" connections, in order
    //! (1 link, 4 stop, 5 capture id).
    QList<qint32> jobCalls() const;
    //! The operation numbers of the requests on "IngestControl" connections (the
    //! transport of a source: 1 link, 9 play, 10 stop, 19 step, 20 speed, ...).
    QList<qint32> controlCalls() const;
    //! The speed "IngestControl" reports.
    void setSpeed(double speed);
    //! While held, "IngestControl" requests are recorded as they come and their
    //! answers kept; releasing writes the kept answers in the order asked, as a
    //! server that stood still and goes on.
    void holdControl(bool held);
    //! How many requests of the operation number came in.
    int calls(qint32 operation) const;

    //! Pushes a signal packet with the arguments' stream form.
    void push(Signal signal, const QByteArray &arguments);
    //! The server's keep-alive ping (signal 0) to every signed-in client.
    void ping();
    template<typename T>
    void push(Signal signal, const T &value)
    {
        push(signal, streamed(value));
    }
    template<typename T>
    static QByteArray streamed(const T &value)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return bytes;
    }

private:
    QrpcStandIn::Answer answer(const QrpcStandIn::Request &request);
    //! The refusal of a request for want of a login or a link, or an empty
    //! answer when the request may go on (with the lock held).
    QByteArray refusal(const QrpcStandIn::Request &request, QDataStream &in);
    //! Whether \a user (any user when empty) is signed in on an "IngestServer"
    //! connection from \a peer.
    bool signedInFrom(const QHostAddress &peer, const QString &user) const;

    QrpcStandIn m_rpc;
    mutable QMutex m_mutex;
    Version m_version{3, 3, 3};
    Version m_release{5, 1, 0};
    QUuid m_id;
    QString m_user;
    QString m_password;
    QHash<QString, QString> m_otherAccounts;
    bool m_loginRequired = false;
    struct SignedIn
    {
        QString user;
        QHostAddress peer;
    };
    //! The "IngestServer" connections signed in, by their number.
    QHash<quint64, SignedIn> m_signedIn;
    //! The "CaptureJob" and "IngestControl" connections linked, with the job
    //! or source each is linked to.
    QHash<quint64, QUuid> m_linked;
    bool m_silent = false;
    QList<Ingest::Source> m_sources;
    Ingest::AcquiredSourceList m_use;
    Ingest::JobDescriptionList m_jobs;
    QStringList m_mounted;
    QMap<QString, QByteArray> m_disk;
    qint32 m_streamingPort = 9100;
    bool m_acquire = true;
    QList<Ingest::OutputFormat> m_formats;
    QUuid m_routerId;
    QSet<qint32> m_failing;
    QHash<qint32, int> m_delays;
    QList<QPair<QString, QString>> m_logins;
    QStringList m_unmounted;
    QList<QPair<QUuid, QString>> m_modules;
    QList<QUuid> m_destroyed;
    QList<qint32> m_moduleCalls;
    QList<QPair<QUuid, QUuid>> m_links;
    QMap<qint32, int> m_calls;
    QList<qint32> m_jobCalls;
    qint32 m_captureId = 42;
    int m_jobDelay = 0;
    QList<qint32> m_controlCalls;
    double m_speed = 0.0;
    bool m_controlHeld = false;
    QByteArray m_heldControlAnswers;
};

} // namespace TestSupport
