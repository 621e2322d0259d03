/*
 * Ties the two cache stacks to the process-wide URL opener and builds the URLs that are read
 * through it. The constructor makes the stacks first, since the opener takes raw pointers to both,
 * then installs the opener and publishes the request timeout. The destructor undoes both.
 */
#include "player/proxyfilecache.h"

#include "data/resourcelocation.h"
#include "player/cacheurlopener.h"
#include "player/proxyfileindexfilecache.h"
#include "player/proxyfileprimarycache.h"

#include <QDebug>

#include <atomic>

namespace {

// Atomic because the static requestTimeoutMs() reads it without a lock; it starts at the config's
// default so that it is valid before a cache exists.
std::atomic<int> g_requestTimeoutMs{ ProxyFileCacheConfig().timeoutMs };

} // namespace

ProxyFileCache::ProxyFileCache() : ProxyFileCache(ProxyFileCacheConfig::fromSettings())
{
}

ProxyFileCache::ProxyFileCache(const ProxyFileCacheConfig &config)
    : m_primaryCache(std::make_unique<ProxyFilePrimaryCache>(config))
    , m_indexCache(std::make_unique<ProxyFileIndexFileCache>(config))
{
    m_opener = new CacheUrlOpener(m_primaryCache.get(), m_indexCache.get());
    Media::UrlOpener::setInstance(m_opener);
    m_previousTimeoutMs = g_requestTimeoutMs.exchange(config.timeoutMs);
}

int ProxyFileCache::requestTimeoutMs()
{
    return g_requestTimeoutMs;
}

ProxyFileCache::~ProxyFileCache()
{
    // An opener installed by someone else since then is left in place. This body runs before the
    // unique_ptr members are destroyed, so the stacks still exist during the swap.
    if (Media::UrlOpener::instance() == m_opener)
        Media::UrlOpener::setInstance(new Media::UrlOpener);
    g_requestTimeoutMs = m_previousTimeoutMs;
}

QUrl ProxyFileCache::proxyUrl(const QString &host, quint16 port, const QString &proxyName)
{
    bool control = false;
    for (const QChar c : proxyName)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7f;
    // The name must stay one path segment. The test for \"..\" matches anywhere, so \"a..b\" is
    // refused too.
    if (proxyName.isEmpty() || control || proxyName.contains(QLatin1Char('/')) || proxyName.contains(QLatin1Char('\\'))
        || proxyName.contains(QLatin1String("..")) || proxyName.contains(QLatin1Char('?'))
        || proxyName.contains(QLatin1Char('#'))) {
        qWarning() << "ProxyFileCache::proxyUrl: refusing proxy name" << proxyName.left(80);
        return QUrl();
    }
    const QString location = ResourceLocation::forProxy(proxyName);
    // A location that starts with a slash has an empty bucket part, which would put a double slash
    // in the path below.
    if (location.startsWith(QLatin1Char('/'))) {
        qWarning() << "ProxyFileCache::proxyUrl: no bucket for proxy name" << proxyName.left(80);
        return QUrl();
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    // DecodedMode takes a percent sign literally: \"a%20b\" is sent as \"a%2520b\" and so still
    // names the same file.
    url.setPath(QStringLiteral("/proxy/") + location, QUrl::DecodedMode);
    return url;
}
