#pragma once

#include "support/httpstandin.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>

namespace TestSupport {

//! A Consul agent's HTTP interface as the client uses it, on 127.0.0.1: the service
//! catalogue, the health of each service's instances, the key-value store with
//! locks, sessions (create, renew, destroy) and the access token "X-Consul-Token".
//! Scripted by the test; every request is kept.
class ConsulStandIn
{
public:
    struct Check
    {
        QString serviceId; // empty: a check of the whole node
        QString status;    // "passing", "warning", "critical"
        QString checkId = QStringLiteral("check");
    };

    struct Instance
    {
        QString node;
        QString nodeAddress;
        QString id;
        QString service;
        QString address; // empty: the node's address
        int port = -1;   // below 0: no "Port" member
        QVariantMap meta;
        QList<Check> checks;
    };

    ConsulStandIn();
    ~ConsulStandIn();
    ConsulStandIn(const ConsulStandIn &) = delete;
    ConsulStandIn &operator=(const ConsulStandIn &) = delete;

    bool start();
    quint16 port() const;

    //! Lists a catalogue name; its instances are those added for it.
    void addInstance(const QString &catalogueName, const Instance &instance);
    //! A catalogue name without instances.
    void addName(const QString &catalogueName);
    void clearCatalogue();

    //! Stores a value (kept as its JSON text) at a key, held by \a session when not null.
    void setKey(const QString &key, const QVariant &value, const QUuid &session = QUuid());
    void removeKey(const QString &key);
    //! The session that holds the key's lock (null when none) and its value.
    QPair<QUuid, QVariant> key(const QString &key) const;

    //! A session made as another process would make it.
    QUuid createSession(const QString &name);
    //! The agent drops the session as when its TTL ran out: its locks are released.
    void expireSession(const QUuid &session);
    int sessionCount() const;
    //! The "Name", "TTL" and "LockDelay" members of the last session created.
    QVariantMap lastSessionRequest() const;

    //! Requests whose token differs are answered 403.
    void setRequiredToken(const QByteArray &token);
    //! Requests whose path begins with \a prefix are answered with \a status.
    void failPath(const QByteArray &prefix, int status);
    void clearFailures();

    QList<HttpStandInRequest> requests() const;
    void clearRequests();

    struct State;

private:
    HttpStandInReply handle(const HttpStandInRequest &request);

    // The state outlives the server, whose thread calls handle() until it stops.
    std::shared_ptr<State> m_state;
    HttpStandIn m_http;
};

} // namespace TestSupport
