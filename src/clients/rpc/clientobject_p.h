#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/packetreader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

namespace QRPC {

class ClientObject;

//! The state of one client object; tests reach its timers through get().
class ClientObjectPrivate
{
public:
    explicit ClientObjectPrivate(ClientObject *q);

    static ClientObjectPrivate *get(ClientObject *client) { return client->d; }

    void createSocket();
    void deleteSocket();
    void stopTimers();
    //! The start of every connect: a socket of its own, connecting; returns how
    //! long each step may take.
    int beginConnect(const QString &host, quint16 port);
    //! The handshake packet (the server object's name).
    QByteArray handshake();
    //! Empty when the server took the handshake, else why not.
    QString readHandshakeAnswer();
    //! A connection whose handshake was taken starts its reads and watches.
    void finishConnect();
    //! Ends a connectLater: connected when \a failureType is empty.
    void endConnectLater(const QString &failureType, const QString &message);
    //! Reads what the socket holds, in bounded chunks, and files each packet.
    void receive();
    //! Files every whole packet of the buffer; false when the server was cut off.
    bool fileBufferedPackets();
    //! Hands a callLater's answer to its caller from the event loop.
    void answerLater(qint32 id, const QByteArray *reply, const CallFailure *failure);
    //! Every callLater still waiting gets \a failure (the connection went).
    void failLaterCalls(const CallFailure &failure);
    static CallFailure lostConnection();

    struct LaterCall
    {
        QPointer<QObject> context;
        ReplyHandler handler;
    };

    ClientObject *q;
    QTcpSocket *socket = nullptr;
    PacketReader reader;
    QHash<qint32, QByteArray> replies;
    QMutex mutex; //!< guards signalQueue only
    QList<QByteArray> signalQueue;
    QSet<qint32> abandoned;
    QSet<qint32> pending; //!< sent, neither answered nor abandoned
    QHash<qint32, LaterCall> laterCalls; //!< sent by callLater, not answered yet
    qint32 pingId = 0;    //!< the ping of the server that waits for its answer
    qint32 latePingId = 0; //!< the last ping given up on; its answer still tells the server is there
    QTimer pingWatch;     //!< the ping's time-out
    int timeout = 0;
    bool maxPayloadFixed = false;
    QTimer pingTimer;
    QTimer keepAliveTimer;
    //! A connectLater under way: its step's time-out and whom it tells.
    bool connecting = false;
    QTimer connectWatch;
    QPointer<QObject> connectContext;
    //! Holds the attempt's socket handlers; goes with the attempt.
    QObject *connectAttempt = nullptr;
    std::function<void(const CallFailure *failure)> connectDone;
};

} // namespace QRPC
