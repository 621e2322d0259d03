/*
 * Ranks blocks by use with two maps that mirror each other, block to age and age to block; the
 * lowest age is evicted first. Hits and stores take a fresh age from a rising counter. getBlock
 * and putBlock take no lock themselves: Layer::block and fetchBlock call them with the mutex held,
 * and locking it again would deadlock.
 */
#include "player/cachelrulayer.h"

namespace Cache {

AbstractLRULayer::AbstractLRULayer(quint32 blockSize, quint32 maxBlocks) : Layer(blockSize), m_maxBlocks(maxBlocks)
{
}

qint64 AbstractLRULayer::nextAge() const
{
    QMutexLocker lock(&m_mutex);
    return m_nextAge;
}

int AbstractLRULayer::listedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_byAge.size();
}

qint64 AbstractLRULayer::ageOf(const BlockId &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_ageOf.value(id, -1);
}

qint64 AbstractLRULayer::fileSize(const QUuid &)
{
    return -1;
}

QByteArray AbstractLRULayer::getBlock(const BlockId &id)
{
    const QByteArray data = readBlock(id);
    if (data.isEmpty())
        return QByteArray();
    // The old age has to go first, or the block would be listed under two ages.
    const auto it = m_ageOf.find(id);
    if (it != m_ageOf.end())
        m_byAge.remove(it.value());
    const qint64 age = m_nextAge++;
    m_ageOf.insert(id, age);
    m_byAge.insert(age, id);
    return data;
}

void AbstractLRULayer::putBlock(const BlockId &id, const QByteArray &data)
{
    makeRoom();
    const qint64 age = m_nextAge++;
    // Looked up after makeRoom, which may have evicted this very block.
    const auto it = m_ageOf.find(id);
    if (it != m_ageOf.end())
        m_byAge.remove(it.value());
    m_byAge.insert(age, id);
    m_ageOf.insert(id, age);
    writeBlock(age, id, data);
}

void AbstractLRULayer::removeFile(const QUuid &fileId)
{
    QMutexLocker lock(&m_mutex);
    // keys() returns a separate list, so removeBlock can change the map during the loop.
    const QList<BlockId> ids = m_ageOf.keys();
    for (const BlockId &id : ids) {
        if (id.fileId == fileId)
            removeBlock(id);
    }
}

void AbstractLRULayer::makeRoom()
{
    // With a limit of 3 and 3 listed, one goes. The empty check ends the loop when the limit is 0.
    while (!m_byAge.isEmpty() && quint32(m_byAge.size()) >= m_maxBlocks) {
        // A copy: removing the block frees the list node the id would refer to,
        // and the layers below go on using the id after that.
        const BlockId oldest = m_byAge.first();
        removeBlock(oldest);
    }
}

void AbstractLRULayer::removeBlock(const BlockId &id)
{
    const auto it = m_ageOf.find(id);
    if (it == m_ageOf.end())
        return;
    m_byAge.remove(it.value());
    m_ageOf.erase(it);
}

void AbstractLRULayer::discardBlock(const BlockId &id)
{
    removeBlock(id);
}

bool AbstractLRULayer::addExistingBlock(qint64 age, const BlockId &id)
{
    makeRoom();
    if (age < 0 || m_byAge.contains(age) || m_ageOf.contains(id))
        return false;
    m_byAge.insert(age, id);
    m_ageOf.insert(id, age);
    // Later uses must rank as newer: listing age 7 moves the counter from 0 to 8.
    if (m_nextAge < age + 1)
        m_nextAge = age + 1;
    return true;
}

} // namespace Cache
