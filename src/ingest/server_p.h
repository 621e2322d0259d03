#pragma once

#include "ingest/server.h"

#include "clients/rpc/exception.h"
#include "clients/rpc/ingestserver.h"

#include <QDebug>
#include <QMap>
#include <QMetaObject>
#include <QObject>

namespace Ingest {

class Server::ServerImpl : public QObject
{
    Q_OBJECT

public:
    struct Mount
    {
        DiskInfo info;
        qint64 readAt = -1; //!< clock ms of the last read; -1: never read
    };

    ServerImpl(Server *server, const QHostAddress &address, const QUuid &id);

    //! Runs one RPC call; a failure is logged under \a warning and answers false.
    //! A time-out marks the server silent, so that a connection sequence stops at
    //! the first call that got no answer instead of waiting once per call.
    template<typename F>
    bool call(const char *warning, F &&f)
    {
        try {
            f();
            return true;
        } catch (const QRPC::TimeoutException &e) {
            silent = true;
            qWarning().noquote() << warning << e.typeName() << e.message();
        } catch (const QRPC::Exception &e) {
            qWarning().noquote() << warning << e.typeName() << e.message();
        }
        return false;
    }

    void clearCaches();
    //! The server's sources changed: what it records in may have too.
    void forgetFormats();
    void hookSignals(bool on);
    void logSourceUsage() const;

    QHostAddress initialHostAddress;
    iingest::IngestServer client;
    QUuid serverId;
    QMap<QString, Mount> mounts;
    QList<Source> sourceCache;
    QList<OutputFormat> formats;
    bool formatsRead = false;
    AcquiredSourceList sourcesInUse;
    quint16 streamingPort = 0;
    Version interfaceVersion;
    Version releaseVersion;
    JobDescriptionList jobs;
    Server *owner;
    bool monitoring = false;
    QHostAddress trustedAddress;
    bool silent = false;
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
