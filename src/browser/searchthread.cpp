#include "browser/searchthread.h"

#include "clients/json/kelmapi.h"
#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"

#include <QDebug>

#include <algorithm>

namespace Search {

namespace {

// Numbers the "search:" lines of every search thread of the run.
std::atomic_int searchCount{0};

} // namespace

Thread::Thread(QObject *parent) : QThread(parent)
{
    setObjectName(QStringLiteral("MediaMetaDataSearchThread"));
    // A search queued while the loop was on its way out starts the next run.
    connect(this, &QThread::finished, this, &Thread::onFinished, Qt::QueuedConnection);
}

Thread::~Thread()
{
    qDebug() << "MediaMetaDataSearchThread >> DTOR" << this;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_work.wakeAll();
    }
    quit();
    wait();
    qDebug() << "MediaMetaDataSearchThread << DTOR";
    if (isRunning() || !isFinished())
        qWarning() << "\nMediaMetaDataSearchThread - not shutdown";
}

void Thread::setPaged(bool paged)
{
    m_paged = paged;
}

void Thread::setClientFactory(ClientFactory factory)
{
    QMutexLocker lock(&m_mutex);
    m_factory = std::move(factory);
}

std::unique_ptr<JSONClient> Thread::makeClient() const
{
    ClientFactory factory;
    {
        QMutexLocker lock(&m_mutex);
        factory = m_factory;
    }
    if (factory)
        return factory();
    auto client = std::make_unique<JSONClient>(Kelm::UserData::current());
    client->setTimeout(KelmAPI::timeout());
    return client;
}

void Thread::search(const Description &description)
{
    qDebug().noquote() << "search:" << ++searchCount << "\n" << description;
    const Description normal = Description::normalised(description);
    if (!(normal == description))
        qDebug().noquote() << "modified:" << normal;

    QMutexLocker lock(&m_mutex);
    if (!m_searches.isEmpty())
        qDebug() << "searches:" << m_searches.size();
    if (m_searches.contains(normal)) {
        qDebug() << "skipping duplicate search";
        return;
    }
    m_searches.append(normal);
    wake();
}

void Thread::requestRange(const RangeRequest &request)
{
    qDebug() << "thread request:" << request.cacheId.toString() << request.start << request.count;
    QMutexLocker lock(&m_mutex);
    if (!m_ranges.isEmpty())
        qDebug() << "requests:" << m_ranges.size();
    // Only the newest range matters: the store waits for no other.
    m_ranges.clear();
    m_ranges.append(request);
    wake();
}

void Thread::wake()
{
    if (m_stop)
        return;
    if (m_taking) {
        m_work.wakeAll();
        return;
    }
    // Not running: starts it. Running but past its last look at the queues:
    // start() does nothing and onFinished() starts the next run.
    start();
}

void Thread::onFinished()
{
    QMutexLocker lock(&m_mutex);
    const bool waiting = !m_searches.isEmpty() || (m_paged && !m_ranges.isEmpty());
    if (!m_stop && !m_taking && waiting)
        start();
}

QList<Result> Thread::takeResults()
{
    QMutexLocker lock(&m_mutex);
    return m_results.isEmpty() ? QList<Result>() : m_results.takeFirst();
}

ResultPage Thread::takePage()
{
    QMutexLocker lock(&m_mutex);
    return m_pages.isEmpty() ? ResultPage() : m_pages.takeFirst();
}

void Thread::run()
{
    qDebug() << "MediaMetaDataSearchThread::run()";
    ResultPage cache;
    {
        QMutexLocker lock(&m_mutex);
        m_taking = true;
    }
    while (!m_stop) {
        if (m_paged) {
            {
                // An idle paged loop sleeps until there is work, without a client.
                QMutexLocker lock(&m_mutex);
                while (!m_stop && m_searches.isEmpty() && m_ranges.isEmpty())
                    m_work.wait(&m_mutex);
            }
            if (m_stop)
                break;
            stepPaged(cache);
        } else if (!stepDirect()) {
            break;
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_taking = false;
    }
    if (!cache.cacheId.isNull())
        makeClient()->deleteCachedSearch(cache.cacheId);
    qDebug() << "MediaMetaDataSearchThread exiting";
}

void Thread::stepPaged(ResultPage &cache)
{
    Description description;
    RangeRequest range;
    Work work = Work::None;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_searches.isEmpty()) {
            description = m_searches.takeFirst();
            work = Work::Search;
        } else if (!m_ranges.isEmpty()) {
            range = m_ranges.takeLast();
            m_ranges.clear();
            work = Work::Range;
        }
    }
    if (work == Work::Search) {
        if (!description.isValid()) {
            qWarning() << "MediaMetaDataSearchThread: skipping invalid search";
            return;
        }
        const std::unique_ptr<JSONClient> client = makeClient();
        // Each store keeps at most one cache on the server.
        if (!cache.cacheId.isNull()) {
            client->deleteCachedSearch(cache.cacheId);
            cache = ResultPage();
        }
        description.userName = Kelm::UserData::current().username();
        const ResultPage created = client->createCachedSearch(description);
        cache.cacheId = created.cacheId;
        cache.total = created.total;
        emit searchCreated(cache.cacheId, cache.total);
    } else if (work == Work::Range && !range.cacheId.isNull()) {
        bool failed = false;
        const ResultPage page = makeClient()->cachedResults(range, failed);
        if (failed) {
            emit rangeRequestFailed(range.requestId);
            return;
        }
        {
            QMutexLocker lock(&m_mutex);
            m_pages.append(page);
        }
        emit rangeRequestCompleted(range.requestId);
    }
}

bool Thread::stepDirect()
{
    Description description;
    {
        QMutexLocker lock(&m_mutex);
        if (m_searches.isEmpty()) {
            // Decided under the lock: a search queued after this starts a new run.
            m_taking = false;
            return false;
        }
        qDebug() << "\n\nSearches:" << m_searches.size();
        description = m_searches.takeFirst();
    }
    if (!description.isValid()) {
        // The searches behind it are still served.
        qWarning() << "MediaMetaDataSearchThread: skipping invalid search";
        return true;
    }
    description.userName = Kelm::UserData::current().username();
    QList<Result> results = makeClient()->search(description);
    std::stable_sort(results.begin(), results.end(),
                     [](const Result &a, const Result &b) { return a.clipId > b.clipId; });
    {
        QMutexLocker lock(&m_mutex);
        m_results.append(results);
    }
    emit completed(description);
    return true;
}

} // namespace Search
