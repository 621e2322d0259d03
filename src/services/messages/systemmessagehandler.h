#pragma once

#include "systemmessage.h"
#include "util/credentials.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QThread;
class SystemMessageHandlerInterface;

namespace Kelm::AMQP {
class Publish;
class Subscribe;
} // namespace Kelm::AMQP

//! The client's end of the system-message exchange. It subscribes at the first
//! broker host, publishes to every broker host, drains a send queue every
//! 200 ms, checks its subscription every 5000 ms and hands every received
//! message, less its own echo, to the registered receivers in order.
//!
//! Every broker gets every message once: a message waits per broker until that
//! broker's exchange is open and takes messages (at most the newest 100 each),
//! so one closed or blocking broker does not hold up the others, and messages
//! posted while no broker is known wait (at most the newest 100) until one is.
//! A broker that blocks publishing (a resource alarm) keeps its connection.
class SystemMessageHandler : public QObject
{
    Q_OBJECT

public:
    //! The handler's intervals; tests shorten them.
    struct Timing
    {
        int sendInterval = 200;
        int checkInterval = 5000;
        //! Passed to the connections: 0 backs off, otherwise a fixed interval in ms.
        int reconnectInterval = 0;
    };

    //! At most this many messages wait for a broker.
    static constexpr int maxQueued = 100;
    //! A received message larger than this is dropped with a warning: read, it
    //! would take some ten times its size.
    static constexpr int maxReceivedBytes = 16 * 1024 * 1024;
    //! A received message up to this size is read on the handler's thread when
    //! none is being read elsewhere; a larger one (reading 8 MB takes a third of
    //! a second) is read, and freed after its receivers had it, on a thread of
    //! the handler's own. Either way the receivers get the messages in the
    //! order they came.
    static constexpr int inlineReadBytes = 64 * 1024;
    //! Consecutive failed publishing attempts after which the publishing
    //! connections are made anew.
    static constexpr int maxFailedAttempts = 20;

    //! The handler of the exchange, made on first request and kept for the run.
    static SystemMessageHandler *instance(const QString &exchange);
    //! The handler of "kelm_system_messages".
    static SystemMessageHandler *systemMessages();

    explicit SystemMessageHandler(const QString &exchange, QObject *parent = nullptr);
    ~SystemMessageHandler() override;

    //! Any thread.
    void registerHandler(SystemMessageHandlerInterface *receiver);
    void unregisterHandler(SystemMessageHandlerInterface *receiver);
    //! Queues a valid message for the send timer; any thread.
    void post(const SystemMessage &msg);
    //! Publishes a valid message at once; on the handler's thread.
    void sendMessage(const SystemMessage &msg);

    //! The brokers, first the one to subscribe at, on \a port (0: the site's
    //! broker port, "service-ports/amqp", else 5672).
    void setProviders(const QStringList &hosts, quint16 port);
    void setProviders(const QStringList &hosts);
    void setProvider(const QString &host);
    void setCredentials(const Util::Credentials &credentials);
    QString origin() const;
    //! The broker hosts as last given, and their port.
    QStringList providers() const { return m_publishHosts; }
    quint16 port() const { return m_port; }
    //! Time-to-live of the messages and of the subscriber's queue in ms; 0 for none.
    int timeToLive() const { return m_ttl; }
    static constexpr int defaultTtl = 60000;

    void setTiming(const Timing &timing);
    //! Messages waiting: in the send queue, and per broker host.
    int queuedCount() const;
    int pendingCount(const QString &host) const;
    bool isSubscribed() const;
    //! While not subscribed: the broker's words (secrets masked) when it closed
    //! the subscription's connection or channel, as for a refused login; empty
    //! when the broker could not be reached at all.
    QString brokerCloseText() const;
    //! While not subscribed: the broker took the login and refused what the
    //! subscription declares (brokerCloseText() has its words).
    bool brokerRefuses() const;

signals:
    void providerChanged();

public slots:
    void postMessage(const QString &key, const QString &msg);
    void handleMessage(const SystemMessage &msg);
    void handleMessage(const QByteArray &msg);

private slots:
    void onTimeout();
    void onConnectionCheckTimeout();
    //! A message the subscription received without a user-id.
    void onNewAMQPMessage(const QByteArray &data);
    //! A message the subscription received, published by the broker account \a sender.
    void onNewAMQPMessage(const QByteArray &data, const QString &sender);

private:
    //! A message read from the broker: hands it to the receivers unless it is our own echo.
    void takeReceived(const SystemMessage &msg);
    //! A message only services send, from another account, is dropped with a warning.
    bool fromAllowedSender(const SystemMessage &msg);
    QObject *reader();

    struct Pending
    {
        quint64 sequence;
        SystemMessage message;
    };

    void publishQueued(const QList<SystemMessage> &messages);
    //! Puts messages back in front of the send queue, keeping the newest.
    void requeue(const QList<SystemMessage> &messages);
    void buildPublishers();
    void deleteConnections();
    void dropSubscriber();
    void makeNewConnections();
    //! Publish hosts that get a connection (the non-empty ones, each once).
    QStringList publishTargets() const;
    //! Moves the waiting messages of hosts no longer known to the new hosts.
    void handOverBacklogs(const QStringList &oldTargets);
    static void trim(QList<Pending> &backlog, const QString &host);
    //! Reports a broker that starts or stops blocking publishing, once each time.
    void noteBlocked(const QString &host, const QString &reason);

    QList<SystemMessageHandlerInterface *> m_receivers;
    mutable QMutex m_receiversLock;
    mutable QMutex m_queueLock;
    QList<SystemMessage> m_queue;

    bool m_lastAttemptQueued = false;
    bool m_lastAttemptAllOpen = false;
    int m_failedAttempts = 0;
    QTimer m_sendTimer;
    QTimer m_checkTimer;
    Timing m_timing;

    QHash<QString, Kelm::AMQP::Publish *> m_publishers;
    QHash<QString, QList<Pending>> m_backlogs;
    //! Broker hosts that block publishing, as last reported.
    QSet<QString> m_blockedHosts;
    quint64 m_nextSequence = 1;
    Kelm::AMQP::Subscribe *m_subscriber = nullptr;
    QElapsedTimer m_subscriberAge;
    //! What the broker said when it closed the last subscription dropped.
    QString m_droppedCloseText;
    //! Told once: this client's own login is a service account.
    bool m_sharedAccountTold = false;
    bool m_droppedRefused = false;

    QString m_origin;
    QString m_subscribeHost;
    QStringList m_publishHosts;
    quint16 m_port = 0;
    int m_ttl = 60000;
    int m_debugLevel = 0;
    Util::Credentials m_credentials;
    QString m_exchange;
    QDateTime m_lastReceived;
    //! The thread that reads large received messages, made for the first one.
    QThread *m_readThread = nullptr;
    QObject *m_reader = nullptr;
    //! Received messages given to that thread and not handed on yet.
    int m_reading = 0;
};
