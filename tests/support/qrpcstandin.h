#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace TestSupport {

class QrpcStandInWorker;

//! A QRPC server on 127.0.0.1 (a free port) that runs on a thread of its own, so
//! that a client blocking in a call on the test's thread still gets answers. It
//! answers the handshake, records every request and answers each through a
//! scripted handler: whole packets, late, in small pieces, several coalesced,
//! malformed, or by dropping the connection. The test can push signal packets
//! or any bytes at any time.
class QrpcStandIn
{
public:
    struct Request
    {
        qint32 id = 0;
        QByteArray payload;
        QString interfaceName; //!< of the connection it came on
        //! The connection it came on: a number of its own for each connection
        //! taken (never used again), and the address it came from.
        quint64 connection = 0;
        QHostAddress peer;
        //! The operation number at the start of the payload (-1 when shorter).
        qint32 operation() const;
    };

    struct Answer
    {
        QByteArray bytes;   //!< written as they are: whole packets, pieces of them or junk
        int delayMs = 0;    //!< written this much later
        bool drop = false;  //!< close the connection after writing the bytes
    };

    using Handler = std::function<Answer(const Request &)>;
    //! Told the number of a connection that has ended (on the server's thread).
    using ClosedHandler = std::function<void(quint64 connection)>;

    QrpcStandIn();
    //! Listens on \a address and \a port (0: a free one), so that several servers
    //! can stand side by side on 127.0.0.2, 127.0.0.3, ... with one fixed port.
    QrpcStandIn(const QHostAddress &address, quint16 port);
    ~QrpcStandIn();
    //! Closes the port and ends the server's thread: no handler runs after it
    //! returns. A wrapper whose handler reads its own members calls it first in
    //! its destructor, since those members go before this server does.
    void stop();
    QrpcStandIn(const QrpcStandIn &) = delete;
    QrpcStandIn &operator=(const QrpcStandIn &) = delete;

    QString host() const { return m_address.toString(); }
    quint16 port() const;

    //! The byte that answers a handshake; -1 sends none.
    void setHandshakeAnswer(int answer);
    //! Once \a answered handshakes have been answered, later ones get \a answer
    //! instead (-1: none), as a server that stops answering after a first connection.
    void setLaterHandshakeAnswer(int answered, int answer);
    //! Bytes sent right after the handshake answer, in the same write.
    void setAfterHandshake(const QByteArray &bytes);
    //! By default every request gets status 0 and no result.
    void setHandler(const Handler &handler);
    void setClosedHandler(const ClosedHandler &handler);
    //! Serves every open connection (each with its own handshake) instead of
    //! only the newest, as a server does for the several objects of one peer.
    void setConcurrent(bool concurrent);
    //! Writes bytes to the newest open connection whose handshake named the interface.
    void sendTo(const QString &interfaceName, const QByteArray &bytes);
    //! The same to every open connection of that interface (a server's
    //! keep-alive ping reaches each of its clients).
    void sendToAll(const QString &interfaceName, const QByteArray &bytes);
    //! Writes are cut into pieces of this many bytes, each flushed alone (0: whole).
    void setChunkSize(int bytes);
    //! Answers every request at once with status 0 and the request's payload
    //! after its operation number (the echo of one byte-array argument), copied
    //! once and written without waiting, and neither records it nor calls the
    //! handler: the lean server a benchmark measures the client against.
    void setEcho(bool echo);

    QStringList interfaceNames() const;
    QList<Request> requests() const;
    //! Waits (on a condition, not a sleep) until the server has seen \a count requests.
    bool waitForRequests(int count, int timeoutMs = 10000) const;
    int connections() const;

    //! Writes bytes to the current connection and returns when they are written.
    void send(const QByteArray &bytes);
    //! Closes the current connection (with concurrent connections: every one).
    void dropConnection();

    static QByteArray packet(qint32 id, const QByteArray &payload);
    //! A reply packet: the status, then the body.
    static QByteArray reply(qint32 id, const QByteArray &body, qint16 status = 0);
    static QByteArray exceptionReply(qint32 id, const QString &typeName, const QString &message);
    //! A signal packet (id 0).
    static QByteArray signal(const QByteArray &payload) { return packet(0, payload); }
    //! A request payload: the operation number.
    static QByteArray operation(qint32 number);
    //! A reply body: one value in its stream form.
    template<typename T>
    static QByteArray body(const T &value)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return bytes;
    }

private:
    QrpcStandInWorker *m_worker;
    QHostAddress m_address;
};

} // namespace TestSupport
