#pragma once

#include "archive/getmediaspacesop.h"
#include "data/serverinfo.h"

#include <functional>

class QObject;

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
    //! The list for a window: asked on a thread of its own (the cached list when
    //! fresh); \a done runs on \a context's thread with whether it was read, the
    //! list and why not, unless \a context is gone. The server must outlive \a context.
    void readMountPointServers(
        QObject *context,
        std::function<void(bool read, const QList<Util::ServerInfo> &servers, const QString &error)> done);
    QString lastError() const { return m_error; }

private:
    //! The request itself, on any thread.
    static bool fetch(const Storage::AdminClientFactory &factory, QList<Util::ServerInfo> *servers, QString *error);
    void keep(const QList<Util::ServerInfo> &servers);

    Storage::AdminClientFactory m_factory;
    Clock m_clock;
    bool m_valid = false;
    qint64 m_fetchedAt = 0;
    QList<Util::ServerInfo> m_servers;
    QString m_error;
};

} // namespace Zeq
