#include "browser/searchthread.h"

#include "clients/json/kelmapi.h"
#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"
#include "util/json.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace Search {

namespace {

// Numbers the "search:" lines of every search thread of the run.
std::atomic_int searchCount{0};

// How long a released thread is waited for at the end of the run, when every
// request and pause gives up at once.
constexpr unsigned long endOfRunWaitMs = 2000;

// The threads let go that have not been deleted yet (owned by the GUI thread).
QList<QPointer<Thread>> &releasedThreads()
{
    static QList<QPointer<Thread>> threads;
    return threads;
}

// When the application object goes, the run ends: a thread let go still in a
// request gives it up at once, and none outlives what it uses.
void endReleasedThreads()
{
    const QList<QPointer<Thread>> threads = releasedThreads();
    releasedThreads().clear();
    for (const QPointer<Thread> &thread : threads) {
        if (!thread)
            continue;
        if (thread->isRunning()) {
            Util::setRunEnding(true);
            if (!thread->wait(endOfRunWaitMs)) {
                qWarning() << "\nMediaMetaDataSearchThread - not shutdown";
                continue;
            }
        }
        delete thread.data();
    }
}

// The calling thread's last failure, for the user: what happened, in words,
// never a reply's raw body.
QString failureText()
{
    const int status = Util::JSONClient::lastStatusCode();
    if (status <= 0) {
        const QString error = Util::JSONClient::lastNetworkError();
        // A connection that failed is flagged for a replay as a time-out is; only
        // a request that ran out of time had no answer in time.
        if (error.isEmpty() && Util::JSONClient::lastError() == Util::JSONClient::noConnectionError())
            return Thread::tr("the search service's address is not known: the admin service has not named it");
        if (error.isEmpty() || error.startsWith(QLatin1String("request timed out")))
            return Util::JSONClient::lastTimedOut() ? Thread::tr("no answer in time")
                                                    : Util::JSONClient::replyDetails().simplified();
        return Thread::tr("cannot connect: %1").arg(error.simplified());
    }
    // A JSON error body gives its message; another body is shown only when short.
    QString details = Util::JSONClient::replyDetails(true).simplified();
    if (details.startsWith(QLatin1Char('{'))) {
        Util::JSON::ParseError error;
        const QVariantMap body = Util::JSON::toVariant(details.toUtf8(), &error).toMap();
        details.clear();
        for (const char *name : { "details", "message", "error", "reason" }) {
            const QVariant value = body.value(QLatin1String(name));
            if (value.type() == QVariant::String && !value.toString().trimmed().isEmpty()) {
                details = value.toString().simplified();
                break;
            }
        }
    }
    if (details.size() > 120)
        details = details.left(117) + QStringLiteral("...");
    const QString code = status == 503 ? Thread::tr("HTTP 503, service unavailable") : QStringLiteral("HTTP %1").arg(status);
    return details.isEmpty() ? code : QStringLiteral("%1: %2").arg(code, details);
}

// The same failure in a few words, to be read whole on the status line.
QString briefFailureText()
{
    const int status = Util::JSONClient::lastStatusCode();
    if (status > 0)
        return Thread::tr("Search service: HTTP %1").arg(status);
    const QString error = Util::JSONClient::lastNetworkError();
    if (error.isEmpty() && Util::JSONClient::lastError() == Util::JSONClient::noConnectionError())
        return Thread::tr("Search service: address not known");
    if (error.isEmpty() || error.startsWith(QLatin1String("request timed out")))
        return Util::JSONClient::lastTimedOut() ? Thread::tr("Search service: no answer")
                                                : Thread::tr("Search service: broken reply");
    if (error.contains(QLatin1String("refused"), Qt::CaseInsensitive))
        return Thread::tr("Search service: connection refused");
    return Thread::tr("Search service: cannot connect");
}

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
    stop();
    quit();
    wait();
    qDebug() << "MediaMetaDataSearchThread << DTOR";
    if (isRunning() || !isFinished())
        qWarning() << "\nMediaMetaDataSearchThread - not shutdown";
}

void Thread::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_work.wakeAll();
    // The request or retry pause under way gives up at once.
    requestInterruption();
}

void Thread::release(Thread *thread)
{
    if (!thread)
        return;
    thread->disconnect();
    thread->setParent(nullptr);
    thread->stop();
    if (thread->isRunning() && !(Util::runEnding() && thread->wait(endOfRunWaitMs))) {
        qDebug() << "MediaMetaDataSearchThread: ends in the background" << thread;
        static const bool routine = [] {
            qAddPostRoutine(endReleasedThreads);
            return true;
        }();
        Q_UNUSED(routine);
        releasedThreads().removeAll(nullptr);
        releasedThreads().append(thread);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // It may have ended before the connection was made.
        if (thread->isFinished())
            thread->deleteLater();
        return;
    }
    delete thread;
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

std::unique_ptr<JSONClient> Thread::makeClient()
{
    ClientFactory factory;
    {
        QMutexLocker lock(&m_mutex);
        factory = m_factory;
    }
    std::unique_ptr<JSONClient> client;
    if (factory) {
        client = factory();
    } else {
        client = std::make_unique<JSONClient>(Kelm::UserData::current());
        client->setTimeout(KelmAPI::timeout());
    }
    // The user hears of a failing service at once, while the client goes on trying.
    client->setRetryListener([this](int, quint64 seconds) {
        if (!m_stop)
            emit retrying(failureText(), int(qMin<quint64>(seconds, std::numeric_limits<int>::max())),
                          briefFailureText());
    });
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
    qDebug() << "REWQUEST>>>";
    {
        QMutexLocker lock(&m_mutex);
        if (!m_ranges.isEmpty())
            qDebug() << "requests:" << m_ranges.size();
        // Only the newest range matters: the store waits for no other.
        m_ranges.clear();
        m_ranges.append(request);
        // A loop that still looks at the queue takes it; otherwise a run starts.
        qDebug() << (m_taking ? "  appending" : "  restarting");
        wake();
    }
    qDebug() << "REQUEST <<<";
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
        dropCache(cache.cacheId);
    qDebug() << "MediaMetaDataSearchThread exiting";
}

void Thread::dropCache(const QUuid &cacheId)
{
    // Repeating a failed deletion would only hold up what follows it.
    const auto drop = [this, cacheId] {
        const std::unique_ptr<JSONClient> client = makeClient();
        client->setRetry(false);
        client->deleteCachedSearch(cacheId);
    };
    if (!isInterruptionRequested()) {
        drop();
        return;
    }
    // A stopped thread gives up each of its own requests at once: the deletion
    // goes out from a thread of its own, which this one waits for (bounded by the
    // client's time-out; nothing waits when the run ends).
    const std::unique_ptr<QThread> helper(QThread::create(drop));
    helper->setObjectName(QStringLiteral("MediaMetaDataSearchCacheDrop"));
    helper->start();
    helper->wait();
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
            skipInvalid(description);
            return;
        }
        // Each store keeps at most one cache on the server.
        if (!cache.cacheId.isNull()) {
            dropCache(cache.cacheId);
            cache = ResultPage();
        }
        description.userName = Kelm::UserData::current().username();
        ResultPage created;
        // The client lives until its failure is read: its end clears the thread's last error.
        const std::unique_ptr<JSONClient> client = makeClient();
        if (!client->createCachedSearch(description, created)) {
            if (!m_stop)
                emit searchFailed(description, failureText(), briefFailureText());
            return;
        }
        cache.cacheId = created.cacheId;
        cache.total = created.total;
        emit searchCreated(cache.cacheId, cache.total);
    } else if (work == Work::Range && !range.cacheId.isNull()) {
        bool failed = false;
        const ResultPage page = makeClient()->cachedResults(range, failed);
        if (failed) {
            if (!m_stop)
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

void Thread::skipInvalid(const Description &description)
{
    qWarning() << "MediaMetaDataSearchThread: skipping invalid search";
    // Every search queued is answered: one that is not sent fails in words.
    if (!m_stop)
        emit searchFailed(description, tr("nothing to search for: the search has no criteria"),
                          tr("The search has no criteria"));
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
        skipInvalid(description);
        return true;
    }
    description.userName = Kelm::UserData::current().username();
    QList<Result> results;
    const std::unique_ptr<JSONClient> client = makeClient();
    if (!client->search(description, results)) {
        if (!m_stop)
            emit searchFailed(description, failureText(), briefFailureText());
        return true;
    }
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
