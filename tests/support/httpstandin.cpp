/*
 * Runs a scripted HTTP/1.1 server on its own thread while the test thread steers and inspects it.
 * Each accepted socket gets a Connection, which buffers bytes, cuts whole requests out of them,
 * has choose() pick a reply and writes it. Both threads meet in one Shared block, whose fields are
 * touched only under its mutex; handlers run with the mutex released, so they may call the
 * setters. start() returns once the server listens or has failed to, and stop() once the server
 * and its thread are gone.
 */
#include "support/httpstandin.h"

#include "support/testsupport.h"

#include <QDataStream>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// The request target up to the first '?': "/a?x=1" gives "/a", and a target without a query comes
// back whole. Routes, the path table, kept outcomes and requests(method, path) all compare this
// form.
QByteArray pathOf(const QByteArray &target)
{
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// One entry of the route table. A handler, when set, decides the reply and the script is not
// looked at; hits counts the requests that matched, whatever reply they got.
struct Route
{
    QByteArray method;
    QByteArray path;
    QList<HttpStandInReply> script;
    HttpStandIn::Handler handler;
    int hits = 0;

    bool matches(const QByteArray &m, const QByteArray &p) const
    {
        if (m != method)
            return false;
        if (path.endsWith('*'))
            return p.startsWith(path.left(path.size() - 1));
        return p == path;
    }
};

} // namespace

// Owned jointly by the HttpStandIn, the server and each Connection. The mutex is not recursive, so
// a method that holds it must not call another one that locks it.
struct HttpStandIn::Shared
{
    QMutex mutex;
    QMap<QByteArray, HttpStandInReply> replies;
    QList<Route> routes;
    Handler handler;
    bool neverAnswer = false;
    bool honourKeys = true;
    bool keepRequests = true;
    qint64 maxBody = qint64(64) << 20;
    // The outcome kept per idempotency key (with the method and path it came for).
    QMap<QByteArray, HttpStandInReply> outcomes;
    // Oldest first: a long-running server forgets the oldest keys, as a real
    // service lets kept outcomes expire.
    QList<QByteArray> outcomeOrder;
    QList<HttpStandInRequest> requests;
    int connections = 0;
};

namespace {

struct Credentials
{
    QByteArray certificate;
    QByteArray key;
    QString caFile;
};

bool openssl(const QStringList &arguments)
{
    QByteArray err;
    if (runProgram(QStringLiteral("openssl"), arguments, nullptr, &err) == 0)
        return true;
    qWarning() << "HttpStandIn: openssl" << arguments.value(0) << "failed:" << err;
    return false;
}

// Made once per test program: key generation is the slow part of a TLS test. A
// certificate authority signs the server's certificate, as a site's own CA would.
const Credentials &credentials()
{
    // A function-local static is initialised once even if threads race here. A failure is kept as
    // well: every later call then returns the same empty certificate, on which start() gives up.
    static const Credentials made = [] {
        Credentials c;
        // Static, so that the directory outlives this lambda: certificateFile() hands out a path
        // inside it that clients read later.
        static QTemporaryDir dir;
        if (!dir.isValid())
            return c;
        if (!haveProgram(QStringLiteral("openssl"))) {
            qWarning() << "HttpStandIn: openssl is missing (scripts/install-deps.sh installs it)";
            return c;
        }
        const QString caCert = dir.filePath(QStringLiteral("ca.pem"));
        const QString caKey = dir.filePath(QStringLiteral("ca-key.pem"));
        const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
        const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
        const QString request = dir.filePath(QStringLiteral("cert.csr"));
        const QString extensions = dir.filePath(QStringLiteral("ext.cnf"));
        {
            QFile ext(extensions);
            if (!ext.open(QIODevice::WriteOnly))
                return c;
            ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        }
        const QStringList ec{ "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };
        // Each step needs the files of the one before: a self-signed authority, then a key and
        // signing request for the server, then the server's certificate signed by the authority.
        // The || stops at the first failure.
        if (!openssl(QStringList{ "req", "-x509" } + ec
                     + QStringList{ "-keyout", caKey, "-out", caCert, "-days", "2", "-subj", "/CN=Kelm Test CA",
                                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                    "keyUsage=critical,keyCertSign,cRLSign" })
            || !openssl(QStringList{ "req", "-new" } + ec
                        + QStringList{ "-keyout", keyFile, "-out", request, "-subj", "/CN=127.0.0.1" })
            || !openssl({ "x509", "-req", "-in", request, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial", "-out",
                          certFile, "-days", "2", "-extfile", extensions }))
            return c;
        QFile cert(certFile);
        QFile key(keyFile);
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            c.certificate = cert.readAll();
            c.key = key.readAll();
            c.caFile = caCert;
        }
        return c;
    }();
    return made;
}

// Serves one accepted socket. It is a child of that socket, so the deleteLater on disconnect
// destroys both.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, int number, std::shared_ptr<HttpStandIn::Shared> shared)
        : QObject(socket), m_socket(socket), m_number(number), m_shared(std::move(shared))
    {
        connect(socket, &QIODevice::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onReadyRead()
    {
        // One read may bring part of a request or several requests. An unfinished one stays in the
        // buffer for the next readyRead, and the loop takes out each whole one already there.
        m_buffer += m_socket->readAll();
        while (handleOne()) {
        }
    }

    // Answers a request that cutHttpRequest() turned down and ends the connection. More of that
    // request may still arrive, and m_refused keeps handleOne() from parsing those bytes as a new
    // one.
    void refuse(int status)
    {
        m_buffer.clear();
        m_refused = true;
        m_socket->write("HTTP/1.1 " + QByteArray::number(status)
                        + " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_socket->disconnectFromHost();
    }

    // Takes one request off the front of the buffer and acts on the reply chosen for it. True asks
    // the loop to try again; false means that no whole request is left or that the connection is
    // being ended.
    bool handleOne()
    {
        if (m_refused)
            return false;
        qint64 maxBody = 0;
        {
            QMutexLocker lock(&m_shared->mutex);
            maxBody = m_shared->maxBody;
        }
        HttpStandInRequest request;
        const HttpRequestCut cut = cutHttpRequest(m_buffer, maxBody, &request);
        if (cut.result == HttpRequestCut::Refused)
            refuse(cut.status);
        if (cut.result != HttpRequestCut::Request)
            return false;
        m_buffer.remove(0, cut.consumed);
        request.connection = m_number;
        request.encrypted = qobject_cast<QSslSocket *>(m_socket) != nullptr;

        const HttpStandInReply reply = choose(request);
        if (reply.drop) {
            // abort() closes at once and discards unsent bytes, so the client sees the connection
            // end without a reply to this request.
            m_socket->abort();
            return false;
        }
        // Nothing is sent, but the connection stays open and later requests on it are still read.
        if (!reply.answer)
            return true;
        if (reply.delayMs > 0) {
            // Request and reply are captured by value, since these locals are gone when the timer
            // fires. With this as the context object, the call is dropped if the Connection is
            // destroyed first.
            QTimer::singleShot(reply.delayMs, this, [this, request, reply] { send(request, reply); });
            return true;
        }
        send(request, reply);
        return true;
    }

    // Picks the reply, on the server's thread. The request is recorded first, so requests() also
    // shows those left unanswered. Then setNeverAnswer() wins over everything, and a global
    // handler bypasses idempotency keys, routes and path table.
    HttpStandInReply choose(const HttpStandInRequest &request)
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->keepRequests)
            m_shared->requests.append(request);
        if (m_shared->neverAnswer)
            return HttpStandInReply{ 0, {}, {}, false, false };
        if (m_shared->handler) {
            // Copied under the lock, because setHandler() may replace the original while this one
            // runs. Calling it with the lock held would hang a handler that uses the server's own
            // methods.
            Handler handler = m_shared->handler;
            lock.unlock();
            return handler(request);
        }
        const QByteArray path = pathOf(request.target);
        const QByteArray key = request.header("Idempotency-Key");
        // For example "POST /jobs k1": the same key sent with another method or path counts as
        // new.
        const QByteArray kept = request.method + ' ' + path + ' ' + key;
        const bool keyed = m_shared->honourKeys && !key.isEmpty();
        if (keyed && m_shared->outcomes.contains(kept)) {
            HttpStandInReply again = m_shared->outcomes.value(kept);
            // With status 200 and sentStatus 500 the first request succeeded but its client saw
            // 500; clearing sentStatus lets the retry see 200. A missing or delayed first answer
            // is undone in the same way.
            again.sentStatus = 0;
            again.answer = true;
            again.delayMs = 0;
            return again;
        }
        HttpStandInReply reply{ 404, {}, "no such path", true, false };
        bool routed = false;
        // The first match in the order of adding wins, so an earlier "/a*" hides a later "/a/b" of
        // the same method.
        for (Route &route : m_shared->routes) {
            if (!route.matches(request.method, path))
                continue;
            routed = true;
            ++route.hits;
            if (route.handler) {
                // Once the lock is released another thread may change the route list, so route
                // must not be used after this copy.
                Handler handler = route.handler;
                lock.unlock();
                reply = handler(request);
                lock.relock();
            } else if (!route.script.isEmpty()) {
                // With the script 503, 200 the first request takes 503 off the list and each later
                // one reads 200, as the last entry is not removed. An empty script leaves the 404
                // in place.
                reply = route.script.size() > 1 ? route.script.takeFirst() : route.script.first();
            }
            break;
        }
        // The path table ignores the method, and hands back the 404 for a path it lacks. A matched
        // route keeps the table out, whatever it replied.
        if (!routed)
            reply = m_shared->replies.value(path, reply);
        // Judged by status, not by sentStatus. Other outcomes are not kept, so a retry with the
        // same key reaches the route again.
        if (keyed && reply.status >= 200 && reply.status < 300) {
            static constexpr int maxKeptOutcomes = 10000;
            m_shared->outcomes.insert(kept, reply);
            m_shared->outcomeOrder.append(kept);
            // Repeats return earlier and add nothing here, so map and list stay in step: outcome
            // 10001 pushes out the first.
            while (m_shared->outcomeOrder.size() > maxKeptOutcomes)
                m_shared->outcomes.remove(m_shared->outcomeOrder.takeFirst());
        }
        return reply;
    }

    void send(const HttpStandInRequest &request, const HttpStandInReply &reply)
    {
        const int status = reply.sentStatus > 0 ? reply.sentStatus : reply.status;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
        bool haveLength = false;
        for (const auto &h : reply.headers) {
            // A Content-Length among the reply's headers replaces the computed one. If its value
            // is empty no such header is sent, which gives a reply without a length.
            const bool length = h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
            haveLength = haveLength || length;
            if (!length || !h.second.isEmpty())
                out += h.first + ": " + h.second + "\r\n";
        }
        if (!haveLength)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (reply.close)
            out += "Connection: close\r\n";
        out += "\r\n";
        // A HEAD reply keeps its headers, length included, but a body would be read by the client
        // as the start of the next reply.
        if (request.method != "HEAD")
            out += reply.body;
        m_socket->write(out);
        if (reply.close)
            m_socket->disconnectFromHost();
    }

    using Handler = HttpStandIn::Handler;
    QTcpSocket *m_socket;
    int m_number;
    std::shared_ptr<HttpStandIn::Shared> m_shared;
    QByteArray m_buffer;
    bool m_refused = false;
};

// Makes each socket itself, since a TLS connection needs a QSslSocket from the start. The sockets
// are children of the server and are destroyed with it.
class Server : public QTcpServer
{
public:
    Server(bool tls, std::shared_ptr<HttpStandIn::Shared> shared) : m_tls(tls), m_shared(std::move(shared)) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        int number = 0;
        {
            QMutexLocker lock(&m_shared->mutex);
            number = ++m_shared->connections;
        }
        if (!m_tls) {
            auto *socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            new Connection(socket, number, m_shared);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key have to be set before the handshake starts at the end of this
        // method.
        const Credentials &c = credentials();
        socket->setLocalCertificate(QSslCertificate(c.certificate, QSsl::Pem));
        socket->setPrivateKey(QSslKey(c.key, QSsl::Ec, QSsl::Pem));
        // A client that rejects the certificate just goes away.
        connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
                [](const QList<QSslError> &) {});
        new Connection(socket, number, m_shared);
        socket->startServerEncryption();
    }

private:
    bool m_tls;
    std::shared_ptr<HttpStandIn::Shared> m_shared;
};

} // namespace

// The server is made, run and destroyed on a thread of its own, which tells the
// caller that it listens and that it is gone through semaphores that a thread
// checker sees; a blocking queued call would hand both over inside Qt, unseen.
class HttpStandIn::ServerThread : public QThread
{
public:
    ServerThread(bool tls, std::shared_ptr<Shared> shared, quint16 port)
        : m_tls(tls), m_shared(std::move(shared)), m_port(port)
    {
    }

    //! Starts the thread and waits until the server listens or has failed to.
    bool begin(quint16 &port, QString &error)
    {
        start();
        // Besides waiting, this makes what run() wrote before its release visible here, so the
        // fields read next need no lock.
        m_ready.acquire();
        port = m_port;
        error = m_error;
        return m_listening;
    }

    //! After quit(): returns once the server is destroyed and the thread has ended.
    void finish()
    {
        m_ended.acquire();
        // run() releases the semaphore just before it returns; wait() covers that last stretch, so
        // the QThread can be deleted afterwards.
        wait();
    }

protected:
    void run() override
    {
        {
            // Made here rather than in the constructor, so that the server and its sockets belong
            // to this thread and its event loop.
            Server server(m_tls, m_shared);
            m_listening = server.listen(QHostAddress::LocalHost, m_port);
            m_port = server.serverPort();
            m_error = server.errorString();
            m_ready.release();
            // A failed listen skips the event loop but still releases m_ended, so stop() also
            // works after a failed start().
            if (m_listening)
                exec();
        }
        m_ended.release();
    }

private:
    const bool m_tls;
    const std::shared_ptr<Shared> m_shared;
    quint16 m_port;
    bool m_listening = false;
    QString m_error;
    QSemaphore m_ready;
    QSemaphore m_ended;
};

HttpStandIn::HttpStandIn(Mode mode) : m_mode(mode), m_shared(std::make_shared<Shared>()) {}

HttpStandIn::~HttpStandIn()
{
    stop();
}

// A second call does nothing, which the destructor relies on after an explicit stop(). It must not
// be called from a handler, as it would wait for the very thread it runs on.
void HttpStandIn::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->finish();
    delete m_thread;
    m_thread = nullptr;
}

bool HttpStandIn::start(quint16 port)
{
    // Asking here has the credentials made on the caller's thread, before the first client could
    // be kept waiting for openssl.
    if (m_mode == Tls && credentials().certificate.isEmpty()) {
        qWarning() << "HttpStandIn: no certificate for the TLS variant";
        return false;
    }
    m_thread = new ServerThread(m_mode == Tls, m_shared, port);
    QString error;
    if (!m_thread->begin(m_port, error)) {
        qWarning() << "HttpStandIn: cannot listen:" << error;
        return false;
    }
    return true;
}

quint16 HttpStandIn::port() const
{
    return m_port;
}

void HttpStandIn::setReply(const QByteArray &path, const HttpStandInReply &reply)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->replies.insert(path, reply);
}

// An empty handler gives the choice back to the routes and the path table. A call already under
// way finishes with the old handler.
void HttpStandIn::setHandler(Handler handler)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->handler = std::move(handler);
}

void HttpStandIn::setNeverAnswer(bool never)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->neverAnswer = never;
}

// The new route starts with no hits and goes to the end of the matching order. Outcomes already
// kept stay, so a known key still gets its old reply until clearRoutes().
void HttpStandIn::addRoute(const QByteArray &method, const QByteArray &path, const QList<HttpStandInReply> &script)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.erase(std::remove_if(m_shared->routes.begin(), m_shared->routes.end(),
                                          [&](const Route &r) { return r.method == method && r.path == path; }),
                           m_shared->routes.end());
    m_shared->routes.append(Route{ method, path, script, {}, 0 });
}

void HttpStandIn::addRoute(const QByteArray &method, const QByteArray &path, Handler handler)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.erase(std::remove_if(m_shared->routes.begin(), m_shared->routes.end(),
                                          [&](const Route &r) { return r.method == method && r.path == path; }),
                           m_shared->routes.end());
    m_shared->routes.append(Route{ method, path, {}, std::move(handler), 0 });
}

// Outcomes go too, so that a key used before reaches the routes added next. The path table and the
// global handler stay.
void HttpStandIn::clearRoutes()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.clear();
    m_shared->outcomes.clear();
    m_shared->outcomeOrder.clear();
}

int HttpStandIn::routeHits(const QByteArray &method, const QByteArray &path) const
{
    QMutexLocker lock(&m_shared->mutex);
    for (const Route &route : m_shared->routes) {
        if (route.method == method && route.path == path)
            return route.hits;
    }
    return 0;
}

void HttpStandIn::setHonourIdempotencyKeys(bool honour)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->honourKeys = honour;
}

void HttpStandIn::setKeepRequests(bool keep)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->keepRequests = keep;
}

void HttpStandIn::setMaxBodySize(qint64 bytes)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->maxBody = qMax<qint64>(0, bytes);
}

QList<HttpStandInRequest> HttpStandIn::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

QList<HttpStandInRequest> HttpStandIn::requests(const QByteArray &method, const QByteArray &path) const
{
    QList<HttpStandInRequest> found;
    // requests() takes the lock itself and returns a copy, so this method must not hold the lock.
    // The path is compared exactly, and a '*' has no special meaning here.
    for (const HttpStandInRequest &request : requests()) {
        if (request.method == method && pathOf(request.target) == path)
            found.append(request);
    }
    return found;
}

void HttpStandIn::clearRequests()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->requests.clear();
}

// Uses QDataStream's default version, so a reader has to use a matching one.
QByteArray HttpStandIn::qvariantBody(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

HttpStandInReply HttpStandIn::json(const QVariant &value, int status)
{
    // A QJsonDocument holds an array or an object but no bare value. So 5 is written as "[5]", and
    // dropping the first and last character leaves "5".
    QByteArray text = QJsonDocument(QJsonArray{ QJsonValue::fromVariant(value) }).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // the value without the array around it
    return HttpStandInReply{ status, { { "Content-Type", "application/json" } }, text, true, false };
}

HttpStandInReply HttpStandIn::qvariant(const QVariant &value, int status)
{
    return HttpStandInReply{ status, { { "Content-Type", "application/x-qvariant" } }, qvariantBody(value), true,
                             false };
}

HttpStandInReply HttpStandIn::rangeReply(const HttpStandInRequest &request, const QByteArray &file,
                                         const QByteArray &lastModified)
{
    HttpStandInReply reply;
    if (!lastModified.isEmpty())
        reply.headers.append({ "Last-Modified", lastModified });
    if (request.method == "HEAD") {
        // The body is empty here, so send() would announce a length of 0 without this header.
        reply.headers.append({ "Content-Length", QByteArray::number(file.size()) });
        return reply;
    }
    const QByteArray range = request.header("Range");
    if (!range.startsWith("bytes=")) {
        reply.body = file;
        return reply;
    }
    const QList<QByteArray> ends = range.mid(6).split('-');
    bool okFirst = false, okLast = false;
    const qint64 first = ends.value(0).toLongLong(&okFirst);
    qint64 last = ends.value(1).toLongLong(&okLast);
    // The first byte must lie inside the file: of 50 bytes, 49-60 passes while 50-60 gets 416.
    if (!okFirst || !okLast || first > last || first >= file.size()) {
        reply.status = 416;
        reply.headers.append({ "Content-Range", "bytes */" + QByteArray::number(file.size()) });
        return reply;
    }
    // Both ends are inclusive, hence the + 1 in the slice: 0-99 of a 50-byte file becomes 0-49,
    // which is 50 bytes, with "bytes 0-49/50" as its Content-Range.
    last = qMin<qint64>(last, file.size() - 1);
    reply.status = 206;
    reply.headers.append({ "Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                                + QByteArray::number(file.size()) });
    reply.body = file.mid(int(first), int(last - first + 1));
    return reply;
}

int HttpStandIn::connectionCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->connections;
}

QByteArray HttpStandIn::certificatePem()
{
    return credentials().certificate;
}

QString HttpStandIn::certificateFile()
{
    return credentials().caFile;
}

// Each successful call keeps one more socket open. A result of 0 means that no port could be had.
quint16 HttpStandIn::closedPort()
{
    // A socket bound without listening refuses every connection, and it keeps
    // the port for the rest of the run, so no test running beside this one can
    // take the port and answer in its place.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, and getsockname() reads the choice back, in network byte
    // order.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port); // the socket stays open until the process ends
}

} // namespace TestSupport
