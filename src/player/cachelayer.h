#pragma once

#include "player/cacheblockid.h"

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <set>

namespace Cache {

//! One layer of a block cache stack. A read asks this layer for each block of
//! the range; a block the layer does not hold is read from the layer below,
//! offered to this layer and passed up. Block contents are shared QByteArrays;
//! a null or empty array means "no block".
class Layer
{
public:
    //! The largest block a stack uses; larger sizes are cut to it.
    static constexpr quint32 MaxBlockSize = 256u * 1024 * 1024;

    explicit Layer(quint32 blockSize);
    virtual ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    //! Forgets every block of the file held here.
    virtual void removeFile(const QUuid &fileId);
    //! The size of the file as far as this layer knows it, -1 when unknown.
    virtual qint64 fileSize(const QUuid &fileId) = 0;
    //! The block when this layer holds it, else a null array.
    virtual QByteArray getBlock(const BlockId &id) = 0;
    //! Offers a block read from below.
    virtual void putBlock(const BlockId &id, const QByteArray &data) = 0;

    quint32 blockSize() const { return m_blockSize; }
    Layer *next() const { return m_next; }

    //! The file's size from the first layer, going down, that knows it.
    qint64 totalFileSize(const QUuid &fileId);
    qint64 blockOffset(int index) const { return qint64(m_blockSize) * index; }
    //! The bytes the block should hold; -1 (with a warning) when the size is unknown.
    int blockLength(const BlockId &id);
    //! The bytes of the range, cut to the file; null when any block is missing.
    QByteArray read(const Range &range);
    //! One whole block, read from below when this layer lacks it.
    QByteArray block(const BlockId &id);
    //! Makes sure every block of the range is held here (for read-ahead).
    bool fetch(const Range &range);

protected:
    //! Drops a held block whose length turned out wrong; called with the mutex held.
    virtual void discardBlock(const BlockId &id);

    //! Guards what a layer stores and the blocks in flight.
    mutable QMutex m_mutex;

private:
    friend class Cache;
    void setNext(Layer *next) { m_next = next; }
    qint64 knownSize(const QUuid &fileId);
    QByteArray block(const BlockId &id, int expectedLength);
    QByteArray fetchBlock(const BlockId &id, int expectedLength);
    //! The size of block `index` of a file of `size` bytes.
    int lengthOf(qint64 size, qint64 index) const;

    quint32 m_blockSize;
    Layer *m_next = nullptr;
    QWaitCondition m_fetched;
    std::set<BlockId> m_inFlight;
};

} // namespace Cache
