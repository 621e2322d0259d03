/*
 * Builds a block cache stack with no file layer for index files, and drops a file's blocks each
 * time its location is registered. Ids come from the same function as in ProxyFilePrimaryCache, so
 * one URL has the same id in both stacks.
 */
#include "player/proxyfileindexfilecache.h"

#include "player/cachehttplayer.h"
#include "player/cachememlayer.h"
#include "player/cacheprefetchlayer.h"
#include "player/proxyfileprimarycache.h"
#include "util/httplogmask.h"

#include <QDebug>
#include <QUrl>

ProxyFileIndexFileCache::ProxyFileIndexFileCache(const ProxyFileCacheConfig &config)
{
    addLayer(new ::Cache::HttpLayer(config.blockSize, config.timeoutMs));
    addLayer(new ::Cache::MemLayer(config.blockSize, config.memBlocks));
    addLayer(new ::Cache::PrefetchLayer(config.blockSize, config.prefetchBlocks));
}

QUuid ProxyFileIndexFileCache::urlToFileId(const QString &url)
{
    return ProxyFilePrimaryCache::fileIdForUrl(url);
}

void ProxyFileIndexFileCache::addFileLocation(const QUuid &fileId, const QString &url)
{
    qDebug() << "INDEX:" << HttpLog::url(QUrl(url));
    ::Cache::Cache::addFileLocation(fileId, url);
    // Without this, blocks kept from an earlier open would hide what has been added to the index
    // since.
    removeFile(fileId);
}
