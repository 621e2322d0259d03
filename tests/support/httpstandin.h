#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace TestSupport {

//! One request as the stand-in received it.
struct HttpStandInRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int connection = 0; // number of the TCP connection it came on, from 1
    bool encrypted = false;

    //! The value of a header (names compared without regard to case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

//! What the stand-in answers. A Content-Length among the headers is sent as it is
//! (a HEAD reply can announce a length without a body), or not at all when its value
//! is empty; otherwise the body's length is sent.
struct HttpStandInReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool answer = true; // false: read the request and never answer
    bool close = false; // close the connection after answering
};

//! A small HTTP/1.1 server on 127.0.0.1 with scripted replies, for tests of HTTP
//! clients over real sockets. It runs on a thread of its own, so a client may block
//! the test thread while it waits for the reply. The TLS variant serves a self-signed
//! certificate for 127.0.0.1 made at test time with the openssl command.
class HttpStandIn
{
public:
    enum Mode { Plain, Tls };
    using Handler = std::function<HttpStandInReply(const HttpStandInRequest &)>;

    explicit HttpStandIn(Mode mode = Plain);
    ~HttpStandIn();
    HttpStandIn(const HttpStandIn &) = delete;
    HttpStandIn &operator=(const HttpStandIn &) = delete;

    //! Starts listening on a free port of 127.0.0.1; false (with a warning) when the
    //! port or, for TLS, the certificate could not be had.
    bool start();
    quint16 port() const;

    //! The reply for a path (without the query); unknown paths get 404.
    void setReply(const QByteArray &path, const HttpStandInReply &reply);
    //! Decides every reply (runs on the server's thread); replaces the path table.
    void setHandler(Handler handler);
    //! Accepts connections and reads requests, but never answers.
    void setNeverAnswer(bool never);

    QList<HttpStandInRequest> requests() const;
    int connectionCount() const;

    //! The PEM certificate the TLS variant serves, and a file holding it.
    static QByteArray certificatePem();
    static QString certificateFile();

    //! A port of 127.0.0.1 on which nothing listens.
    static quint16 closedPort();

    struct Shared;

private:
    Mode m_mode;
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    QObject *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace TestSupport
