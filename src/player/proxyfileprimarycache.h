#pragma once

#include "player/cache.h"
#include "player/cachefilestamp.h"
#include "player/proxyfilecacheconfig.h"

#include <QDir>
#include <QMap>
#include <QMutex>

namespace Cache {
class FileLayer;
class HttpLayer;
}

//! The block cache stack of proxy media files: HTTP, block files (when
//! enabled), memory, read-ahead. It decides at each open whether the blocks
//! cached for a file may be reused: only while the server, path, size and
//! modification time the server reports match those the blocks came with.
class ProxyFilePrimaryCache : public ::Cache::Cache
{
public:
    explicit ProxyFilePrimaryCache(const ProxyFileCacheConfig &config);
    //! Ends the layers' read-ahead threads before the stamps they report to go.
    ~ProxyFilePrimaryCache() override;

    QUuid urlToFileId(const QString &url) override;
    void addFileLocation(const QUuid &fileId, const QString &url) override;

    //! The file identity of a proxy URL: a name-based uuid of its decoded path.
    static QUuid fileIdForUrl(const QString &url);
    ::Cache::FileLayer *fileLayer() const { return m_fileLayer; }
    ::Cache::HttpLayer *httpLayer() const { return m_httpLayer; }

private:
    void onStamp(const QUuid &fileId, const ::Cache::FileStamp &stamp);

    ::Cache::HttpLayer *m_httpLayer = nullptr;
    ::Cache::FileLayer *m_fileLayer = nullptr;
    QMutex m_stampMutex;
    QMap<QUuid, ::Cache::FileStamp> m_stamps;
};
