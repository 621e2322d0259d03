#include "archive/storagemanagementserver.h"

#include "clients/json/adminjsonclient.h"
#include "data/userdata.h"

#include <QElapsedTimer>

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

bool Server::mountPointServers(QList<Util::ServerInfo> *servers)
{
    if (m_valid && m_clock() - m_fetchedAt <= lifetimeMs) {
        *servers = m_servers;
        return true;
    }
    std::unique_ptr<Admin::JSONClient> client = m_factory();
    Util::JSONClient::clearLastError();
    const QList<Util::ServerInfo> answer = client ? client->getMountPointServers() : QList<Util::ServerInfo>();
    if (!client || Util::JSONClient::hasError()) {
        m_error = client ? Util::JSONClient::lastError() : QStringLiteral("no admin service client");
        return false;
    }
    m_error.clear();
    m_valid = true;
    m_servers = answer;
    m_fetchedAt = m_clock();
    *servers = answer;
    return true;
}

} // namespace Zeq
