#include "support/httpstandin.h"

#include "support/testsupport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

namespace TestSupport {

QByteArray HttpStandInRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool HttpStandInRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct HttpStandIn::Shared
{
    QMutex mutex;
    QMap<QByteArray, HttpStandInReply> replies;
    Handler handler;
    bool neverAnswer = false;
    QList<HttpStandInRequest> requests;
    int connections = 0;
};

namespace {

struct Credentials
{
    QByteArray certificate;
    QByteArray key;
    QString certificateFile;
};

// Made once per test program: key generation is the slow part of a TLS test.
const Credentials &credentials()
{
    static const Credentials made = [] {
        Credentials c;
        static QTemporaryDir dir;
        if (!dir.isValid())
            return c;
        if (!haveProgram(QStringLiteral("openssl"))) {
            qWarning() << "HttpStandIn: openssl is missing (scripts/install-deps.sh installs it)";
            return c;
        }
        const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
        const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
        QByteArray err;
        const int status = runProgram(QStringLiteral("openssl"),
                                      { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                        "-nodes", "-keyout", keyFile, "-out", certFile, "-days", "2", "-subj",
                                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" },
                                      nullptr, &err);
        if (status != 0) {
            qWarning() << "HttpStandIn: openssl failed:" << err;
            return c;
        }
        QFile cert(certFile);
        QFile key(keyFile);
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            c.certificate = cert.readAll();
            c.key = key.readAll();
            c.certificateFile = certFile;
        }
        return c;
    }();
    return made;
}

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
        m_buffer += m_socket->readAll();
        while (handleOne()) {
        }
    }

    bool handleOne()
    {
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        HttpStandInRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        if (m_buffer.size() < end + 4 + length)
            return false;
        request.body = m_buffer.mid(end + 4, int(length));
        m_buffer.remove(0, end + 4 + int(length));
        request.connection = m_number;
        request.encrypted = qobject_cast<QSslSocket *>(m_socket) != nullptr;

        HttpStandInReply reply;
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requests.append(request);
            if (m_shared->neverAnswer)
                return true;
            if (m_shared->handler) {
                Handler handler = m_shared->handler;
                lock.unlock();
                reply = handler(request);
            } else {
                const int query = request.target.indexOf('?');
                const QByteArray path = query < 0 ? request.target : request.target.left(query);
                reply = m_shared->replies.value(path, HttpStandInReply{ 404, {}, "no such path", true, false });
            }
        }
        if (!reply.answer)
            return true;
        send(request, reply);
        return true;
    }

    void send(const HttpStandInRequest &request, const HttpStandInReply &reply)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        bool haveLength = false;
        for (const auto &h : reply.headers) {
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
};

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

HttpStandIn::HttpStandIn(Mode mode) : m_mode(mode), m_shared(std::make_shared<Shared>()) {}

HttpStandIn::~HttpStandIn()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool HttpStandIn::start()
{
    if (m_mode == Tls && credentials().certificate.isEmpty()) {
        qWarning() << "HttpStandIn: no certificate for the TLS variant";
        return false;
    }
    m_thread = new QThread;
    m_thread->start();
    auto *server = new Server(m_mode == Tls, m_shared);
    server->moveToThread(m_thread);
    m_server = server;
    bool listening = false;
    QMetaObject::invokeMethod(
        server,
        [server, &listening] {
            listening = server->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        qWarning() << "HttpStandIn: cannot listen:" << server->errorString();
        return false;
    }
    m_port = server->serverPort();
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

QList<HttpStandInRequest> HttpStandIn::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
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
    return credentials().certificateFile;
}

quint16 HttpStandIn::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace TestSupport
