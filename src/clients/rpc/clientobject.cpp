/*
 * Runs one TCP connection to a named server object: connect, handshake, then numbered packets in
 * both directions. Received bytes take one path: receive feeds the packet reader, and
 * fileBufferedPackets sorts the packets by id into server signals, ping answers, answers for
 * callbacks, late replies and replies a caller waits for. sendPacket registers an id in pending,
 * and from there it is answered, handed to a callback or moved to abandoned. Blocking calls loop
 * in waitForResponse, while callbacks are queued to the event loop. finishConnect must follow the
 * handshake, since it attaches the read handler and the timers.
 */
#include "clients/rpc/clientobject.h"

#include "clients/rpc/clientobject_p.h"
#include "clients/rpc/rpcsettings.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QtEndian>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcQrpc, "qrpc", QtWarningMsg)

namespace QRPC {

namespace {

// Milliseconds. With a time-out of 0, a connect step still gives up after this long, while
// waitForResponse only wakes this often to look again.
constexpr int kNoTimeoutWait = 30000;
constexpr int kWriteWait = 200;
constexpr int kWaitForWrittenBelow = 1480;
constexpr qint64 kReadChunk = 1 << 20;

// Shared by every client in the process, so one client's ids may have gaps, and ids go on counting
// over a reconnect.
QAtomicInteger<quint32> requestCounter;

//! 1, 2, ... up to INT_MAX and round again: never 0, which marks a server signal.
qint32 nextRequestId()
{
    // Worked through: n = 0 gives 1, n = 2147483646 gives 2147483647, and n = 2147483647 gives 1
    // again.
    const quint32 n = requestCounter.fetchAndAddRelaxed(1u);
    return qint32(n % quint32(std::numeric_limits<qint32>::max())) + 1;
}

} // namespace

ClientObjectPrivate::ClientObjectPrivate(ClientObject *client) : q(client), reader(maxPayload())
{
    // Coarse timers may fire 5 % early or late: a minute's watch would slip by seconds.
    pingTimer.setTimerType(Qt::PreciseTimer);
    keepAliveTimer.setTimerType(Qt::PreciseTimer);
    pingWatch.setSingleShot(true);
}

void ClientObjectPrivate::createSocket()
{
    socket = new QTcpSocket(q);
    QObject::connect(socket, &QAbstractSocket::stateChanged, q, &ClientObject::stateChanged);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, q, &ClientObject::error);
    // Callers that wait in waitForResponse notice the loss themselves; callbacks have to be told
    // from here.
    QObject::connect(socket, &QAbstractSocket::disconnected, q, [this] { failLaterCalls(lostConnection()); });
}

CallFailure ClientObjectPrivate::lostConnection()
{
    return CallFailure{ QStringLiteral("QRPC::LostConnectionException"),
                        QStringLiteral("lost connection to the server") };
}

void ClientObjectPrivate::answerLater(qint32 id, const QByteArray *reply, const CallFailure *failure)
{
    // Taken out first, so a call is answered once even if a reply and a failure both arrive.
    const LaterCall call = laterCalls.take(id);
    pending.remove(id);
    if (!call.context || !call.handler)
        return;
    // Queued on the caller's object: never from inside a read or a call of this
    // client, and dropped with the caller.
    const ReplyHandler handler = call.handler;
    // Reply and failure are captured by value: the pointers refer to the caller's variables, which
    // may be gone when the queued handler runs.
    if (failure) {
        QMetaObject::invokeMethod(call.context.data(), [handler, f = *failure] { handler(nullptr, &f); },
                                  Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(call.context.data(), [handler, r = *reply] { handler(&r, nullptr); },
                                  Qt::QueuedConnection);
    }
}

void ClientObjectPrivate::failLaterCalls(const CallFailure &failure)
{
    // In the order they were sent, as their answers would have come.
    QList<qint32> ids = laterCalls.keys();
    std::sort(ids.begin(), ids.end());
    for (qint32 id : ids)
        answerLater(id, nullptr, &failure);
}

void ClientObjectPrivate::deleteSocket()
{
    if (connecting) {
        // Ends the attempt, which comes back here with it over.
        endConnectLater(QStringLiteral("QRPC::LostConnectionException"),
                        QStringLiteral("the connection was closed while it was made"));
        return;
    }
    if (!socket)
        return;
    // Later, not now: this may run from a slot the socket itself is emitting,
    // or while a call waits inside the socket.
    QTcpSocket *old = socket;
    socket = nullptr;
    // Cut before the abort, so that it sends no disconnected or stateChanged through this client;
    // the waiting callbacks are failed explicitly below.
    old->disconnect(q);
    old->abort();
    old->deleteLater();
    failLaterCalls(lostConnection());
}

int ClientObjectPrivate::beginConnect(const QString &host, quint16 port)
{
    if (connecting || (socket && socket->state() == QAbstractSocket::ConnectedState))
        throw AlreadyConnectedException(QStringLiteral("Already connected to the server"));
    // A socket left from a dropped connection is used again. Its readyRead handler has to go, or
    // dataReady would take the handshake's answer byte for packet data.
    if (!socket)
        createSocket();
    else
        QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    // What the last connection left half-read is no start of this one's data.
    reader.clear();
    // No answer to a ping of the last connection can come any more; a leftover pingId would keep
    // onPingServer from sending.
    pingId = 0;
    latePingId = 0;
    pingWatch.stop();
    if (!maxPayloadFixed)
        reader.setMaxPayload(maxPayload());
    qCDebug(lcQrpc) << "connecting" << q->interfaceName() << "to" << host << port;
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return timeout != 0 ? timeout : kNoTimeoutWait;
}

QByteArray ClientObjectPrivate::handshake()
{
    // Requests and replies are small exchanges that wait for each other: without
    // this, the tail of a large request waits for the peer's delayed ACK.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The length counts UTF-8 bytes, not characters, and is big-endian: "CaptureJob" goes out as
    // 00 00 00 0A and 10 bytes of text, 14 in all.
    const QByteArray name = q->interfaceName().toUtf8();
    QByteArray packet;
    {
        QDataStream out(&packet, QIODevice::WriteOnly);
        out << qint32(name.size());
    }
    packet.append(name);
    return packet;
}

// Returns an empty string when the server accepts, otherwise the reason. Takes at most one byte,
// so packets that arrived right behind it stay in the socket for finishConnect.
QString ClientObjectPrivate::readHandshakeAnswer()
{
    if (socket->bytesAvailable() < 1)
        return QStringLiteral("Handshake failed");
    char answer = 0;
    if (socket->read(&answer, 1) != 1)
        return QStringLiteral("Unknown handshake error");
    switch (answer) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("Failed to instantiate server object");
    case 2:
        return QStringLiteral("Failed to get server object name");
    default:
        return QStringLiteral("Unknown handshake error");
    }
}

void ClientObjectPrivate::finishConnect()
{
    QObject::connect(socket, &QIODevice::readyRead, q, &ClientObject::dataReady);
    // Drops connections from an earlier session; otherwise a reconnect would make each timeout run
    // its slot twice.
    stopTimers();
    if (pingTimer.interval() > 0)
        pingTimer.start();
    if (keepAliveTimer.interval() > 0)
        keepAliveTimer.start();
    QObject::connect(&pingTimer, &QTimer::timeout, q, &ClientObject::onPingServer);
    QObject::connect(&keepAliveTimer, &QTimer::timeout, q, &ClientObject::keepAliveTimedOut);
    // Every interface declares the server's ping as its signal 0.
    if (q->metaObject()->indexOfSignal("pingClient()") >= 0)
        QObject::connect(q, SIGNAL(pingClient()), q, SLOT(onPingClient()));
    // Packets that came with the answer raise no further readyRead.
    receive();
}

void ClientObjectPrivate::endConnectLater(const QString &failureType, const QString &message)
{
    // The watch, an error and the answer can each end an attempt; the first one wins and later
    // ones stop here.
    if (!connecting)
        return;
    // Cleared before anything else, or deleteSocket below would come straight back here.
    connecting = false;
    connectWatch.stop();
    const auto done = std::move(connectDone);
    connectDone = nullptr;
    const QPointer<QObject> context = connectContext;
    connectContext.clear();
    if (connectAttempt) {
        // Later: this may run from one of the attempt's own handlers.
        if (socket)
            QObject::disconnect(socket, nullptr, connectAttempt, nullptr);
        connectAttempt->deleteLater();
        connectAttempt = nullptr;
    }
    CallFailure failure{ failureType, message };
    if (failureType.isEmpty()) {
        finishConnect();
    } else {
        // Told as a disconnect, as a connect that failed while waiting is.
        if (socket)
            socket->disconnectFromHost();
        deleteSocket();
    }
    if (!context || !done)
        return;
    // Queued: the caller hears of the end from its own event loop, never from
    // inside a socket's signal.
    if (failureType.isEmpty())
        QMetaObject::invokeMethod(context.data(), [done] { done(nullptr); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(context.data(), [done, failure] { done(&failure); }, Qt::QueuedConnection);
}

void ClientObjectPrivate::stopTimers()
{
    pingTimer.stop();
    keepAliveTimer.stop();
    QObject::disconnect(&pingTimer, &QTimer::timeout, q, nullptr);
    QObject::disconnect(&keepAliveTimer, &QTimer::timeout, q, nullptr);
    if (q->metaObject()->indexOfSignal("pingClient()") >= 0)
        QObject::disconnect(q, SIGNAL(pingClient()), q, SLOT(onPingClient()));
}

void ClientObjectPrivate::receive()
{
    while (socket && socket->bytesAvailable() > 0) {
        if (reader.readFrom(socket, qMin(kReadChunk, socket->bytesAvailable())) <= 0)
            return;
        if (!fileBufferedPackets())
            return;
    }
}

// Files every whole packet in the reader by id; false means the connection was cut. The order of
// the tests matters: a callLater id is in both laterCalls and pending, so laterCalls is asked
// first, or its answer would land in replies with nobody to fetch it.
bool ClientObjectPrivate::fileBufferedPackets()
{
    qint32 id = 0;
    qint32 announced = 0;
    QByteArray payload;
    forever {
        switch (reader.next(&id, &payload, &announced)) {
        case PacketReader::NeedMore:
            return true;
        case PacketReader::Oversized:
            qWarning() << "QRPC::ClientObject::dataReady - the server of" << q->interfaceName()
                       << "announced a packet of" << announced << "bytes, more than the" << reader.maxPayload()
                       << "allowed; disconnecting";
            reader.clear();
            socket->abort();
            return false;
        case PacketReader::Packet:
            break;
        }
        if (id == 0) {
            {
                QMutexLocker lock(&mutex);
                signalQueue.append(payload);
            }
            // One slot run is queued per signal, but the first run empties the whole queue: of
            // three signals filed together, the second and third runs find nothing.
            QMetaObject::invokeMethod(q, "slotHandleSignalPacket", Qt::QueuedConnection);
        } else if (id == pingId || (id == latePingId && abandoned.remove(id))) {
            // A late answer still counts as a sign of life. Ping 5 times out, ping 9 goes out,
            // then the answer to 5 arrives: pingAnswered is emitted, and ping 9 with its watch
            // stays open.
            if (id == pingId) {
                pingId = 0;
                pingWatch.stop();
            }
            latePingId = 0;
            QMetaObject::invokeMethod(q, "pingAnswered", Qt::QueuedConnection);
        } else if (laterCalls.contains(id)) {
            answerLater(id, &payload, nullptr);
        } else if (abandoned.remove(id)) {
            qCDebug(lcQrpc) << "dropped the late reply to packet" << id;
        } else if (pending.remove(id)) {
            // Kept until waitForResponse asks for this id, so replies may arrive in a different
            // order than they are awaited.
            replies.insert(id, payload);
        } else {
            qWarning() << "QRPC::ClientObject::dataReady - dropped a reply to packet" << id
                       << "that was never asked for";
        }
    }
}

ClientObject::ClientObject(QObject *parent) : QObject(parent), d(new ClientObjectPrivate(this))
{
    connect(&d->pingWatch, &QTimer::timeout, this, &ClientObject::onPingUnanswered);
    d->connectWatch.setSingleShot(true);
    connect(&d->connectWatch, &QTimer::timeout, this, [this] {
        d->endConnectLater(QStringLiteral("QRPC::ConnectFailedException"),
                           d->socket && d->socket->state() == QAbstractSocket::ConnectedState
                               ? QStringLiteral("Handshake timed out")
                               : QStringLiteral("Connection timed out"));
    });
}

ClientObject::~ClientObject()
{
    d->pingTimer.stop();
    d->keepAliveTimer.stop();
    d->pingWatch.stop();
    delete d;
}

// May be called before the first connect: the timers tick without effect until finishConnect
// attaches their slots and starts them again.
void ClientObject::startKeepAlive(int pingInterval, int keepAliveTimeout)
{
    // A zero interval would fire on every turn of the event loop.
    d->pingTimer.setInterval(pingInterval);
    d->keepAliveTimer.setInterval(keepAliveTimeout);
    if (pingInterval > 0)
        d->pingTimer.start();
    if (keepAliveTimeout > 0)
        d->keepAliveTimer.start();
}

void ClientObject::connectToServer(const QString &host, quint16 port)
{
    const int wait = d->beginConnect(host, port);
    if (!d->socket->waitForConnected(wait)) {
        const QString message = d->socket->errorString();
        d->deleteSocket();
        throw ConnectFailedException(message);
    }
    const QByteArray handshake = d->handshake();
    if (d->socket->write(handshake) != handshake.size() || !d->socket->waitForBytesWritten(kWriteWait))
        throw FailedWriteException(QStringLiteral("failed to write handshake"));
    if (!d->socket->waitForReadyRead(wait))
        throw ConnectFailedException(QStringLiteral("Handshake timed out"));
    const QString refused = d->readHandshakeAnswer();
    if (!refused.isEmpty())
        throw ConnectFailedException(refused);
    d->finishConnect();
}

void ClientObject::connectLater(const QString &host, quint16 port, QObject *context,
                                std::function<void(const CallFailure *failure)> done)
{
    const int wait = d->beginConnect(host, port);
    d->connecting = true;
    d->connectContext = context;
    d->connectDone = std::move(done);
    d->connectWatch.start(wait);
    QTcpSocket *socket = d->socket;
    // Is the receiver of the attempt's three handlers, so endConnectLater can detach them with one
    // disconnect.
    d->connectAttempt = new QObject(this);
    QObject *attempt = d->connectAttempt;
    QObject::connect(socket, &QAbstractSocket::connected, attempt, [this, socket, wait] {
        if (socket != d->socket)
            return;
        const QByteArray handshake = d->handshake();
        if (socket->write(handshake) != handshake.size()) {
            d->endConnectLater(QStringLiteral("QRPC::FailedWriteException"),
                               QStringLiteral("failed to write handshake"));
            return;
        }
        // Starts the limit afresh for the handshake: with a time-out of 5000 the connect may take
        // 5 s and the answer another 5 s.
        d->connectWatch.start(wait);
    });
    QObject::connect(socket, &QIODevice::readyRead, attempt, [this, socket] {
        if (socket != d->socket || !d->connecting)
            return;
        const QString refused = d->readHandshakeAnswer();
        d->endConnectLater(refused.isEmpty() ? QString() : QStringLiteral("QRPC::ConnectFailedException"), refused);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, attempt, [this, socket] {
        if (socket == d->socket && d->connecting)
            d->endConnectLater(QStringLiteral("QRPC::ConnectFailedException"), socket->errorString());
    });
}

void ClientObject::disconnectFromServer()
{
    d->stopTimers();
    d->pingWatch.stop();
    d->pingId = 0;
    d->latePingId = 0;
    if (d->socket) {
        // Goes first, while the socket still reports to this client, so listeners see the state
        // change; deleteSocket then detaches and aborts whatever is left.
        d->socket->disconnectFromHost();
        d->deleteSocket();
    }
}

void ClientObject::setTimeout(int milliseconds)
{
    d->timeout = milliseconds;
}

int ClientObject::timeout() const
{
    return d->timeout;
}

void ClientObject::setMaxPayload(qint32 bytes)
{
    // Keeps beginConnect from putting the setting's value back at the next connect.
    d->maxPayloadFixed = true;
    d->reader.setMaxPayload(bytes);
}

bool ClientObject::isConnected() const
{
    // An open socket on which connectLater's handshake is still running counts as not connected,
    // which stops sendPacket from writing before it ends.
    return d->socket && !d->connecting && d->socket->state() == QAbstractSocket::ConnectedState;
}

bool ClientObject::isConnecting() const
{
    return d->connecting;
}

qint32 ClientObject::sendPacket(const QByteArray &payload)
{
    if (!isConnected())
        throw NotConnectedException(QStringLiteral("Not connected to the server"));
    const qint32 id = nextRequestId();
    QByteArray packet;
    {
        QDataStream out(&packet, QIODevice::WriteOnly);
        // Wire form: id, payload length, payload, the two numbers 4 bytes each. A ping's 4-byte
        // payload makes a 12-byte packet.
        out << id << payload;
    }
    // Registered before the write, because the waits below can already read the reply, and
    // fileBufferedPackets drops ids it does not know.
    d->pending.insert(id);
    const QString sizeFailure = QStringLiteral("sendPacket: failed to write data of size %1").arg(payload.size());
    if (d->socket->write(packet) != packet.size())
        throw FailedWriteException(sizeFailure);
    // Small requests are pushed out now: a payload of 1479 bytes waits up to 200 ms, one of 1480
    // leaves the rest to flush and later socket activity.
    if (payload.size() < kWaitForWrittenBelow && !d->socket->waitForBytesWritten(kWriteWait))
        throw FailedWriteException(sizeFailure);
    if (d->socket->bytesToWrite() > 0 && !d->socket->flush())
        throw FailedWriteException(QStringLiteral("sendPacket: failed to flush data"));
    return id;
}

QByteArray ClientObject::waitForResponse(qint32 id)
{
    QElapsedTimer clock;
    clock.start();
    // The reply is looked for before the time-out and the connection are checked, so one that
    // arrived just before a drop is still returned. The wait is what remains of the time-out: 5000
    // with 1200 gone gives 3800. It is kept at 1 or more, because a negative wait would mean no
    // limit.
    forever {
        d->receive();
        const auto it = d->replies.find(id);
        if (it != d->replies.end()) {
            const QByteArray payload = *it;
            d->replies.erase(it);
            return payload;
        }
        if (d->timeout != 0 && clock.elapsed() > d->timeout) {
            // From pending to abandoned: the late reply is then dropped quietly instead of being
            // stored for nobody.
            d->pending.remove(id);
            d->abandoned.insert(id);
            throw TimeoutException(QStringLiteral("waitForResponse: timed out waiting for packet %1 (%2)")
                                       .arg(id)
                                       .arg(d->timeout));
        }
        if (!isConnected())
            throw LostConnectionException(QStringLiteral("waitForResponse: lost connection to the server"));
        const int wait = d->timeout != 0 ? int(qMax<qint64>(1, d->timeout - clock.elapsed())) : kNoTimeoutWait;
        d->socket->waitForReadyRead(wait);
    }
}

void ClientObject::pingServer() {}

QByteArray ClientObject::roundTrip(qint32 operation, const QByteArray &request)
{
    const qint32 id = sendPacket(request);
    qCDebug(lcQrpc) << "call" << interfaceName() << "operation" << operation << "packet" << id << "of"
                    << request.size() << "bytes";
    const QByteArray reply = waitForResponse(id);
    qCDebug(lcQrpc) << "reply to packet" << id << "of" << reply.size() << "bytes";
    return reply;
}

void ClientObject::sendUnanswered(qint32 operation, const QByteArray &request)
{
    const qint32 id = sendPacket(request);
    d->pending.remove(id);
    d->abandoned.insert(id);
    qCDebug(lcQrpc) << "sent" << interfaceName() << "operation" << operation << "packet" << id
                    << "without waiting for its reply";
}

// A request that cannot be sent is not thrown but reaches the handler through the event loop like
// the other outcomes, so callers have one path for errors.
void ClientObject::sendLater(qint32 operation, const QByteArray &request, QObject *context, ReplyHandler handler)
{
    if (!context)
        context = this;
    qint32 id = 0;
    try {
        id = sendPacket(request);
    } catch (const Exception &e) {
        const CallFailure failure{ e.typeName(), e.message() };
        QMetaObject::invokeMethod(context, [handler, failure] { handler(nullptr, &failure); }, Qt::QueuedConnection);
        return;
    }
    d->laterCalls.insert(id, ClientObjectPrivate::LaterCall{ context, std::move(handler) });
    qCDebug(lcQrpc) << "call" << interfaceName() << "operation" << operation << "packet" << id << "of"
                    << request.size() << "bytes, answer taken when it comes";
    // Without a time-out the call ends with its answer or with the connection.
    if (d->timeout == 0)
        return;
    const int timeout = d->timeout;
    QTimer::singleShot(timeout, this, [this, id, timeout] {
        if (!d->laterCalls.contains(id))
            return;
        // A late answer is dropped like a synchronous call's.
        d->abandoned.insert(id);
        const CallFailure failure{ QStringLiteral("QRPC::TimeoutException"),
                                   QStringLiteral("no answer to packet %1 within %2 ms").arg(id).arg(timeout) };
        d->answerLater(id, nullptr, &failure);
    });
}

int ClientObject::callsAwaitingReply() const
{
    return d->laterCalls.size();
}

void ClientObject::throwMalformed(qint32 operation) const
{
    throw MalformedReplyException(QStringLiteral("%1: the reply to operation %2 ends before its values")
                                      .arg(interfaceName())
                                      .arg(operation));
}

bool ClientObject::signalReadFailed(QDataStream &stream, qint32 number) const
{
    if (stream.status() == QDataStream::Ok)
        return false;
    qWarning() << "QRPC::ClientObject::handleSignalPacket - signal" << number << "of" << interfaceName()
               << "ends before its arguments; dropped";
    return true;
}

void ClientObject::slotHandleSignalPacket()
{
    QList<QByteArray> queue;
    {
        QMutexLocker lock(&d->mutex);
        // Swapped out under the lock and handled outside it, so new signals can be queued while
        // handlers run.
        queue.swap(d->signalQueue);
    }
    // A slot on an emitted signal may delete this client; the rest of the queue is then left.
    QPointer<ClientObject> self(this);
    for (const QByteArray &payload : qAsConst(queue)) {
        if (!self)
            return;
        handleSignalPacket(payload);
    }
}

void ClientObject::dataReady()
{
    // Also runs inside waitForReadyRead; the replies it files are then found by waitForResponse on
    // its next turn.
    if (d->socket && d->socket->bytesAvailable() > 0)
        d->receive();
}

void ClientObject::onPingClient()
{
    // Calling start on a running timer begins the interval again, so keepAliveTimedOut needs a
    // whole interval without a ping.
    if (d->keepAliveTimer.isActive())
        d->keepAliveTimer.start();
    else
        qWarning() << "ClientObject::onPingClient(): keep alive not enabled for this client" << this;
}

void ClientObject::onPingServer()
{
    // The answer is not waited for: this object lives on the window's thread, and
    // a server that is stopped or slow would hold the window for the whole time-out
    // at every ping. Whether the server is there is the keep-alive watch's call.
    if (!isConnected() || d->pingId != 0)
        return;
    QByteArray ping;
    {
        QDataStream out(&ping, QIODevice::WriteOnly);
        out << qint32(0);
    }
    try {
        const qint32 id = sendPacket(ping);
        // No caller waits for this id; pingId alone marks its answer.
        d->pending.remove(id);
        d->pingId = id;
        // With no time-out nothing gives the ping up: no further one is sent until it is answered
        // or the connection is reset.
        if (d->timeout != 0)
            d->pingWatch.start(d->timeout);
    } catch (const Exception &e) {
        qDebug() << "[ClientObject::onPingServer()]caught exception:" << e.typeName() << e.message();
    }
}

void ClientObject::onPingUnanswered()
{
    if (d->pingId == 0)
        return;
    // Built only for its type name and text; it is not thrown.
    const TimeoutException e(QStringLiteral("waitForResponse: timed out waiting for packet %1 (%2)")
                                 .arg(d->pingId)
                                 .arg(d->timeout));
    qDebug() << "[ClientObject::onPingServer()]caught exception:" << e.typeName() << e.message();
    // Its answer may still come; it is dropped then, and the next ping goes out.
    d->abandoned.insert(d->pingId);
    // Only the latest overdue ping is remembered here; answers to older ones are dropped as
    // abandoned, without pingAnswered.
    d->latePingId = d->pingId;
    d->pingId = 0;
    emit pingUnanswered();
}

} // namespace QRPC
