/*
 * Stores block bytes in a map of shared arrays, while the base class decides what is evicted.
 */
#include "player/cachememlayer.h"

namespace Cache {

MemLayer::MemLayer(quint32 blockSize, quint32 maxBlocks) : AbstractLRULayer(blockSize, maxBlocks)
{
}

int MemLayer::blockCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_blocks.size();
}

QByteArray MemLayer::readBlock(const BlockId &id)
{
    // An absent id gives a null array, which getBlock treats as a miss.
    return m_blocks.value(id);
}

void MemLayer::writeBlock(qint64, const BlockId &id, const QByteArray &data)
{
    m_blocks.insert(id, data);
}

void MemLayer::removeBlock(const BlockId &id)
{
    AbstractLRULayer::removeBlock(id);
    m_blocks.remove(id);
}

} // namespace Cache
