/*
 * Turns an "http" URL into a cache device in three steps: the path is checked, the query picks the
 * stack, and that stack maps the URL text to a file id. A refused path or a null id gives a null
 * device and a warning.
 */
#include "player/cacheurlopener.h"

#include "player/cache.h"
#include "player/cacheiodevice.h"
#include "util/httplogmask.h"

#include <QDebug>
#include <QUrlQuery>

CacheUrlOpener::CacheUrlOpener(Cache::Cache *primary, Cache::Cache *index) : m_primary(primary), m_index(index)
{
}

bool CacheUrlOpener::isSafeProxyPath(const QString &decodedPath)
{
    if (decodedPath.contains(QLatin1Char('?')) || decodedPath.contains(QLatin1Char('#'))
        || decodedPath.contains(QLatin1Char('\\')) || decodedPath.contains(QChar(0)))
        return false;
    const QStringList segments = decodedPath.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // Whole segments are compared, so "/a/../b" is refused while "/a..b" passes.
        if (segment == QLatin1String(".."))
            return false;
    }
    return true;
}

std::unique_ptr<QIODevice> CacheUrlOpener::createDevice(const QUrl &url)
{
    if (url.scheme() != QLatin1String("http"))
        return Media::UrlOpener::createDevice(url);
    // The check needs the decoded path: "%2e%2e" shows up as ".." only after decoding.
    if (!isSafeProxyPath(url.path(QUrl::FullyDecoded))) {
        qWarning() << "CacheUrlOpener: refusing proxy path" << HttpLog::url(url);
        return nullptr;
    }
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    // Only the exact value "true" selects the index stack; a missing item or "1" means the primary
    // one.
    const bool index = query.queryItemValue(QStringLiteral("index")) == QLatin1String("true");
    Cache::Cache *stack = index ? m_index : m_primary;
    const QString text = url.toString();
    const QUuid id = stack->urlToFileId(text);
    if (id.isNull()) {
        qWarning() << (index ? "CacheUrlOpener: bad url for proxy file index cache"
                             : "CacheUrlOpener: bad url for proxy file cache");
        return nullptr;
    }
    return std::make_unique<Cache::IODevice>(stack, id, text);
}
