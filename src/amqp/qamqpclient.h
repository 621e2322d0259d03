#pragma once

#include "qamqpglobal.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QSslError>
#include <QString>

class QAmqpAuthenticator;
class QAmqpClientPrivate;
class QAmqpExchange;
class QAmqpQueue;

//! One AMQP 0-9-1 connection to a broker over TCP or TLS: handshake, heartbeats
//! in both directions, frame dispatch to the channel objects it creates, close,
//! and (when asked) reconnection after socket errors, a forced close or a
//! silent broker. Lives on one thread and runs from its event loop.
class QAmqpClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 port READ port WRITE setPort)
    Q_PROPERTY(QString host READ host WRITE setHost)
    Q_PROPERTY(QString virtualHost READ virtualHost WRITE setVirtualHost)
    Q_PROPERTY(QString user READ username WRITE setUsername)
    Q_PROPERTY(QString password READ password WRITE setPassword)
    Q_PROPERTY(bool autoReconnect READ autoReconnect WRITE setAutoReconnect)
    Q_PROPERTY(qint16 channelMax READ channelMax WRITE setChannelMax)
    Q_PROPERTY(qint32 frameMax READ frameMax WRITE setFrameMax)
    Q_PROPERTY(qint16 heartbeatDelay READ heartbeatDelay WRITE setHeartbeatDelay)

public:
    explicit QAmqpClient(QObject *parent = nullptr);
    ~QAmqpClient() override;

    quint32 port() const;
    void setPort(quint32 port);
    QString host() const;
    void setHost(const QString &host);
    QString virtualHost() const;
    void setVirtualHost(const QString &virtualHost);
    //! Login and password of the authenticator; empty when it is not "AMQPLAIN".
    QString username() const;
    void setUsername(const QString &username);
    QString password() const;
    void setPassword(const QString &password);

    void setAuthenticator(const QSharedPointer<QAmqpAuthenticator> &authenticator);
    QSharedPointer<QAmqpAuthenticator> authenticator() const;

    bool autoReconnect() const;
    void setAutoReconnect(bool value);
    //! A timeout of 1 ms or more reconnects at that fixed interval; otherwise the
    //! interval backs off (1 s, 5 s, 25 s, then 125 s).
    void setAutoReconnect(bool value, int timeout);

    //! Our channel maximum; 0 takes the broker's. The smaller of the two wins.
    qint16 channelMax() const;
    void setChannelMax(qint16 channelMax);
    //! The frame maximum: our setting until the broker tuned the connection,
    //! then the smaller of ours and the broker's.
    qint32 frameMax() const;
    void setFrameMax(qint32 frameMax);
    qint16 heartbeatDelay() const;
    void setHeartbeatDelay(qint16 delay);

    bool isConnected() const;
    //! The broker blocks this connection's publishing (connection.blocked, sent
    //! during a resource alarm to clients that announce the capability, as this
    //! one does): what is published meanwhile only waits in the socket.
    bool isBlocked() const;
    QString blockedReason() const;
    //! Bytes written to the connection that have not left the process yet.
    qint64 bytesToWrite() const;
    QAbstractSocket::SocketState socketState() const;
    QAMQP::Error error() const;
    QString errorString() const;
    //! The broker's words (its close's reply text) when it closed the last
    //! connection with an error, as a refused login or a forced close does; empty
    //! once a connection is open again, and when the last one ended otherwise
    //! (the broker cannot be reached, the socket broke).
    QString brokerCloseText() const;

    //! The exchange (queue) object of the name, made on first request on the
    //! channel number given (-1: the next free number of this connection).
    QAmqpExchange *createExchange(const QString &name = QString(), int channelNumber = -1);
    QAmqpExchange *createExchange(int channelNumber);
    QAmqpQueue *createQueue(const QString &name = QString(), int channelNumber = -1);
    QAmqpQueue *createQueue(int channelNumber);

    //! Parses an "amqp" or "amqps" URL when one is given, then connects.
    void connectToHost(const QString &uri = QString());
    //! Closes the connection (connection.close) and stops reconnecting.
    void disconnectFromHost();

signals:
    void connected();
    void disconnected();
    void blocked(const QString &reason);
    void unblocked();
    void error(QAMQP::Error error);
    void socketError(QAbstractSocket::SocketError error);
    void socketStateChanged(QAbstractSocket::SocketState state);
    void sslErrors(const QList<QSslError> &errors);

public slots:
    void ignoreSslErrors(const QList<QSslError> &errors);

private slots:
    void _q_socketConnected();
    void _q_socketDisconnected();
    void _q_readyRead();
    void _q_socketError(QAbstractSocket::SocketError error);
    void _q_heartbeat();
    void _q_connect();
    void _q_disconnect();
    void _q_heartbeatTimeout();
    void _q_reconnectTimeout();

private:
    Q_DISABLE_COPY(QAmqpClient)
    QAmqpClientPrivate *d;
    friend class QAmqpClientPrivate;
    friend class QAmqpChannelPrivate;
};
