#pragma once

#include <QMutex>
#include <QThread>
#include <QUuid>
#include <QWaitCondition>

namespace Cache {

class Layer;

//! Loads the blocks after a reader's position of one file into a layer, one
//! at a time, on a thread of its own.
class Prefetcher : public QThread
{
    Q_OBJECT

public:
    //! Starts the thread at once.
    Prefetcher(Layer *target, quint32 blockSize, quint32 count, const QUuid &fileId);
    //! Stops the thread; a block load under way ends first.
    ~Prefetcher() override;

    //! The reader is at this block: load it and the `count` blocks after it.
    void request(int block);
    bool isIdle();

protected:
    void run() override;

private:
    Layer *m_target;
    quint32 m_blockSize;
    quint32 m_count;
    QUuid m_fileId;
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_idle = false;
    bool m_stop = false;
    qint32 m_start = -1;
    qint32 m_step = -1;
    qint32 m_lastRequest = -1;
    bool m_lastFailed = false;
};

} // namespace Cache
