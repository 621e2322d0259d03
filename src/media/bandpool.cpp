#include "media/bandpool.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace Media {

namespace {

class BandTask : public QRunnable
{
public:
    BandTask() { setAutoDelete(false); }

    void run() override
    {
        trampoline(fn, first, count);
        done->release();
    }

    BandPool::Band band() const { return {first, count}; }

    void (*trampoline)(const void *, int, int) = nullptr;
    const void *fn = nullptr;
    int first = 0;
    int count = 0;
    QSemaphore *done = nullptr;
};

} // namespace

BandPool &BandPool::instance()
{
    static BandPool pool;
    return pool;
}

BandPool::BandPool() : m_pool(new QThreadPool), m_maxThreads(qMax(1, QThread::idealThreadCount()))
{
    // Every band worker may be busy while the caller also works on a band.
    m_pool->setMaxThreadCount(qMax(1, m_maxThreads - 1));
    // Threads are kept: picture work comes every frame and a restart costs more
    // than an idle thread.
    m_pool->setExpiryTimeout(-1);
}

BandPool::~BandPool()
{
    m_pool->waitForDone();
    delete m_pool;
}

int BandPool::bandCount(int dimension)
{
    if (dimension <= 720)
        return 2;
    if (dimension <= 1920)
        return 4;
    return 8;
}

int BandPool::transferBandCount(int referenceWidth)
{
    if (referenceWidth <= 720)
        return 4;
    if (referenceWidth <= 1920)
        return 8;
    return 16;
}

int BandPool::limitBands(int bands, qint64 pixels)
{
    return int(qBound<qint64>(1, pixels / MinBandPixels, qMax(1, bands)));
}

QVector<BandPool::Band> BandPool::split(int lines, int bands)
{
    QVector<Band> result;
    if (bands < 1 || lines < 0)
        return result;
    const int height = lines / bands;
    result.reserve(bands);
    for (int i = 0; i < bands; ++i)
        result.append({i * height, i == bands - 1 ? lines - (bands - 1) * height : height});
    return result;
}

void BandPool::setMaxThreads(int threads)
{
    m_maxThreads = qMax(1, threads);
    m_pool->setMaxThreadCount(qMax(1, m_maxThreads - 1));
}

int BandPool::maxThreads() const
{
    return m_maxThreads;
}

void BandPool::runBands(const QVector<Band> &bands, Trampoline trampoline, const void *fn, bool parallel)
{
    const int n = bands.size();
    if (n == 0)
        return;
    if (n == 1 || m_maxThreads == 1 || !parallel) {
        for (const Band &b : bands)
            if (b.count > 0)
                trampoline(fn, b.first, b.count);
        return;
    }

    // The tasks live on this stack frame: the dispatcher does not return before
    // the last of them has finished.
    constexpr int MaxStackTasks = 32;
    BandTask stackTasks[MaxStackTasks];
    QVector<BandTask> heapTasks;
    BandTask *tasks = stackTasks;
    if (n > MaxStackTasks) {
        heapTasks.resize(n);
        tasks = heapTasks.data();
    }

    QSemaphore done;
    int started = 0;
    for (int i = 1; i < n; ++i) {
        if (bands[i].count <= 0)
            continue;
        BandTask &t = tasks[started++];
        t.trampoline = trampoline;
        t.fn = fn;
        t.first = bands[i].first;
        t.count = bands[i].count;
        t.done = &done;
        m_pool->start(&t);
    }
    if (bands[0].count > 0)
        trampoline(fn, bands[0].first, bands[0].count);

    // Bands still queued run here: with a saturated pool (or a dispatch from one
    // of the pool's own workers) no band waits for a thread that cannot come.
    int waited = 0;
    for (int i = started - 1; i >= 0; --i) {
        if (m_pool->tryTake(&tasks[i])) {
            tasks[i].trampoline(fn, tasks[i].first, tasks[i].count);
            continue;
        }
        ++waited;
    }
    done.acquire(waited);
}

} // namespace Media
