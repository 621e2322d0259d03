/*
 * Serves byte ranges from a stack of block layers. read and fetch cut a range into blocks of this
 * layer's size and ask block() for each; on a miss the same bytes are read from the layer below.
 * The mutex guards the store and the set of blocks in flight, and is released while the layer
 * below is read, so a slow block does not hold up readers of others. A layer with nothing below it
 * has getBlock called directly, without the mutex.
 */
#include "player/cachelayer.h"

#include "util/stoprequest.h"

#include <QDebug>

#include <limits>

namespace Cache {

namespace
{
constexpr unsigned long StopCheckMs = 10;
} // namespace

Layer::Layer(quint32 blockSize) : m_blockSize(blockSize)
{
    // A size of 0 would make lengthOf, read and fetch divide by zero.
    if (blockSize == 0 || blockSize > MaxBlockSize) {
        qWarning() << "Cache::Layer: block size" << blockSize << "out of range, using" << qBound(1u, blockSize, MaxBlockSize);
        m_blockSize = qBound(1u, blockSize, MaxBlockSize);
    }
}

Layer::~Layer() = default;

void Layer::removeFile(const QUuid &)
{
}

void Layer::discardBlock(const BlockId &)
{
}

qint64 Layer::totalFileSize(const QUuid &fileId)
{
    const qint64 size = fileSize(fileId);
    if (size == -1 && m_next)
        return m_next->totalFileSize(fileId);
    return size;
}

qint64 Layer::knownSize(const QUuid &fileId)
{
    qint64 size = fileSize(fileId);
    if (size == -1 && m_next)
        size = m_next->totalFileSize(fileId);
    return size;
}

// For size 10 and blocks of 4, indexes 0 and 1 give 4, index 2 gives 2 and index 3 gives 0; for
// size 8, index 2 gives 0.
int Layer::lengthOf(qint64 size, qint64 index) const
{
    const qint64 lastIndex = size / m_blockSize;
    if (index != lastIndex)
        return index < lastIndex ? int(m_blockSize) : 0;
    return int(size - qint64(m_blockSize) * lastIndex);
}

int Layer::blockLength(const BlockId &id)
{
    const qint64 size = knownSize(id.fileId);
    if (size < 0) {
        qWarning() << "Cache::Layer failed to get file size";
        return -1;
    }
    if (id.index < 0)
        return 0;
    return lengthOf(size, id.index);
}

QByteArray Layer::read(const Range &range)
{
    const qint64 size = knownSize(range.fileId);
    if (size < 0) {
        qWarning() << "file is unknown to cache" << range.fileId;
        return QByteArray();
    }
    if (range.offset < 0 || range.length < 0) {
        qWarning() << "Cache::Layer::read: bad range" << range.offset << range.length;
        return QByteArray();
    }
    Range r = range;
    // Comparing with size - offset avoids the overflow that offset + length could cause.
    if (r.offset >= size || r.length > size - r.offset)
        r = r.bounded(size);
    // Empty but not null: IODevice::readData takes null as an error and this as zero bytes read.
    if (r.length == 0)
        return QByteArray("");
    if (r.length > std::numeric_limits<int>::max() - 1) {
        qWarning() << "Cache::Layer::read: range too long" << r.length;
        return QByteArray();
    }
    const qint64 first = r.offset / m_blockSize;
    const qint64 last = r.last() / m_blockSize;
    if (last > std::numeric_limits<qint32>::max()) {
        qWarning() << "Cache::Layer::read: block number out of range" << last;
        return QByteArray();
    }
    // With blocks of 4, offset 3 and length 6 touch blocks 0 to 2: start 3 in the first, end 1
    // (exclusive) in the last, so 1 + 4 + 1 bytes.
    const qint64 startInFirst = r.offset - first * m_blockSize;
    const qint64 endInLast = r.end() - last * m_blockSize;

    QByteArray out;
    for (qint64 i = first; i <= last; ++i) {
        const BlockId id{ r.fileId, qint32(i) };
        const int expected = lengthOf(size, i);
        const QByteArray data = m_next ? block(id, expected) : getBlock(id);
        if (data.isEmpty() || data.size() != expected)
            return QByteArray();
        const int from = i == first ? int(startInFirst) : 0;
        const int to = i == last ? int(endInLast) : data.size();
        // A range that covers exactly one block passes up the shared array without copying it.
        if (first == last)
            return from == 0 && to == data.size() ? data : data.mid(from, to - from);
        if (out.isNull())
            out.reserve(int(r.length));
        out.append(data.constData() + from, to - from);
    }
    return out;
}

QByteArray Layer::block(const BlockId &id)
{
    if (!m_next)
        return getBlock(id);
    return block(id, blockLength(id));
}

QByteArray Layer::block(const BlockId &id, int expectedLength)
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_inFlight.count(id) == 0) {
            const QByteArray data = getBlock(id);
            if (data.isEmpty())
                break;
            // A negative expected length means the file's size is unknown, so any length passes.
            if (expectedLength < 0 || data.size() == expectedLength)
                return data;
            qWarning() << "Cache::Layer: dropping block" << id.fileId << id.index << "of" << data.size()
                       << "bytes, expected" << expectedLength;
            discardBlock(id);
            break;
        }
        // Another reader fetches the block; one asked to stop gives up its
        // wait (the block stays that reader's to fetch).
        if (Util::stopRequested())
            return QByteArray();
        // Any finished fetch wakes every waiter, so the loop looks again; if the other reader's
        // fetch failed, this one fetches the block itself. The time limit lets a stop request be
        // noticed.
        m_fetched.wait(&m_mutex, StopCheckMs);
    }
    const QByteArray data = fetchBlock(id, expectedLength);
    m_fetched.wakeAll();
    return data;
}

QByteArray Layer::fetchBlock(const BlockId &id, int expectedLength)
{
    // Marked before the mutex is released, so a second reader of this block waits instead of
    // fetching it too.
    m_inFlight.insert(id);
    const Range range{ id.fileId, blockOffset(id.index), qint64(m_blockSize) };
    m_mutex.unlock();
    QByteArray data = m_next->read(range);
    m_mutex.lock();
    // A layer below that answers with another length than the file's size
    // implies is not trusted with a place in this layer.
    if (!data.isEmpty() && expectedLength >= 0 && data.size() != expectedLength)
        data.clear();
    if (!data.isEmpty())
        putBlock(id, data);
    // Cleared after putBlock under the same lock, so a waiter that sees the mark gone can find the
    // block stored.
    m_inFlight.erase(id);
    return data;
}

bool Layer::fetch(const Range &range)
{
    const qint64 size = knownSize(range.fileId);
    if (size < 0) {
        qWarning() << "file is unknown to cache" << range.fileId;
        return false;
    }
    if (range.offset < 0 || range.length < 0)
        return false;
    Range r = range;
    if (r.offset >= size || r.length > size - r.offset)
        r = r.bounded(size);
    // Past the end of the file there is nothing to load; the false ends the Prefetcher's current
    // run.
    if (r.length == 0)
        return false;
    const qint64 first = r.offset / m_blockSize;
    const qint64 last = r.last() / m_blockSize;
    if (last > std::numeric_limits<qint32>::max())
        return false;
    for (qint64 i = first; i <= last; ++i) {
        const BlockId id{ r.fileId, qint32(i) };
        const QByteArray data = m_next ? block(id, lengthOf(size, i)) : getBlock(id);
        if (data.isEmpty())
            return false;
    }
    return true;
}

} // namespace Cache
