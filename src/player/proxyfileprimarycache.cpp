/*
 * Builds the block cache stack for proxy media and decides when cached blocks of a file are stale.
 * Blocks may be dropped at two moments: when a location is registered, as the settings direct, and
 * when the HTTP layer reports a file stamp to onStamp(). The last stamp of each file is kept in
 * memory, and in the file layer if there is one, so that blocks on disk can be matched against the
 * server in a later run.
 */
#include "player/proxyfileprimarycache.h"

#include "player/cachefilelayer.h"
#include "player/cachehttplayer.h"
#include "player/cachememlayer.h"
#include "player/cacheprefetchlayer.h"
#include "util/httplogmask.h"

#include <QDebug>
#include <QUrl>

ProxyFilePrimaryCache::ProxyFilePrimaryCache(const ProxyFileCacheConfig &config)
{
    m_httpLayer = new ::Cache::HttpLayer(config.blockSize, config.timeoutMs);
    addLayer(m_httpLayer);
    if (!config.fileCacheEnabled || config.fileBlocks == 0 || config.cacheDir.isEmpty()) {
        qDebug() << "ProxyFilePrimaryCache: file cache disabled";
    } else {
        qDebug() << "ProxyFilePrimaryCache: cache dir is" << config.cacheDir;
        m_fileLayer = new ::Cache::FileLayer(QDir(config.cacheDir), config.blockSize, config.fileBlocks);
        addLayer(m_fileLayer);
    }
    addLayer(new ::Cache::MemLayer(config.blockSize, config.memBlocks));
    addLayer(new ::Cache::PrefetchLayer(config.blockSize, config.prefetchBlocks));
    // Set last, so that m_fileLayer has its final value before onStamp() can run.
    m_httpLayer->setStampObserver(
        [this](const QUuid &fileId, const ::Cache::FileStamp &stamp) { onStamp(fileId, stamp); });
}

QUuid ProxyFilePrimaryCache::fileIdForUrl(const QString &url)
{
    // The namespace must not change: ids are derived from it, and blocks stored under the old ids
    // would no longer be found.
    static const QUuid ns(QStringLiteral("{bbb3e1d0-f2b8-4f82-85d9-03e619f3cb1a}"));
    const QUrl parsed(url);
    // Only the decoded path counts, not host, port or query: the same path on two servers shares
    // one id, as do \"%41\" and \"A\". An invalid URL or an empty path gives a null id.
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (!parsed.isValid() || path.isEmpty())
        return QUuid();
    return QUuid::createUuidV5(ns, path.toUtf8());
}

ProxyFilePrimaryCache::~ProxyFilePrimaryCache()
{
    // Done here and not left to the base class, because the observer holds this object and uses
    // m_stamps and m_stampMutex, which are gone by the time the base destructor runs.
    removeLayers();
    m_httpLayer = nullptr;
    m_fileLayer = nullptr;
}

QUuid ProxyFilePrimaryCache::urlToFileId(const QString &url)
{
    return fileIdForUrl(url);
}

void ProxyFilePrimaryCache::addFileLocation(const QUuid &fileId, const QString &url)
{
    qDebug() << "PRIMARY:" << HttpLog::url(QUrl(url));
    ::Cache::Cache::addFileLocation(fileId, url);
    Settings *settings = Settings::instance();
    // Both settings are read at each registration, so a change applies from the next one. This one
    // wins: it drops the blocks without asking whether the file changed.
    const bool clearOnReload =
        settings->value(ProxyFileCacheConfig::key("clear-cache-on-reload"), false, Settings::LocalStore).toBool();
    const bool clearIfChanged =
        settings->value(ProxyFileCacheConfig::key("clear-cache-on-reload-if-changed"), true, Settings::LocalStore)
            .toBool();
    if (clearOnReload) {
        removeFile(fileId);
        return;
    }
    if (!clearIfChanged)
        return;
    // One layer that reports a change is enough, as removeFile() is called on the whole cache and
    // not on that layer.
    for (::Cache::HttpLayer *layer : httpLayers()) {
        if (layer->hasChanged(fileId)) {
            removeFile(fileId);
            break;
        }
    }
}

void ProxyFilePrimaryCache::onStamp(const QUuid &fileId, const ::Cache::FileStamp &stamp)
{
    ::Cache::FileStamp known;
    bool have = false;
    {
        // The lock covers only the map; it is released before the file layer is asked and before
        // blocks are removed, so neither runs under it.
        QMutexLocker lock(&m_stampMutex);
        const auto it = m_stamps.constFind(fileId);
        if (it != m_stamps.constEnd()) {
            known = it.value();
            have = true;
        }
    }
    if (!have && m_fileLayer) {
        // Reached when this run has no stamp for the file yet: the one kept beside the blocks on
        // disk tells which version they came from.
        known = m_fileLayer->storedStamp(fileId);
        have = known.isValid();
    }
    {
        QMutexLocker lock(&m_stampMutex);
        m_stamps.insert(fileId, stamp);
    }
    // A server that tells no version leaves a replaced file of the same size
    // looking the same: its blocks are fetched again at each open.
    if (have && known == stamp && !stamp.modified.isEmpty())
        return;
    // Blocks of unknown origin, or of a file the server has since replaced,
    // would play the wrong bytes.
    if (have && known != stamp)
        qInfo() << "ProxyFilePrimaryCache: proxy file changed on the server, dropping its cached blocks"
                << stamp.server << stamp.path << known.size << "->" << stamp.size;
    // Also reached when no earlier stamp is known. The new stamp is stored only after the removal,
    // so it describes the blocks fetched from now on.
    removeFile(fileId);
    if (m_fileLayer)
        m_fileLayer->storeStamp(fileId, stamp);
}
