#pragma once

#include "player/cachelayer.h"

#include <QMap>

namespace Cache {

//! A layer that keeps at most a fixed number of blocks and evicts the least
//! recently used one first. Every block it lists has one age of its own; a
//! smaller age means less recently used.
class AbstractLRULayer : public Layer
{
public:
    AbstractLRULayer(quint32 blockSize, quint32 maxBlocks);

    //! These layers never know sizes.
    qint64 fileSize(const QUuid &fileId) override;
    QByteArray getBlock(const BlockId &id) override;
    //! Removes every listed block of the file.
    void removeFile(const QUuid &fileId) override;
    void putBlock(const BlockId &id, const QByteArray &data) override;

    virtual int blockCount() const = 0;

    //! Lists a block already in the store with the age it had; false when the
    //! age or the block is listed already.
    bool addExistingBlock(qint64 age, const BlockId &id);

    quint32 maxBlocks() const { return m_maxBlocks; }
    qint64 nextAge() const;
    int listedCount() const;
    //! The age of a listed block, -1 when it is not listed.
    qint64 ageOf(const BlockId &id) const;

protected:
    virtual QByteArray readBlock(const BlockId &id) = 0;
    virtual void writeBlock(qint64 age, const BlockId &id, const QByteArray &data) = 0;
    //! Takes the block out of the age lists; subclasses then drop their copy.
    virtual void removeBlock(const BlockId &id);
    void discardBlock(const BlockId &id) override;

private:
    //! Evicts until one more block fits (a layer of 0 blocks keeps one).
    void makeRoom();

    quint32 m_maxBlocks;
    qint64 m_nextAge = 0;
    QMap<BlockId, qint64> m_ageOf;
    QMap<qint64, BlockId> m_byAge;
};

} // namespace Cache
