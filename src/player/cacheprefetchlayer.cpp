/*
 * Answers getBlock with an empty array and uses the request only to steer a prefetcher for that
 * file. Prefetchers are created on a file's first request, when a next layer exists, and stay in a
 * map guarded by m_prefetchMutex.
 */
#include "player/cacheprefetchlayer.h"

#include "player/cacheprefetcher.h"

namespace Cache {

PrefetchLayer::PrefetchLayer(quint32 blockSize, quint32 count) : Layer(blockSize), m_count(count)
{
}

PrefetchLayer::~PrefetchLayer()
{
    QMutexLocker lock(&m_prefetchMutex);
    m_prefetchers.clear();
}

qint64 PrefetchLayer::fileSize(const QUuid &)
{
    return -1;
}

void PrefetchLayer::putBlock(const BlockId &, const QByteArray &)
{
}

int PrefetchLayer::prefetcherCount()
{
    QMutexLocker lock(&m_prefetchMutex);
    return m_prefetchers.size();
}

QByteArray PrefetchLayer::getBlock(const BlockId &id)
{
    // This reference keeps the prefetcher alive for request() after the lock is gone, even if
    // another caller erases it from the map meanwhile.
    std::shared_ptr<Prefetcher> prefetcher;
    QList<std::shared_ptr<Prefetcher>> retired;
    {
        QMutexLocker lock(&m_prefetchMutex);
        prefetcher = m_prefetchers.value(id.fileId);
        // Idle prefetchers are swept only when a file without one is requested; repeated requests
        // for a known file skip the scan.
        if (!prefetcher && next()) {
            for (auto it = m_prefetchers.begin(); it != m_prefetchers.end();) {
                if (it.value()->isIdle()) {
                    retired.append(it.value());
                    it = m_prefetchers.erase(it);
                } else {
                    ++it;
                }
            }
            prefetcher = std::make_shared<Prefetcher>(next(), blockSize(), m_count, id.fileId);
            m_prefetchers.insert(id.fileId, prefetcher);
        }
    }
    // Idle prefetchers stop at once; they are ended outside the lock all the same.
    retired.clear();
    if (prefetcher)
        prefetcher->request(id.index);
    return QByteArray();
}

} // namespace Cache
