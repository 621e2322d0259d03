#pragma once

#include "clients/rpc/exception.h"
#include "data/datastreamlist.h"
#include "util/variantstream.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDataStream>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QString>

#include <functional>

namespace QRPC {

class ClientObjectPrivate;

//! Why an operation sent with callLater has no result: the exception's type
//! name and message, as a caught QRPC::Exception would give them.
struct CallFailure
{
    QString typeName;
    QString message;
};

//! What receives the result of an operation sent with callLater.
template<typename Result>
struct ResultCallback
{
    using type = std::function<void(const Result &)>;
};

template<>
struct ResultCallback<void>
{
    using type = std::function<void()>;
};

using FailureCallback = std::function<void(const CallFailure &)>;
//! A reply payload, or why there is none (exactly one of the two is set).
using ReplyHandler = std::function<void(const QByteArray *reply, const CallFailure *failure)>;

//! The client end of one QRPC connection to one named server object: the
//! handshake, numbered request and reply packets, the queue of server signals,
//! the ping of the server and the watch on the server's pings. Every failure is
//! thrown as a QRPC::Exception. The base of every interface stub; an object and
//! its socket are used on one thread, one call at a time.
class ClientObject : public QObject
{
    Q_OBJECT

public:
    explicit ClientObject(QObject *parent = nullptr);
    ~ClientObject() override;

    //! The server object's name sent in the handshake.
    virtual QString interfaceName() const = 0;
    //! Starts the ping timer and the keep-alive watch with these intervals (ms).
    virtual void startKeepAlive(int pingInterval, int keepAliveTimeout);

    void connectToServer(const QString &host, quint16 port);
    //! Connects and shakes hands without waiting: returns at once, and later,
    //! from this object's event loop, \a done gets null once connected or why
    //! not (each step within timeout()). Not called once \a context is gone.
    //! Not connected until then. Throws AlreadyConnectedException when
    //! connected or connecting.
    void connectLater(const QString &host, quint16 port, QObject *context,
                      std::function<void(const CallFailure *failure)> done);
    //! A connectLater waits for its answer.
    bool isConnecting() const;
    void disconnectFromServer();
    //! Milliseconds a call waits for its reply; 0 waits until the reply or a lost connection.
    void setTimeout(int milliseconds);
    int timeout() const;
    //! The largest payload accepted from the server (default: the setting
    //! "qrpc-max-payload"); a server announcing more is disconnected.
    void setMaxPayload(qint32 bytes);
    bool isConnected() const;

    qint32 sendPacket(const QByteArray &payload);
    QByteArray waitForResponse(qint32 id);
    //! Operations sent with callLater whose answer has not come yet.
    int callsAwaitingReply() const;

public slots:
    virtual void pingServer();

signals:
    void stateChanged(QAbstractSocket::SocketState state);
    void error(QAbstractSocket::SocketError error);
    //! No ping from the server for one keep-alive interval; repeats each interval.
    void keepAliveTimedOut();
    //! A ping of the server got no answer within timeout(); once per ping.
    void pingUnanswered();
    //! A ping of the server was answered (late ones too). Both come from the
    //! event loop, never from inside a call.
    void pingAnswered();

protected:
    //! Decodes one server-signal payload and emits its Qt signal; called on the
    //! client's thread from the event loop, never from inside a call.
    virtual void handleSignalPacket(const QByteArray &payload) = 0;

    //! One operation: writes the number and the arguments, sends, waits, and
    //! either throws what the server reported (through \a throwException) or
    //! reads and returns the result. A reply that ends before its status, its
    //! exception texts or its result throws MalformedReplyException.
    template<typename Result, typename... Args>
    Result call(void (*throwException)(const QString &, const QString &), qint32 operation, const Args &...args);

    //! Sends one operation and returns without waiting: its reply is dropped when
    //! it comes. For the last calls of a session (the logout as the program
    //! quits), which the server carries out whether or not its answer is read;
    //! throws only when the request cannot be written.
    template<typename... Args>
    void post(qint32 operation, const Args &...args);

    //! One operation whose answer is taken when it comes, for a caller on a
    //! window's thread: sends and returns. Later, on this object's thread and
    //! never from inside this call, \a done gets the result or \a failed why
    //! there is none: what the server reported, no reply within timeout(), the
    //! connection lost, or a reply that does not read. Neither runs once
    //! \a context is gone. Calls are answered in the order they were sent.
    template<typename Result, typename... Args>
    void callLater(void (*throwException)(const QString &, const QString &), qint32 operation, QObject *context,
                   typename ResultCallback<Result>::type done, FailureCallback failed, const Args &...args);

    //! Reads a reply payload: throws what the server reported, or returns the result.
    template<typename Result>
    Result decodeReply(void (*throwException)(const QString &, const QString &), qint32 operation,
                       const QByteArray &reply) const;

    //! A signal payload whose arguments could not be read whole: logged, not emitted.
    bool signalReadFailed(QDataStream &stream, qint32 number) const;
    //! Reads a signal's arguments; false (logged) when the payload ends before them.
    template<typename... Args>
    bool readSignal(QDataStream &stream, qint32 number, Args &...args) const;

private slots:
    void slotHandleSignalPacket();
    void dataReady();
    void onPingClient();
    void onPingServer();

private:
    friend class ClientObjectPrivate;
    QByteArray roundTrip(qint32 operation, const QByteArray &request);
    void sendUnanswered(qint32 operation, const QByteArray &request);
    void sendLater(qint32 operation, const QByteArray &request, QObject *context, ReplyHandler handler);
    void onPingUnanswered();
    [[noreturn]] void throwMalformed(qint32 operation) const;

    ClientObjectPrivate *d;
};

//! How a reply value is read; lists and variants have checked readers of their own.
template<typename T>
struct ReplyValue
{
    static void read(QDataStream &stream, T &value) { stream >> value; }
};

//! A variant from a server, read without trusting its counts.
template<>
struct ReplyValue<QVariant>
{
    static void read(QDataStream &stream, QVariant &value) { Util::readVariant(stream, value); }
};

//! Qt's own reader reserves the announced count before reading.
template<>
struct ReplyValue<QStringList>
{
    static void read(QDataStream &stream, QStringList &value)
    {
        Kelm::DataStream::readList(stream, value, 4, "QRPC reply text list");
    }
};

template<typename... Args>
bool ClientObject::readSignal(QDataStream &stream, qint32 number, Args &...args) const
{
    (ReplyValue<Args>::read(stream, args), ...);
    return !signalReadFailed(stream, number);
}

template<typename Result, typename... Args>
Result ClientObject::call(void (*throwException)(const QString &, const QString &), qint32 operation,
                          const Args &...args)
{
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << operation;
        ((out << args), ...);
    }
    return decodeReply<Result>(throwException, operation, roundTrip(operation, request));
}

template<typename... Args>
void ClientObject::post(qint32 operation, const Args &...args)
{
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << operation;
        ((out << args), ...);
    }
    sendUnanswered(operation, request);
}

template<typename Result, typename... Args>
void ClientObject::callLater(void (*throwException)(const QString &, const QString &), qint32 operation,
                             QObject *context, typename ResultCallback<Result>::type done, FailureCallback failed,
                             const Args &...args)
{
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << operation;
        ((out << args), ...);
    }
    const QPointer<ClientObject> self(this);
    sendLater(operation, request, context,
              [self, throwException, operation, done, failed](const QByteArray *reply, const CallFailure *failure) {
                  if (failure || !self) {
                      if (failed)
                          failed(failure ? *failure
                                         : CallFailure{ QStringLiteral("QRPC::LostConnectionException"),
                                                        QStringLiteral("the client object is gone") });
                      return;
                  }
                  // The callbacks run outside the try: what they throw is theirs.
                  if constexpr (std::is_void_v<Result>) {
                      try {
                          self->decodeReply<void>(throwException, operation, *reply);
                      } catch (const Exception &e) {
                          if (failed)
                              failed(CallFailure{ e.typeName(), e.message() });
                          return;
                      }
                      if (done)
                          done();
                  } else {
                      Result result{};
                      try {
                          result = self->decodeReply<Result>(throwException, operation, *reply);
                      } catch (const Exception &e) {
                          if (failed)
                              failed(CallFailure{ e.typeName(), e.message() });
                          return;
                      }
                      if (done)
                          done(result);
                  }
              });
}

template<typename Result>
Result ClientObject::decodeReply(void (*throwException)(const QString &, const QString &), qint32 operation,
                                 const QByteArray &reply) const
{
    QDataStream in(reply);
    qint16 status = 0;
    in >> status;
    if (in.status() != QDataStream::Ok)
        throwMalformed(operation);
    if (status == 1) {
        QString name;
        QString message;
        in >> name >> message;
        if (in.status() != QDataStream::Ok)
            throwMalformed(operation);
        throwException(name, message);
    }
    if constexpr (!std::is_void_v<Result>) {
        Result result{};
        ReplyValue<Result>::read(in, result);
        if (in.status() != QDataStream::Ok)
            throwMalformed(operation);
        return result;
    }
}

} // namespace QRPC
