/*
 * Runs a scripted TCP server on a thread of its own and lets a test steer it from another thread.
 * Bytes arrive in readFrom(), which takes the handshake name off first, then cuts whole requests
 * out of the buffer, passes each to the handler and hands the result to answer() and writeTo().
 * The public methods reach the worker in two ways: values under m_mutex are read or set directly,
 * the rest through a blocking call run on the server's thread. A handler runs on that thread, so
 * it must not call a method of the blocking kind, which would wait for itself. After stop() the
 * worker is gone, and the methods that reach it must not be called.
 */
#include "qrpcstandin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QtEndian>

#include <cstring>

namespace TestSupport {

// Constructed on the caller's thread and then moved to m_thread. The fields from m_server to
// m_reply are used without a lock because only code running on that thread touches them; those
// after m_mutex are shared.
class QrpcStandInWorker : public QObject
{
public:
    QrpcStandInWorker() { m_thread.setObjectName(QStringLiteral("qrpc-standin")); }

    // The server has to be created on the worker's thread to be a child of this object and to get
    // its events there. Because the call blocks, the port is already known when the constructor of
    // QrpcStandIn returns.
    void start(const QHostAddress &address, quint16 port)
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this, address, port] {
                m_server = new QTcpServer(this);
                QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
                if (!m_server->listen(address, port))
                    qWarning() << "QrpcStandIn: cannot listen on" << address.toString() << port
                               << m_server->errorString();
                // With port 0 asked for, this is the port the system picked; when listening failed
                // it is 0.
                QMutexLocker lock(&m_mutex);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }

    // Runs its first part on the server's thread, then ends that thread. Once wait() returns
    // nothing more can run there, so the caller may delete the worker.
    void stop()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                delete m_server;
                m_server = nullptr;
                // An object can only be moved away by the thread it lives in, so this happens
                // before the thread quits. The sockets, being children, move along.
                moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void write(const QByteArray &bytes) { writeTo(m_socket, bytes); }

    // Cuts the bytes into pieces and pushes each out before the next: with m_chunk 3, 8 bytes go
    // as 3, 3 and 2. With m_chunk 0 the piece is the whole array. The wait blocks the server's
    // thread for up to a second a piece. A null socket writes nothing.
    void writeTo(QTcpSocket *socket, const QByteArray &bytes)
    {
        if (!socket)
            return;
        const int chunk = m_chunk > 0 ? m_chunk : qMax(1, bytes.size());
        for (int at = 0; at < bytes.size(); at += chunk) {
            socket->write(bytes.mid(at, chunk));
            socket->flush();
            socket->waitForBytesWritten(1000);
        }
    }

    //! With concurrent connections, makes \a socket the current one, keeping the
    //! buffer and handshake state of the one it replaces.
    void makeCurrent(QTcpSocket *socket)
    {
        if (socket == m_socket)
            return;
        // A socket already deleted has turned the QPointer null, so its state is not parked.
        if (m_socket)
            m_parked.insert(m_socket.data(), {m_buffer, m_handshakeDone});
        // A socket seen for the first time has no parked entry, and take() then gives an empty
        // buffer and no handshake, which is the right start for it.
        const Parked state = m_parked.take(socket);
        m_socket = socket;
        m_buffer = state.buffer;
        m_handshakeDone = state.handshakeDone;
    }

    void accept()
    {
        // One newConnection signal may stand for several waiting connections, so all are taken.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // A pending socket belongs to the server; as a child of this object it outlives the
            // deletion of m_server in stop().
            socket->setParent(this);
            // Turns off the joining of small writes, so that the pieces of writeTo() are not held
            // back to be sent together.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            if (m_concurrent) {
                makeCurrent(socket);
            } else {
                // The newest connection takes over with a fresh state. The older one stays open,
                // but readFrom() ignores what it sends from now on.
                m_socket = socket;
                m_buffer.clear();
                m_handshakeDone = false;
            }
            {
                QMutexLocker lock(&m_mutex);
                ++m_connections;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            // Numbers start at 1, which leaves 0 to mean that a socket has no entry in m_serials.
            const quint64 serial = ++m_lastSerial;
            m_serials.insert(socket, serial);
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_parked.remove(socket);
                m_socketNames.remove(socket);
                const quint64 ended = m_serials.take(socket);
                QrpcStandIn::ClosedHandler closed;
                {
                    // The handler is copied under the lock and called without it, so that it can
                    // use methods that take m_mutex, which is not recursive.
                    QMutexLocker lock(&m_mutex);
                    closed = m_closedHandler;
                }
                if (closed && ended != 0)
                    closed(ended);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Called for each arrival, however the bytes were split: an incomplete handshake or request
    // stays in m_buffer until a later call completes it.
    void readFrom(QTcpSocket *socket)
    {
        if (m_concurrent)
            makeCurrent(socket);
        if (socket != m_socket)
            return;
        if (m_buffer.isEmpty())
            m_buffer = socket->readAll();
        else
            m_buffer.append(socket->readAll());
        if (!m_handshakeDone) {
            if (m_buffer.size() < 4)
                return;
            // A handshake is a big-endian 32-bit length and that many bytes of UTF-8: the name
            // "abc" takes 4 + 3 = 7 bytes.
            QDataStream in(m_buffer);
            qint32 length = 0;
            in >> length;
            if (length < 0 || m_buffer.size() < 4 + length)
                return;
            const QString name = QString::fromUtf8(m_buffer.mid(4, length));
            m_buffer.remove(0, 4 + length);
            m_handshakeDone = true;
            m_socketNames.insert(socket, name);
            int answer;
            QByteArray after;
            {
                QMutexLocker lock(&m_mutex);
                m_names.append(name);
                // m_handshakes counts over all connections and is still the number before this
                // one: with m_laterAnswerFrom 1, the first handshake gets m_handshakeAnswer and
                // the second m_laterAnswer.
                answer = m_laterAnswerFrom >= 0 && m_handshakes >= m_laterAnswerFrom ? m_laterAnswer
                                                                                      : m_handshakeAnswer;
                ++m_handshakes;
                after = m_afterHandshake;
            }
            // A negative answer also holds back the bytes meant to follow it. Requests that came
            // in the same read as the handshake are still served below.
            if (answer >= 0)
                write(QByteArray(1, char(answer)) + after);
        }
        if (m_echo) {
            echo(socket);
            return;
        }
        // A request is its id, the payload's length and the payload, both numbers being 32 bits: a
        // payload of 12 bytes makes a request of 20. Several in one read are answered in turn.
        while (m_buffer.size() >= 8) {
            QDataStream in(m_buffer);
            QrpcStandIn::Request request;
            request.interfaceName = m_socketNames.value(socket);
            request.connection = m_serials.value(socket);
            request.peer = socket->peerAddress();
            qint32 length = 0;
            in >> request.id >> length;
            if (m_buffer.size() < 8 + length)
                return;
            request.payload = m_buffer.mid(8, length);
            m_buffer.remove(0, 8 + length);
            QrpcStandIn::Handler handler;
            {
                QMutexLocker lock(&m_mutex);
                // Recorded before it is answered, so waitForRequests() may return while the answer
                // is still to be written.
                m_requests.append(request);
                handler = m_handler;
                m_requestsChanged.wakeAll();
            }
            // The handler is called without the lock, so it can read requests() or replace itself
            // through setHandler(). Without a handler the reply is a bare status 0.
            answer(handler ? handler(request) : QrpcStandIn::Answer{QrpcStandIn::reply(request.id, {}), 0, false});
        }
    }

    // Every whole request buffered is answered from the buffer in place, and the
    // answered front dropped once.
    void echo(QTcpSocket *socket)
    {
        int at = 0;
        while (m_buffer.size() - at >= 8) {
            const uchar *head = reinterpret_cast<const uchar *>(m_buffer.constData()) + at;
            const qint32 id = qFromBigEndian<qint32>(head);
            const qint32 length = qMax(0, qFromBigEndian<qint32>(head + 4));
            if (m_buffer.size() - at - 8 < length)
                break;
            // The payload's first 4 bytes are the operation number, which is not echoed. A payload
            // of 14 bytes leaves a body of 10, so the reply declares 2 + 10 = 12 bytes and takes
            // 20 with its header.
            const int body = qMax(0, length - 4);
            // The same array serves every echo, to spare an allocation for each reply.
            m_reply.resize(8 + 2 + body);
            uchar *out = reinterpret_cast<uchar *>(m_reply.data());
            qToBigEndian<qint32>(id, out);
            qToBigEndian<qint32>(2 + body, out + 4);
            qToBigEndian<qint16>(0, out + 8);
            if (body > 0)
                std::memcpy(out + 10, head + 12, size_t(body));
            socket->write(m_reply);
            at += 8 + length;
        }
        socket->flush();
        if (at == m_buffer.size())
            m_buffer.clear();
        else if (at > 0)
            m_buffer.remove(0, at);
    }

    void answer(const QrpcStandIn::Answer &answer)
    {
        // The answer is tied to the socket current at this moment. A delayed one is dropped if
        // that socket is deleted meanwhile or, without concurrent connections, replaced by a newer
        // one.
        QPointer<QTcpSocket> socket = m_socket;
        auto deliver = [this, socket, answer] {
            if (!socket || (socket != m_socket && !m_concurrent))
                return;
            writeTo(socket, answer.bytes);
            if (answer.drop)
                socket->disconnectFromHost();
        };
        // A delay does not hold up the requests behind this one, so a later request with a shorter
        // delay is answered first.
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, deliver);
        else
            deliver();
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    bool m_handshakeDone = false;
    // What a connection needs to carry on when it becomes the current one again.
    struct Parked
    {
        QByteArray buffer;
        bool handshakeDone = false;
    };
    bool m_concurrent = false;
    QHash<QTcpSocket *, Parked> m_parked;
    QHash<QTcpSocket *, QString> m_socketNames;
    QHash<QTcpSocket *, quint64> m_serials;
    quint64 m_lastSerial = 0;
    int m_chunk = 0;
    bool m_echo = false;
    QByteArray m_reply;

    mutable QMutex m_mutex; // guards what the test thread reads and sets
    // Waited on together with m_mutex; woken for each request recorded.
    mutable QWaitCondition m_requestsChanged;
    quint16 m_port = 0;
    int m_handshakeAnswer = 0;
    // Negative means that no later answer is set and m_handshakeAnswer serves every handshake.
    int m_laterAnswerFrom = -1;
    int m_laterAnswer = -1;
    int m_handshakes = 0;
    QByteArray m_afterHandshake;
    QrpcStandIn::Handler m_handler;
    QrpcStandIn::ClosedHandler m_closedHandler;
    QStringList m_names;
    QList<QrpcStandIn::Request> m_requests;
    int m_connections = 0;
};

qint32 QrpcStandIn::Request::operation() const
{
    if (payload.size() < 4)
        return -1;
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    return number;
}

QrpcStandIn::QrpcStandIn() : QrpcStandIn(QHostAddress(QHostAddress::LocalHost), 0) {}

QrpcStandIn::QrpcStandIn(const QHostAddress &address, quint16 port)
    : m_worker(new QrpcStandInWorker), m_address(address)
{
    m_worker->start(address, port);
}

QrpcStandIn::~QrpcStandIn()
{
    stop();
}

void QrpcStandIn::stop()
{
    // Lets the destructor run after an explicit stop() without doing anything.
    if (!m_worker)
        return;
    m_worker->stop();
    delete m_worker;
    m_worker = nullptr;
}

quint16 QrpcStandIn::port() const
{
    QMutexLocker lock(&m_worker->m_mutex);
    return m_worker->m_port;
}

void QrpcStandIn::setHandshakeAnswer(int answer)
{
    QMutexLocker lock(&m_worker->m_mutex);
    m_worker->m_handshakeAnswer = answer;
}

void QrpcStandIn::setLaterHandshakeAnswer(int answered, int answer)
{
    QMutexLocker lock(&m_worker->m_mutex);
    m_worker->m_laterAnswerFrom = answered;
    m_worker->m_laterAnswer = answer;
}

void QrpcStandIn::setAfterHandshake(const QByteArray &bytes)
{
    QMutexLocker lock(&m_worker->m_mutex);
    m_worker->m_afterHandshake = bytes;
}

void QrpcStandIn::setHandler(const Handler &handler)
{
    QMutexLocker lock(&m_worker->m_mutex);
    m_worker->m_handler = handler;
}

void QrpcStandIn::setClosedHandler(const ClosedHandler &handler)
{
    QMutexLocker lock(&m_worker->m_mutex);
    m_worker->m_closedHandler = handler;
}

void QrpcStandIn::setChunkSize(int bytes)
{
    // m_chunk has no lock, so it is set on the thread that reads it. Blocking makes the new size
    // hold for whatever the test does next.
    QMetaObject::invokeMethod(
        m_worker, [this, bytes] { m_worker->m_chunk = bytes; }, Qt::BlockingQueuedConnection);
}

void QrpcStandIn::setConcurrent(bool concurrent)
{
    QMetaObject::invokeMethod(
        m_worker, [this, concurrent] { m_worker->m_concurrent = concurrent; }, Qt::BlockingQueuedConnection);
}

void QrpcStandIn::sendTo(const QString &interfaceName, const QByteArray &bytes)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, interfaceName, bytes] {
            QTcpSocket *target = nullptr;
            for (auto it = m_worker->m_socketNames.cbegin(); it != m_worker->m_socketNames.cend(); ++it) {
                // A socket that is closing keeps its name until it reports the disconnection, so
                // the state is checked too.
                if (it.value() == interfaceName && it.key()->state() == QAbstractSocket::ConnectedState)
                    target = it.key();
            }
            // When no connection matches, the target is null and the bytes are dropped without a
            // word.
            m_worker->writeTo(target, bytes);
        },
        Qt::BlockingQueuedConnection);
}

void QrpcStandIn::sendToAll(const QString &interfaceName, const QByteArray &bytes)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, interfaceName, bytes] {
            for (auto it = m_worker->m_socketNames.cbegin(); it != m_worker->m_socketNames.cend(); ++it) {
                if (it.value() == interfaceName && it.key()->state() == QAbstractSocket::ConnectedState)
                    m_worker->writeTo(it.key(), bytes);
            }
        },
        Qt::BlockingQueuedConnection);
}

void QrpcStandIn::setEcho(bool echo)
{
    QMetaObject::invokeMethod(
        m_worker, [this, echo] { m_worker->m_echo = echo; }, Qt::BlockingQueuedConnection);
}

QStringList QrpcStandIn::interfaceNames() const
{
    QMutexLocker lock(&m_worker->m_mutex);
    return m_worker->m_names;
}

QList<QrpcStandIn::Request> QrpcStandIn::requests() const
{
    QMutexLocker lock(&m_worker->m_mutex);
    return m_worker->m_requests;
}

// The count covers all requests since the server started, not those since the call. Requests
// answered by echo are not recorded and never satisfy it.
bool QrpcStandIn::waitForRequests(int count, int timeoutMs) const
{
    QMutexLocker lock(&m_worker->m_mutex);
    // One deadline for the whole loop: a wake-up that brings too few requests does not start the
    // time anew.
    QDeadlineTimer deadline(timeoutMs);
    while (m_worker->m_requests.size() < count) {
        // The wait releases the mutex so that readFrom() can record, and holds it again on return;
        // the count is checked once more after a timeout.
        if (!m_worker->m_requestsChanged.wait(&m_worker->m_mutex, deadline))
            return m_worker->m_requests.size() >= count;
    }
    return true;
}

int QrpcStandIn::connections() const
{
    QMutexLocker lock(&m_worker->m_mutex);
    return m_worker->m_connections;
}

void QrpcStandIn::send(const QByteArray &bytes)
{
    QMetaObject::invokeMethod(
        m_worker, [this, bytes] { m_worker->write(bytes); }, Qt::BlockingQueuedConnection);
}

void QrpcStandIn::dropConnection()
{
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            if (m_worker->m_concurrent) {
                // A copy of the keys, because a socket may disconnect at once and its handler then
                // removes it from m_socketNames.
                const QList<QTcpSocket *> open = m_worker->m_socketNames.keys();
                for (QTcpSocket *socket : open)
                    socket->disconnectFromHost();
            }
            // Also reaches a current connection that has not sent its handshake and so has no name
            // yet.
            if (m_worker->m_socket)
                m_worker->m_socket->disconnectFromHost();
        },
        Qt::BlockingQueuedConnection);
}

// The stream writes a byte array as its length and its bytes, which is the packet's form: id 7
// with 3 bytes of payload gives 4 + 4 + 3 = 11 bytes. A null array, unlike an empty one, is
// written with the length 0xFFFFFFFF.
QByteArray QrpcStandIn::packet(qint32 id, const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << id << payload;
    return bytes;
}

QByteArray QrpcStandIn::reply(qint32 id, const QByteArray &body, qint16 status)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << status;
    }
    // The body is appended as it is; streaming it would put a second length before it. An empty
    // body gives a payload of 2 bytes and a packet of 10.
    return packet(id, payload + body);
}

QByteArray QrpcStandIn::exceptionReply(qint32 id, const QString &typeName, const QString &message)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << typeName << message;
    }
    // Status 1 marks the exception; the type name and the message follow as two streamed strings.
    return reply(id, body, 1);
}

QByteArray QrpcStandIn::operation(qint32 number)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << number;
    return bytes;
}

} // namespace TestSupport
