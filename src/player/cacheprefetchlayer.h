#pragma once

#include "player/cachelayer.h"

#include <QMap>

#include <memory>

namespace Cache {

class Prefetcher;

//! The top layer of a stack: holds nothing, but tells a per-file read-ahead
//! thread where each reader is, so the next blocks load into the layer below
//! while the player decodes.
class PrefetchLayer : public Layer
{
public:
    PrefetchLayer(quint32 blockSize, quint32 count);
    ~PrefetchLayer() override;

    qint64 fileSize(const QUuid &fileId) override;
    QByteArray getBlock(const BlockId &id) override;
    void putBlock(const BlockId &id, const QByteArray &data) override;

    quint32 count() const { return m_count; }
    int prefetcherCount();

private:
    quint32 m_count;
    QMutex m_prefetchMutex;
    QMap<QUuid, std::shared_ptr<Prefetcher>> m_prefetchers;
};

} // namespace Cache
