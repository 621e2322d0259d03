#pragma once

#include "player/cachelrulayer.h"

namespace Cache {

//! Keeps the most recently used blocks in memory.
class MemLayer : public AbstractLRULayer
{
public:
    MemLayer(quint32 blockSize, quint32 maxBlocks);

    int blockCount() const override;

protected:
    QByteArray readBlock(const BlockId &id) override;
    void writeBlock(qint64 age, const BlockId &id, const QByteArray &data) override;
    void removeBlock(const BlockId &id) override;

private:
    QMap<BlockId, QByteArray> m_blocks;
};

} // namespace Cache
