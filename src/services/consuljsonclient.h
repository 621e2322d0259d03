#pragma once

#include "services/consulkeydata.h"
#include "services/consulservicehealthdata.h"
#include "util/jsonclient.h"

#include <QStringList>

namespace Consul {

enum ConsistencyMode { Default = 0, Consistent = 1, Stale = 2 };

//! The client of a Consul agent's HTTP interface (version 1): the catalogue, the
//! health of a service's instances, the key-value store and sessions. Plain HTTP to
//! the agent; the access token of "CONSUL_HTTP_TOKEN" goes in "X-Consul-Token". Each
//! operation leaves its outcome in the calling thread's last error of the base.
class JSONClient : public Util::JSONClient
{
public:
    JSONClient(const QHostAddress &address, int port);
    ~JSONClient() override;

    void headers(SyncHttp *connection) const override;
    //! HTTPS (with the certificate checked) for an agent given as "https://...".
    void setHttps(bool on) { setScheme(on ? 1 : 0); }

    //! The catalogue's service names, in ascending order; empty on failure.
    QStringList catalogServices();
    QList<ServiceHealthData> healthService(const QString &serviceName);
    //! A cleared record on failure or for a missing key (status 404 in the record).
    KeyData getKey(const QString &key);
    //! True when the agent gave the session the key's lock.
    bool acquireKey(const QUuid &session, const QString &key, const QVariant &value);
    //! A null uuid on failure, and without a request for an empty name or a TTL below 1.
    QUuid createSession(const QString &name, int ttlSeconds, int lockDelaySeconds);
    bool destroySession(const QUuid &session);
    bool renewSession(const QUuid &session);

    //! The mode of the reads, unless the setting "consul/consistency-mode" names one.
    void setConsistencyMode(ConsistencyMode mode) { m_defaultMode = mode; }
    ConsistencyMode consistencyMode() const;

    //! The access token: read from the environment until it is found, then kept.
    static QString token();

private:
    QString withConsistency(const QString &path) const;
    void loadConsistencyMode();

    ConsistencyMode m_defaultMode = Default;
    bool m_modeOverridden = false;
    ConsistencyMode m_overrideMode = Default;
};

} // namespace Consul
