#pragma once

#include "search/rangerequest.h"
#include "search/searchdescription.h"
#include "search/searchresult.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

namespace Search {

class JSONClient;

//! The worker of one search store: takes searches and range requests from the GUI
//! thread, talks to the search service on its own thread and hands results back
//! through locked lists and queued signals. Direct mode sends each search once and
//! answers with every hit; paged mode keeps one cached search on the server and
//! reads it range by range.
//!
//! Every request handed over is served: the queues belong to the thread object,
//! not to the running loop, so a request that arrives while the loop starts or
//! ends waits for the next run instead of vanishing with it.
//!
//! The service's requests go through the clients' own retries; the first failure
//! that is tried again is announced at once (`retrying`), and a failure for good is
//! reported as a failure, never as a search without hits. Nothing waits for this
//! thread on the GUI thread: `release` ends it in the background, and a request or
//! retry pause under way gives up as soon as the thread is stopped.
class Thread : public QThread
{
    Q_OBJECT

public:
    //! Makes the search client of one step (on the search thread).
    using ClientFactory = std::function<std::unique_ptr<JSONClient>()>;

    explicit Thread(QObject *parent = nullptr);
    //! Stops the thread and waits for it; use `release` where nothing may wait.
    ~Thread() override;

    //! Once, before the first search.
    void setPaged(bool paged);
    bool isPaged() const { return m_paged; }
    //! The default signs in as the current user with the metadata client's time-out.
    void setClientFactory(ClientFactory factory);

    //! Queues a search; one equal to a search still waiting (same filter tree) is dropped.
    void search(const Search::Description &description);
    //! Queues a range request in place of any that still waits.
    void requestRange(const Search::RangeRequest &request);

    //! The oldest finished direct search's hits, highest clip id first.
    QList<Search::Result> takeResults();
    //! The oldest page read.
    Search::ResultPage takePage();

    //! Ends the loop without waiting for it: a request or retry pause under way gives
    //! up at once; a paged search's cache is still deleted on the server.
    void stop();
    //! Stops \a thread and lets it go: it deletes itself once it has ended, without
    //! anyone waiting for it. At the end of the run (Util::runEnding) it is waited
    //! for instead, briefly, since every wait gives up then.
    static void release(Thread *thread);

signals:
    void completed(Search::Description description);
    //! \a cache_id is null when there are no hits.
    void searchCreated(QUuid cache_id, int results);
    void rangeRequestCompleted(QUuid request_id);
    void rangeRequestFailed(QUuid request_id);
    //! A direct search, or the creation of a cached search, failed for good, or
    //! a search without criteria was not sent; \a brief says it in a few words.
    void searchFailed(Search::Description description, QString reason, QString brief);
    //! A request failed in a way a repeat may get past; it is sent again after
    //! \a seconds. \a brief says the same in a few words, with the service's name.
    void retrying(QString reason, int seconds, QString brief);

protected:
    void run() override;

private:
    enum class Work { None, Search, Range };

    std::unique_ptr<JSONClient> makeClient();
    void stepPaged(ResultPage &cache);
    bool stepDirect();
    //! Drops a search without criteria, and says so.
    void skipInvalid(const Description &description);
    //! Deletes a cache on the server, tried once: a failed deletion is ignored.
    void dropCache(const QUuid &cacheId);
    //! Starts the loop when it is not running or has stopped taking work.
    void wake();
    void onFinished();

    bool m_paged = false;
    ClientFactory m_factory;

    // Guards everything below; never held across a server call.
    mutable QMutex m_mutex;
    QWaitCondition m_work;
    QList<Description> m_searches;
    QList<RangeRequest> m_ranges;
    QList<QList<Result>> m_results;
    QList<ResultPage> m_pages;
    //! Whether the running loop will still look at the queues.
    bool m_taking = false;
    std::atomic_bool m_stop{false};
};

} // namespace Search
