#pragma once

#include "player/cache.h"
#include "player/proxyfilecacheconfig.h"

//! The block cache stack of seek-index files: HTTP, memory, read-ahead.
//! Index files change as a recording grows, so every open reads them afresh.
class ProxyFileIndexFileCache : public ::Cache::Cache
{
public:
    explicit ProxyFileIndexFileCache(const ProxyFileCacheConfig &config);

    QUuid urlToFileId(const QString &url) override;
    void addFileLocation(const QUuid &fileId, const QString &url) override;
};
