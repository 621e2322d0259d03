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
    QTimer pingWatch;     //!< the ping's time-out
    int timeout = 0;
    bool maxPayloadFixed = false;
    QTimer pingTimer;
    QTimer keepAliveTimer;
};

} // namespace QRPC
