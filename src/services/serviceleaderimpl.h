#pragma once

#include "services/serviceleader.h"

#include <QAtomicInt>
#include <QFuture>
#include <QLoggingCategory>
#include <mutex>
#include <QTimer>
#include <QUuid>

namespace Consul {
class JSONClient;
class KeyData;
} // namespace Consul

//! The election itself. A pass reads the leader key and, depending on the state,
//! takes the lock with a new session (following), renews the session (leading) or
//! renews the session an earlier run of the process held (restoring). Passes never
//! overlap; the session that leads is kept in "consul/leader-session" so that a
//! restarted process can take it up again.
class ServiceLeaderImpl : public QObject
{
    Q_OBJECT

public:
    ServiceLeaderImpl(ServiceLeader *owner, const ServiceLeader::Configuration &configuration);
    ~ServiceLeaderImpl() override;

    //! One pass on the calling thread; returns at once while another runs.
    void poll();
    void setSession(const QUuid &session);
    QUuid session() const;
    QUuid restoreSession() const;
    void setEnabled(bool enabled);
    //! max(minimum TTL, min(2 × poll interval, 86400)) seconds.
    int sessionTtl() const;
    //! Stops the timer and waits for a pass that runs.
    void stop();

    static const QLoggingCategory &logCategory();

public slots:
    void onEnabledChanged();
    void onPollTimeout();
    void poll_concurrentHook();

private:
    bool following(Consul::JSONClient &client);
    bool leading(Consul::JSONClient &client);
    bool restoring(Consul::JSONClient &client);
    bool readKey(Consul::JSONClient &client, Consul::KeyData &key);
    void startPass();

    ServiceLeader *m_owner;
    bool m_enabled = false;
    QString m_sessionName;
    QString m_leaderKey;
    QVariant m_leaderValue;
    QHostAddress m_consulAddress;
    qint32 m_consulPort;
    mutable std::mutex m_mutex;
    QUuid m_session;
    QUuid m_restoreSession;
    qint32 m_pollInterval;
    qint32 m_minimumTtl;
    QVariant m_lastLeaderValue;
    QTimer m_timer;
    QAtomicInt m_busy;
    QFuture<void> m_pass;
};
