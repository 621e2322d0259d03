/*
 * Answers which servers stand behind the mount points, either from a kept list or by asking the
 * admin service. Both entry points first apply the same freshness test. The blocking one then runs
 * fetch() in the caller's thread, while the other runs it on a separate thread and takes the
 * result back on the context's thread. A list is stored only through keep(), so a failed request
 * changes nothing but the error text.
 */
#include "archive/storagemanagementserver.h"

#include "clients/json/adminjsonclient.h"
#include "data/userdata.h"

#include <QElapsedTimer>
#include <QThread>

namespace Zeq {

Server *Server::instance()
{
    static Server server;
    return &server;
}

Server::Server(Storage::AdminClientFactory factory, Clock clock)
    : m_factory(factory ? std::move(factory)
                        : Storage::AdminClientFactory(
                            [] { return std::make_unique<Admin::JSONClient>(Kelm::UserData::current()); })),
      m_clock(std::move(clock))
{
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

bool Server::fetch(const Storage::AdminClientFactory &factory, QList<Util::ServerInfo> *servers, QString *error)
{
    std::unique_ptr<Admin::JSONClient> client = factory();
    // The error state is reached through static calls, so it is cleared first; an old error would
    // make a good answer count as failed.
    Util::JSONClient::clearLastError();
    const QList<Util::ServerInfo> answer = client ? client->getMountPointServers() : QList<Util::ServerInfo>();
    if (!client || Util::JSONClient::hasError()) {
        *error = client ? Util::JSONClient::lastError() : QStringLiteral("no admin service client");
        return false;
    }
    *servers = answer;
    return true;
}

void Server::keep(const QList<Util::ServerInfo> &servers)
{
    m_error.clear();
    m_valid = true;
    m_servers = servers;
    m_fetchedAt = m_clock();
}

bool Server::mountPointServers(QList<Util::ServerInfo> *servers)
{
    // A list fetched at 1000 ms still serves at 6000 and is asked for anew at 6001.
    if (m_valid && m_clock() - m_fetchedAt <= lifetimeMs) {
        *servers = m_servers;
        return true;
    }
    QList<Util::ServerInfo> answer;
    if (!fetch(m_factory, &answer, &m_error))
        return false;
    keep(answer);
    *servers = answer;
    return true;
}

void Server::readMountPointServers(
    QObject *context,
    std::function<void(bool read, const QList<Util::ServerInfo> &servers, const QString &error)> done)
{
    if (m_valid && m_clock() - m_fetchedAt <= lifetimeMs) {
        const QList<Util::ServerInfo> servers = m_servers;
        // Queued although the list is at hand, so that done does not run before this method
        // returns.
        QMetaObject::invokeMethod(context, [done, servers] { done(true, servers, QString()); }, Qt::QueuedConnection);
        return;
    }
    struct Answer
    {
        bool read = false;
        QList<Util::ServerInfo> servers;
        QString error;
    };
    auto answer = std::make_shared<Answer>();
    const Storage::AdminClientFactory factory = m_factory;
    // The thread works on a copied factory and the shared answer; the server's members change only
    // in the finished handler below.
    QThread *thread = QThread::create([factory, answer] {
        answer->read = fetch(factory, &answer->servers, &answer->error);
    });
    thread->setObjectName(QStringLiteral("mount point servers"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, [this, answer, done] {
        if (answer->read)
            keep(answer->servers);
        else
            m_error = answer->error;
        done(answer->read, answer->servers, answer->error);
    });
    thread->start();
}

} // namespace Zeq
