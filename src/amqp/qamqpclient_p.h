#pragma once

#include "qamqpclient.h"
#include "qamqpframehandlers.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QSslSocket>
#include <QTimer>

class QAmqpChannelHash;
class QAmqpFrame;
class QAmqpMethodFrame;

class QAmqpClientPrivate : public QAmqpMethodFrameHandler
{
public:
    enum ConnectionMethod { miStart = 10, miStartOk = 11, miSecure = 20, miSecureOk = 21, miTune = 30,
                            miTuneOk = 31, miOpen = 40, miOpenOk = 41, miClose = 50, miCloseOk = 51,
                            miBlocked = 60, miUnblocked = 61 };

    static constexpr quint16 defaultPort = 5672;
    static constexpr quint16 defaultTlsPort = 5671;
    static constexpr qint32 defaultFrameMax = 131072;
    static constexpr qint32 minFrameMax = 4096;

    explicit QAmqpClientPrivate(QAmqpClient *q);
    static QAmqpClientPrivate *get(QAmqpClient *client) { return client->d; }
    bool _q_method(const QAmqpMethodFrame &frame) override;
    virtual ~QAmqpClientPrivate();
    virtual void init();
    virtual void initSocket();
    virtual void _q_connect();

    void _q_disconnect();
    void parseConnectionString(const QString &uri);
    //! Writes the frame when the socket is connected; otherwise drops it.
    void sendFrame(const QAmqpFrame &frame);
    void close(int code, const QString &text, int classId = 0, int methodId = 0);

    // connection class
    void start(const QAmqpMethodFrame &frame);
    void secure(const QAmqpMethodFrame &frame);
    void tune(const QAmqpMethodFrame &frame);
    void openOk(const QAmqpMethodFrame &frame);
    void closeReceived(const QAmqpMethodFrame &frame);
    void closeOk(const QAmqpMethodFrame &frame);
    void blockedReceived(const QAmqpMethodFrame &frame);
    void unblockedReceived();
    void startOk();
    void tuneOk();
    void open();
    void sendCloseOk();

    //! A framing error: connection.close with the code, then the socket ends,
    //! since nothing after a broken frame can be read.
    void framingError(int code, const QString &text);
    //! Reconnects after the current interval once the socket is down.
    void requestReconnect();
    //! The next back-off interval after a failure.
    void stepBackOff();
    //! Largest payload accepted from the broker.
    quint32 inboundFrameLimit() const;
    //! False (with a trace line) while connected: the limits are fixed then.
    bool canModify(const char *setter) const;

    //! A channel number for a new channel object (-1: the next free one) and
    //! whether the object has to open the channel itself; 0 when none is free.
    quint16 reserveChannel(int requested, bool *needOpen);
    void releaseChannel(quint16 channel);
    //! The highest channel number this connection may use.
    quint16 channelLimit() const;

    QAmqpClient *q;

    quint16 port = defaultPort;
    QString host = QStringLiteral("localhost");
    QString virtualHost = QStringLiteral("/");
    bool useSsl = false;

    QSslSocket *socket = nullptr;
    QByteArray buffer;

    bool autoReconnect = false;
    bool reconnectFixedTimeout = false;
    int timeout = 0; // reconnect interval in ms
    bool reconnectPending = false;
    QTimer *reconnectTimer = nullptr;

    bool connected = false;
    //! The broker stopped reading what this connection publishes (a resource
    //! alarm), until it says otherwise or the connection ends.
    bool blocked = false;
    QString blockedReason;
    //! A close handshake is under way or done: the socket's end is expected.
    bool closing = false;
    QPointer<QTimer> heartbeatTimer;
    //! Fires when the broker has been silent for two heartbeat intervals.
    QTimer *heartbeatWatch = nullptr;

    qint16 channelMax = 0;
    qint32 frameMax = defaultFrameMax;
    qint16 heartbeatDelay = 0;
    bool tuned = false;
    quint16 negotiatedChannelMax = 0;
    qint32 negotiatedFrameMax = defaultFrameMax;

    QSharedPointer<QAmqpAuthenticator> authenticator;
    QAMQP::Error error = QAMQP::NoError;
    QString errorString;
    QString brokerCloseText;

    QHash<quint16, QList<QAmqpMethodFrameHandler *>> methodHandlersByChannel;
    QHash<quint16, QList<QAmqpContentFrameHandler *>> contentHandlerByChannel;
    QHash<quint16, QList<QAmqpContentBodyFrameHandler *>> bodyHandlersByChannel;

    QAmqpChannelHash *exchanges = nullptr;
    QAmqpChannelHash *queues = nullptr;

    quint16 lastChannel = 0;
    QHash<quint16, int> channelUsers; // live channel objects per number
    bool destroying = false;
};
