#pragma once

#include "archive/getmediaspacesop.h"
#include "data/serverinfo.h"

#include <functional>

namespace Zeq {

//! The storage servers behind the mount points, from the admin service, cached
//! for five seconds so that a burst of questions costs one request. A failed
//! request is not cached: the next question asks again.
class Server
{
public:
    using Clock = std::function<qint64()>;
    static constexpr int lifetimeMs = 5000;

    static Server *instance();
    //! Defaults: the signed-in user's admin client and a monotonic clock.
    explicit Server(Storage::AdminClientFactory factory = {}, Clock clock = {});

    //! False (with lastError()) when the list could not be read.
    bool mountPointServers(QList<Util::ServerInfo> *servers);
    QString lastError() const { return m_error; }

private:
    Storage::AdminClientFactory m_factory;
    Clock m_clock;
    bool m_valid = false;
    qint64 m_fetchedAt = 0;
    QList<Util::ServerInfo> m_servers;
    QString m_error;
};

} // namespace Zeq
