/*
 * Builds thumbnail URLs from a base address that a replaceable function supplies; the mutex guards
 * that function, which may be set and asked for on different threads.
 */
#include "assetio/thumbnailurl.h"

#include "data/resourcelocation.h"

#include <QMutex>

namespace {

QMutex sourceMutex;
std::function<QString()> &source()
{
    static std::function<QString()> f;
    return f;
}

} // namespace

namespace AssetIO {

void setProxyServerUrlSource(std::function<QString()> f)
{
    QMutexLocker lock(&sourceMutex);
    source() = std::move(f);
}

QString proxyServerUrl()
{
    // The function is copied under the lock and called after its release, so a slow source blocks
    // nobody and one that calls back into these functions cannot deadlock.
    std::function<QString()> f;
    {
        QMutexLocker lock(&sourceMutex);
        f = source();
    }
    return f ? f() : QString();
}

QString thumbnailUrl(const QString &thumbnailName)
{
    if (thumbnailName.isEmpty())
        return QString();
    return proxyServerUrl() + ResourceLocation::pathFor(ResourceLocation::Images, thumbnailName);
}

} // namespace AssetIO
