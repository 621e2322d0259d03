#pragma once

#include "services/servicedetails.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QUuid>

#include <functional>

class ServiceMonitor;
class SystemMessageHandlerInterface;

namespace Ingest {

class JSONClient;
class Server;

//! The process-wide list of the ingest servers this client talks to: one Server
//! per host that service discovery or the admin service reports, monitoring of
//! them all switched on and off together, one REST client per ingest host, and
//! the system messages about captures.
class Servers : public QObject
{
    Q_OBJECT

public:
    class ServersImpl;

    //! Where the list learns of hosts and hands on the clips being captured. The
    //! defaults are the process-wide admin connection, service monitor and asset
    //! register; tests put stand-ins in their place.
    struct Sources
    {
        std::function<QList<ServiceDetails>()> ingestServers;
        std::function<QList<ServiceDetails>()> tulvoServers;
        std::function<ServiceMonitor *()> monitor;
        std::function<int()> networkMode;
        std::function<void(const QList<int> &)> setCapturingFiles;
        //! A monotonic clock in milliseconds; capture-clip entries age by it.
        std::function<qint64()> clock;
    };

    static Servers *instance();

    //! A list of its own (the process uses instance()); empty members of
    //! \a sources take the defaults.
    explicit Servers(const Sources &sources = Sources());
    ~Servers() override;

    QList<Server *> servers() const;
    void setMonitoringEnabled(bool enabled);
    //! Logs out of and unmounts every server, then deletes them.
    void stopMonitoring();
    //! New clients on every call: the family's own ingest hosts, then Tulvo's.
    QList<QSharedPointer<JSONClient>> jsonClients() const;
    Server *serverForSource(const QUuid &serverId) const;
    //! The name the main window's panels use for serverForSource.
    Server *serverForId(const QUuid &serverId) const { return serverForSource(serverId); }

    //! The receiver registered with the system-message handler.
    SystemMessageHandlerInterface *messageReceiver() const;
    //! The clip ids last handed on as being captured.
    QList<int> capturingClipIds() const;
    //! Milliseconds until the next capture-clip entry ages out; -1 when none will.
    int nextCaptureExpiry() const;

public slots:
    void refresh();

signals:
    void serversChanged();
    void recordingJobsChanged();

private:
    Server *serverForAddress(const QHostAddress &address) const;
    void addServer(const QHostAddress &address, const QUuid &id);
    void setCaptureClips(const QUuid &serverId, bool transcode, const QList<int> &clipIds);

    ServersImpl *d;
};

} // namespace Ingest
