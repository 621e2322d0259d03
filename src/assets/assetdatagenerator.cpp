#include "assets/assetdatagenerator.h"

#include "assets/mediainformationprovider.h"

#include <QDebug>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <functional>

namespace Kelm {

MediaInformationProvider::~MediaInformationProvider() = default;

namespace {
std::atomic<AssetDataGenerator *> theInstance{ nullptr };

// The pool takes a pass over under a lock of Qt's own, out of a thread checker's
// sight: the generator lets go of this lock once the pass is made, and the pass
// takes it before it reads what it carries, which shows the checker the hand-over.
QBasicMutex handOver;

struct Job
{
    AssetPtr asset; // keeps the object alive while its pass runs
    bool finished = false;
    Asset::GenerateResult result = Asset::NothingDone;
};
} // namespace

class AssetDataGenerator::AssetDataGeneratorPrivate
{
public:
    ~AssetDataGeneratorPrivate()
    {
        // Waits for the passes still running; they touch the mutex when they end.
        delete pool;
    }

    bool isRunningJob(const Asset *asset) const
    {
        for (const auto &job : running) {
            if (job->asset.data() == asset)
                return true;
        }
        return false;
    }
    int queueIndex(const Asset *asset) const
    {
        for (int i = 0; i < pending.size(); ++i) {
            if (pending.at(i).data() == asset)
                return i;
        }
        return -1;
    }

    mutable QMutex mutex; // guards everything below
    QWaitCondition wake;  // a submission, a finished pass or the stop flag
    QList<AssetPtr> pending;
    QList<std::shared_ptr<Job>> running;
    QThreadPool *pool = nullptr;
    bool stop = false;
    std::shared_ptr<MediaInformationProvider> provider;
};

AssetDataGenerator::AssetDataGenerator(QObject *parent) : QThread(parent), d(new AssetDataGeneratorPrivate)
{
    theInstance.store(this);
}

AssetDataGenerator::~AssetDataGenerator()
{
    shutdown();
    quit();
    if (!wait(2000)) {
        qDebug() << "\nAssetDataGenerator - not shutdown";
        // A running QThread must not be destroyed: its body ends at its next wake.
        wait();
    }
    qDebug() << "AssetDataGenerator << DTOR";
    AssetDataGenerator *self = this;
    theInstance.compare_exchange_strong(self, nullptr);
    QList<AssetPtr> dropped;
    {
        QMutexLocker lock(&d->mutex);
        dropped.swap(d->pending);
    }
    dropped.clear();
    delete d;
}

AssetDataGenerator *AssetDataGenerator::instance()
{
    return theInstance.load();
}

bool AssetDataGenerator::submitAsset(AssetPtr asset, bool toHead)
{
    if (!asset)
        return false;
    bool stopped = false;
    {
        QMutexLocker lock(&d->mutex);
        stopped = d->stop;
        const int index = d->queueIndex(asset.data());
        if (index >= 0) {
            qDebug() << "AssetDataGenerator::submitAsset:" << asset->debugString() << "already pending";
            if (!toHead)
                return false;
            qDebug() << " - moving to head of the queue";
            d->pending.move(index, 0);
        } else if (toHead) {
            d->pending.prepend(asset);
        } else {
            d->pending.append(asset);
        }
        qDebug() << "AssetDataGenerator::submitAsset:" << asset->debugString() << "pending assets:"
                 << d->pending.size();
        d->wake.wakeAll();
    }
    // A stopped generator is never started again: it may be in its destructor.
    if (!stopped && !isRunning())
        start(QThread::InheritPriority);
    return true;
}

void AssetDataGenerator::removePending(AssetPtr asset)
{
    AssetPtr removed; // released after the lock
    QMutexLocker lock(&d->mutex);
    const int index = d->queueIndex(asset.data());
    if (index >= 0)
        removed = d->pending.takeAt(index);
}

void AssetDataGenerator::shutdown()
{
    QMutexLocker lock(&d->mutex);
    d->stop = true;
    d->wake.wakeAll();
}

MediaInformationProvider *AssetDataGenerator::provider() const
{
    QMutexLocker lock(&d->mutex);
    return d->provider.get();
}

void AssetDataGenerator::setProvider(std::shared_ptr<MediaInformationProvider> provider)
{
    QMutexLocker lock(&d->mutex);
    d->provider = std::move(provider);
}

int AssetDataGenerator::pendingCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->pending.size();
}

int AssetDataGenerator::runningCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->running.size();
}

void AssetDataGenerator::run()
{
    QMutexLocker lock(&d->mutex);
    if (!d->pool) {
        d->pool = new QThreadPool;
        d->pool->setMaxThreadCount(MaxJobs);
    }
    while (!d->stop) {
        // Reap finished passes; a pass that asks to run again goes to the tail
        // unless the object was queued again meanwhile.
        for (int i = 0; i < d->running.size();) {
            const std::shared_ptr<Job> job = d->running.at(i);
            if (!job->finished) {
                ++i;
                continue;
            }
            if (job->result == Asset::GenerateAgain && d->queueIndex(job->asset.data()) < 0)
                d->pending.append(job->asset);
            d->running.removeAt(i);
        }
        // The next object whose pass is not running already: one object is never
        // generated twice at once.
        int next = -1;
        if (d->running.size() < MaxJobs) {
            for (int i = 0; i < d->pending.size() && next < 0; ++i) {
                if (!d->isRunningJob(d->pending.at(i).data()))
                    next = i;
            }
        }
        if (next < 0) {
            d->wake.wait(&d->mutex);
            continue;
        }
        AssetPtr asset = d->pending.takeAt(next);
        if (asset->ref.loadAcquire() <= 1) {
            // Nobody else wants it: dropping the last reference destroys it,
            // outside the lock because its destructor leaves the register.
            lock.unlock();
            asset.reset();
            lock.relock();
            continue;
        }
        auto job = std::make_shared<Job>();
        job->asset = asset;
        d->running.append(job);
        AssetDataGeneratorPrivate *priv = d;
        std::function<void()> pass = [priv, job]() {
            {
                QMutexLocker taken(&handOver);
            }
            Asset::GenerateResult result = Asset::NothingDone;
            try {
                result = job->asset->generate();
            } catch (const std::exception &e) {
                qWarning() << "AssetDataGenerator::run - generation of" << job->asset->debugString()
                           << "failed:" << e.what();
            } catch (...) {
                qWarning() << "AssetDataGenerator::run - generation of" << job->asset->debugString() << "failed";
            }
            QMutexLocker jobLock(&priv->mutex);
            job->finished = true;
            job->result = result;
            priv->wake.wakeAll();
        };
        {
            QMutexLocker handed(&handOver);
        }
        d->pool->start(std::move(pass));
    }
    qDebug() << "file data thread exiting";
    // Passes still running complete in the pool; their results are not read.
    QList<std::shared_ptr<Job>> discarded;
    discarded.swap(d->running);
    lock.unlock();
    discarded.clear();
}

} // namespace Kelm
