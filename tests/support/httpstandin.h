#pragma once

#include "support/httprequest.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>


namespace TestSupport {

//! A small HTTP/1.1 server on 127.0.0.1 with scripted replies, for tests of HTTP
//! clients over real sockets. It runs on a thread of its own, so a client may block
//! the test thread while it waits for the reply. The TLS variant serves a certificate
//! for 127.0.0.1 signed by a test certificate authority, both made at test time with
//! the openssl command.
//!
//! A reply is chosen by, in this order: the handler (setHandler), the routes
//! (method and path, each with a script of replies or a handler of its own), the
//! path table (setReply), else 404. Requests that carry an "Idempotency-Key" header
//! are answered as a server that honours the key does: the first successful outcome
//! for a key (per method and path) is kept, and a repeat gets it again without
//! reaching the route.
class HttpStandIn
{
public:
    enum Mode { Plain, Tls };
    using Handler = std::function<HttpStandInReply(const HttpStandInRequest &)>;

    explicit HttpStandIn(Mode mode = Plain);
    ~HttpStandIn();
    //! Closes the port and ends the server's thread: no handler runs after it
    //! returns. A wrapper whose handler reads its own members calls it first in
    //! its destructor, since those members go before this server does.
    void stop();
    HttpStandIn(const HttpStandIn &) = delete;
    HttpStandIn &operator=(const HttpStandIn &) = delete;

    //! Starts listening on a free port of 127.0.0.1 (or on \a port when it is not 0,
    //! for a client whose port is fixed); false (with a warning) when the port or,
    //! for TLS, the certificate could not be had.
    bool start(quint16 port = 0);
    quint16 port() const;

    //! The reply for a path (without the query); unknown paths get 404.
    void setReply(const QByteArray &path, const HttpStandInReply &reply);
    //! Decides every reply (runs on the server's thread); replaces the path table.
    void setHandler(Handler handler);
    //! Accepts connections and reads requests, but never answers.
    void setNeverAnswer(bool never);

    //! The replies of one method and path (the query left out; a path that ends in
    //! "*" stands for every path that begins with the rest), used in order: the last
    //! one answers every later request. Adding a route again replaces it.
    void addRoute(const QByteArray &method, const QByteArray &path, const QList<HttpStandInReply> &script);
    void addRoute(const QByteArray &method, const QByteArray &path, Handler handler);
    void clearRoutes();
    //! How many requests reached the route (repeats answered for a kept idempotency
    //! key do not).
    int routeHits(const QByteArray &method, const QByteArray &path) const;
    //! Whether idempotency keys are honoured (on by default).
    void setHonourIdempotencyKeys(bool honour);
    //! Whether requests are kept for requests() (on by default); a long-running
    //! server turns it off so that memory does not grow with every request.
    void setKeepRequests(bool keep);
    //! The largest request body taken (64 MiB by default); a larger announced
    //! length, or a negative one, is answered with 413 and the connection closed.
    void setMaxBodySize(qint64 bytes);

    QList<HttpStandInRequest> requests() const;
    //! The requests whose method and path (query left out) are these.
    QList<HttpStandInRequest> requests(const QByteArray &method, const QByteArray &path) const;
    void clearRequests();
    int connectionCount() const;

    //! A reply body in Qt's QVariant stream form ("application/x-qvariant").
    static QByteArray qvariantBody(const QVariant &value);
    //! A reply carrying \a value as JSON text, with status \a status.
    static HttpStandInReply json(const QVariant &value, int status = 200);
    //! A reply carrying \a value in Qt's QVariant stream form.
    static HttpStandInReply qvariant(const QVariant &value, int status = 200);

    //! The PEM certificate the TLS variant serves.
    static QByteArray certificatePem();
    //! A PEM file of the test certificate authority that signed it: what a client
    //! must trust to verify the TLS variant.
    static QString certificateFile();

    //! The reply of a server holding \a file that honours byte ranges: a HEAD gets
    //! the length (and \a lastModified when given); a GET with "Range: bytes=a-b"
    //! gets 206 with that slice and its "Content-Range", a range past the end 416,
    //! a GET without a range the whole file.
    static HttpStandInReply rangeReply(const HttpStandInRequest &request, const QByteArray &file,
                                       const QByteArray &lastModified = QByteArray());

    //! A port of 127.0.0.1 on which nothing listens.
    static quint16 closedPort();

    struct Shared;

private:
    class ServerThread;

    Mode m_mode;
    std::shared_ptr<Shared> m_shared;
    ServerThread *m_thread = nullptr;
    quint16 m_port = 0;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::HttpStandInReply)
