#pragma once

// Header only: the includer links the player library.

#include "player/cacheurlopener.h"
#include "player/proxyfilecache.h"
#include "player/proxyfileindexfilecache.h"
#include "player/proxyfileprimarycache.h"

#include <QIODevice>
#include <QUrl>

#include <memory>

namespace TestSupport {

//! The proxy cache's opener with the proxy server moved to a stand-in's port:
//! the player builds its proxy URLs with the port the servers name.
class ProxyStandInOpener : public CacheUrlOpener
{
public:
    ProxyStandInOpener(ProxyFileCache &cache, quint16 port)
        : CacheUrlOpener(cache.primaryCache(), cache.indexCache()), m_port(port)
    {
    }
    std::unique_ptr<QIODevice> createDevice(const QUrl &url) override
    {
        QUrl moved(url);
        if (moved.scheme() == QLatin1String("http"))
            moved.setPort(m_port);
        return CacheUrlOpener::createDevice(moved);
    }

private:
    quint16 m_port;
};

} // namespace TestSupport
