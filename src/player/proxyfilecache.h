#pragma once

#include "player/proxyfilecacheconfig.h"

#include <QUrl>

#include <memory>

class CacheUrlOpener;
class ProxyFileIndexFileCache;
class ProxyFilePrimaryCache;

//! Makes "http" proxy URLs readable for the media readers: builds the two
//! block cache stacks (proxy media, seek indexes) and installs the URL opener
//! that serves them. One lives from start-up to the end of the run.
class ProxyFileCache
{
public:
    //! The stacks from the settings.
    ProxyFileCache();
    explicit ProxyFileCache(const ProxyFileCacheConfig &config);
    //! Puts a plain opener back before the stacks go, so no opener is left
    //! pointing at them.
    virtual ~ProxyFileCache();
    ProxyFileCache(const ProxyFileCache &) = delete;
    ProxyFileCache &operator=(const ProxyFileCache &) = delete;

    ProxyFilePrimaryCache *primaryCache() const { return m_primaryCache.get(); }
    ProxyFileIndexFileCache *indexCache() const { return m_indexCache.get(); }

    //! "http://host:port/proxy/<bucket>/<name>" with the name percent-encoded;
    //! an invalid URL (with a warning) for a name that is empty, holds a path
    //! separator, "..", "?", "#" or a control character.
    static QUrl proxyUrl(const QString &host, quint16 port, const QString &proxyName);
    //! How long a proxy request of the cache in use waits for its server: the
    //! wait a player names while it opens a proxy. The configured default
    //! when no cache is built.
    static int requestTimeoutMs();

private:
    std::unique_ptr<ProxyFilePrimaryCache> m_primaryCache;
    std::unique_ptr<ProxyFileIndexFileCache> m_indexCache;
    CacheUrlOpener *m_opener = nullptr;
    int m_previousTimeoutMs = 0;
};
