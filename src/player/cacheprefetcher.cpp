#include "player/cacheprefetcher.h"

#include "player/cachelayer.h"

namespace Cache {

Prefetcher::Prefetcher(Layer *target, quint32 blockSize, quint32 count, const QUuid &fileId)
    : m_target(target), m_blockSize(blockSize), m_count(count), m_fileId(fileId)
{
    start(QThread::InheritPriority);
}

Prefetcher::~Prefetcher()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    // A block load in flight gives up its HTTP wait at once.
    requestInterruption();
    wait();
}

void Prefetcher::request(int block)
{
    QMutexLocker lock(&m_mutex);
    // A reader reads a block in many small pieces: the blocks after it are
    // already on their way (or in place) unless that request failed.
    if (block == m_lastRequest && !m_lastFailed)
        return;
    m_lastRequest = block;
    m_lastFailed = false;
    m_start = block;
    m_step = 0;
    m_wake.wakeAll();
}

bool Prefetcher::isIdle()
{
    QMutexLocker lock(&m_mutex);
    return m_idle;
}

void Prefetcher::run()
{
    for (;;) {
        qint64 block = 0;
        {
            QMutexLocker lock(&m_mutex);
            while (m_start == -1) {
                if (m_stop)
                    return;
                m_idle = true;
                m_wake.wait(&m_mutex);
                m_idle = false;
            }
            if (m_stop)
                return;
            block = qint64(m_start) + m_step;
        }
        const bool fetched = m_target->fetch(Range{ m_fileId, block * m_blockSize, qint64(m_blockSize) });
        QMutexLocker lock(&m_mutex);
        if (fetched && m_start != -1) {
            ++m_step;
            if (quint32(m_step) <= m_count)
                continue;
        }
        // The requested block itself could not be had: a new request for it tries again.
        if (!fetched && m_step == 0)
            m_lastFailed = true;
        m_start = -1;
        m_step = -1;
    }
}

} // namespace Cache
