#include "browser/searchthread.h"
#include "clients/json/searchjsonclient.h"
#include "clients/json/standinclients.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "support/searchstandin.h"
#include "data/customconfigurationdata.h"
#include "data/mediaspacedata.h"

#include <QJsonDocument>
#include <QPointer>
#include <QtTest>


using TestSupport::AtStandIn;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;
using FakeSearchService = TestSupport::SearchStandIn;

namespace {

// The number in the tape text sets the size of the answer: tapeSearch(5) looks for "t5", which a
// direct search answers with clips 5 to 1 and a closing entry of clip id -1, six results in all,
// and a paged one with a total of 5. Expected sizes below are therefore hits + 1 for direct
// threads and plain hits for paged ones.
Search::Description tapeSearch(int hits, const QString &name = QString())
{
    Search::Description description(name);
    description.root.filters << Search::Filter(Search::TAPE, Search::CONTAINS,
                                               QStringLiteral("t%1").arg(hits));
    return description;
}

Kelm::UserData user()
{
    Kelm::UserData record;
    record.fromJSON(QVariantMap{{"user_id", 3}, {"username", "ann"}});
    return record;
}

// Each call makes a fresh request id, which comes back in rangeRequestCompleted or
// rangeRequestFailed. Two ranges of the same cache can so be told apart by id alone.
Search::RangeRequest range(const QUuid &cache, int start, int count)
{
    Search::RangeRequest request;
    request.requestId = QUuid::createUuid();
    request.cacheId = cache;
    request.start = start;
    request.count = count;
    return request;
}

// Qt 5's QSignalSpy appends on the emitting thread, here the search thread,
// while the test reads the spy on its own: a race of the test's, not of the
// thread's. The thread's signals reach the test thread through queued
// connections, as they reach a store, and the spies listen to this relay.
class ThreadSignals : public QObject
{
    Q_OBJECT

public:
    //! Declared before the thread, the relay outlives it and hears its last signals.
    Search::Thread *listen(Search::Thread *thread)
    {
        // Queued delivery also settles the timing of the waits: a signal emitted between search()
        // and wait() stays in the test thread's event queue until wait() runs the loop, so it is
        // still seen as new and not missed.
        connect(thread, &Search::Thread::completed, this, &ThreadSignals::completed, Qt::QueuedConnection);
        connect(thread, &Search::Thread::searchCreated, this, &ThreadSignals::searchCreated, Qt::QueuedConnection);
        connect(thread, &Search::Thread::rangeRequestCompleted, this, &ThreadSignals::rangeRequestCompleted,
                Qt::QueuedConnection);
        connect(thread, &Search::Thread::rangeRequestFailed, this, &ThreadSignals::rangeRequestFailed,
                Qt::QueuedConnection);
        connect(thread, &Search::Thread::searchFailed, this, &ThreadSignals::searchFailed, Qt::QueuedConnection);
        connect(thread, &Search::Thread::retrying, this, &ThreadSignals::retrying, Qt::QueuedConnection);
        // Handing the thread back lets a test connect the relay and take ownership in one
        // expression, before the thread can have been given work.
        return thread;
    }

signals:
    // The connections above go from signal to signal, so these parameters have to fit those of
    // Search::Thread. The spies read them by position: in searchCreated, at(0) is the cache id and
    // at(1) the number of hits; in searchFailed and retrying, at(1) is the reason and the seconds
    // respectively.
    void completed(Search::Description description);
    void searchCreated(QUuid cache_id, int results);
    void rangeRequestCompleted(QUuid request_id);
    void rangeRequestFailed(QUuid request_id);
    void searchFailed(Search::Description description, QString reason);
    void retrying(QString reason, int seconds);
};

} // namespace

// Slots run in the order declared here, with init() and cleanup() around each test and, for tests
// with a _data() slot, around each row.
class TestSearchThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void directHitsHighestClipFirst();
    void duplicatesOfWaitingSearchesAreDropped();
    void invalidSearchDoesNotStopTheRest();
    void directThreadEndsAndRestarts();
    void noSearchLostUnderStress();
    void pagedSearchKeepsOneCache();
    void newerRangeReplacesWaitingOne();
    void failedRangeIsReported();
    void neverStartedThreadSaysSo();
    void failedSearchIsAFailure_data();
    void failedSearchIsAFailure();
    void releasedThreadEndsAtOnce_data();
    void releasedThreadEndsAtOnce();
    void releasedPagedThreadDropsItsCache();
    void goldenBodies_data();
    void goldenBodies();

private:
    Search::Thread *makeThread(bool paged);

    // Replaced for every test and row, so request counts, the request log and the hold and failure
    // switches start afresh each time.
    std::unique_ptr<FakeSearchService> m_service;
};

void TestSearchThread::init()
{
    m_service = std::make_unique<FakeSearchService>();
    QVERIFY(m_service->start());
}

void TestSearchThread::cleanup()
{
    m_service.reset();
}

// The thread is made a child of the fixture, yet most tests wrap it in a unique_ptr. That is no
// double ownership: deleting a QObject takes it out of its parent's children. Tests that call
// Search::Thread::release() keep a QPointer instead, and there the parent still disposes of the
// thread if a check fails before the release.
Search::Thread *TestSearchThread::makeThread(bool paged)
{
    auto *thread = new Search::Thread(this);
    thread->setPaged(paged);
    // The port is copied into the factory, so building a client does not reach back into the
    // fixture or its m_service.
    const quint16 port = m_service->port();
    thread->setClientFactory([port]() -> std::unique_ptr<Search::JSONClient> {
        auto client = std::make_unique<AtStandIn<Search::JSONClient>>(port, 0, user());
        // Longer than the 10 s for which the tests wait on signals, so a request that the service
        // holds back on purpose does not run into the client's own timeout first.
        client->m_timeoutMs = 30000;
        return client;
    });
    return thread;
}

void TestSearchThread::directHitsHighestClipFirst()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(false)));
    QSignalSpy completed(&relay, &ThreadSignals::completed);
    thread->search(tapeSearch(5, "five"));
    QVERIFY(completed.wait(10000));
    QCOMPARE(completed.first().first().value<Search::Description>().name, QStringLiteral("five"));
    // One call takes the batch of one search and removes it from the thread, which is why the
    // second call at the end must come back empty.
    const QList<Search::Result> hits = thread->takeResults();
    QList<int> ids;
    for (const Search::Result &hit : hits)
        ids << hit.clipId;
    QCOMPARE(ids, (QList<int>{5, 4, 3, 2, 1, -1}));
    QVERIFY(thread->takeResults().isEmpty());
}

void TestSearchThread::duplicatesOfWaitingSearchesAreDropped()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(false)));
    QSignalSpy completed(&relay, &ThreadSignals::completed);
    // With replies held, the first search stays in flight for as long as the test needs to fill
    // the queue behind it. Without this the thread might finish it early, and what counts as
    // waiting would be down to chance.
    m_service->hold(true);
    thread->search(tapeSearch(1, "first"));
    // The first is on the wire: the GUI thread goes on while the server sits on it.
    QVERIFY(m_service->arrived(1));
    // Only the waiting searches are compared, and by their tree, not their name. "t2" is queued,
    // the second "t2" equals it and is dropped despite its other name, and "t1" is kept because
    // its equal has already left the queue. Three of the four searches are sent.
    thread->search(tapeSearch(2, "second"));
    thread->search(tapeSearch(2, "same tree, other name"));
    thread->search(tapeSearch(1, "equal to the one being sent"));
    // Checked without running the event loop or waiting, so the duplicate has to be dropped inside
    // the call to search() itself.
    QVERIFY(log.contains("skipping duplicate search"));
    m_service->release(10);
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 3, 10000);
    QStringList names;
    for (const QList<QVariant> &signal : completed)
        names << signal.first().value<Search::Description>().name;
    QCOMPARE(names, (QStringList{"first", "second", "equal to the one being sent"}));
    QCOMPARE(m_service->requestCount(), 3);
    // Batches come out in the order of the searches: "t1", "t2" and "t1" again give 1 + 1, 2 + 1
    // and 1 + 1 results.
    QCOMPARE(thread->takeResults().size(), 2);
    QCOMPARE(thread->takeResults().size(), 3);
    QCOMPARE(thread->takeResults().size(), 2);
}

void TestSearchThread::invalidSearchDoesNotStopTheRest()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(false)));
    QSignalSpy completed(&relay, &ThreadSignals::completed);
    QSignalSpy failed(&relay, &ThreadSignals::searchFailed);
    m_service->hold(true);
    thread->search(tapeSearch(1, "a"));
    QVERIFY(m_service->arrived(1));
    // A description with a name but no filter in its tree. It is queued between two good searches,
    // so the last of them shows that the thread goes on after refusing it.
    thread->search(Search::Description(QStringLiteral("empty")));
    thread->search(tapeSearch(3, "behind the empty one"));
    m_service->release(10);
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 2, 10000);
    QCOMPARE(completed.last().first().value<Search::Description>().name,
             QStringLiteral("behind the empty one"));
    QVERIFY(log.contains(QtWarningMsg, "skipping invalid search"));
    // Answered all the same: whoever queued it hears that it was not sent.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<Search::Description>().name, QStringLiteral("empty"));
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("nothing to search for: the search has no criteria"));
    // Two requests for three searches: the empty one never reached the service.
    QCOMPARE(m_service->requestCount(), 2);
}

// A direct thread runs only while it has searches. The test lets one run end completely and then
// expects search() to start another on the same object.
void TestSearchThread::directThreadEndsAndRestarts()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(false)));
    QSignalSpy completed(&relay, &ThreadSignals::completed);
    thread->search(tapeSearch(1));
    QVERIFY(completed.wait(10000));
    QVERIFY(thread->wait(10000)); // an empty queue ends the run
    thread->search(tapeSearch(2));
    QVERIFY(completed.wait(10000));
    // Nothing was taken between the runs, so the first batch must have survived the end of its
    // run: 1 + 1 results, then 2 + 1.
    QCOMPARE(thread->takeResults().size(), 2);
    QCOMPARE(thread->takeResults().size(), 3);
}

// Aims at the moment between a run finding its queue empty and the thread having finished. A
// search queued just then must be taken either by the old run or by a new one, otherwise its
// completion never comes and the count below stays short of 120.
void TestSearchThread::noSearchLostUnderStress()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(false)));
    QSignalSpy completed(&relay, &ThreadSignals::completed);
    // Distinct trees, so none is a duplicate: every one must come back. They
    // arrive while runs start and end, some in the window in which a run has
    // seen its queue empty but has not returned yet.
    const int searches = 120;
    for (int i = 0; i < searches; ++i) {
        thread->search(tapeSearch(i, QString::number(i)));
        // The pauses are uneven on purpose. Running the loop on every third search and waiting up
        // to 20 ms on every tenth lets some runs drain their queue and end while others are fed
        // without a break. The result of the wait is ignored, since either outcome is fine here.
        if (i % 3 == 0)
            QCoreApplication::processEvents();
        if (i % 10 == 0)
            completed.wait(20);
    }
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), searches, 30000);
    // The spy's size alone would also be right if one search were reported twice and another lost.
    // The set of names rules that out, and the request count shows that none was sent twice.
    QSet<QString> seen;
    for (const QList<QVariant> &signal : completed)
        seen << signal.first().value<Search::Description>().name;
    QCOMPARE(seen.size(), searches);
    QCOMPARE(m_service->requestCount(), searches);
    // Even search 0 has a batch that is not empty, as its closing entry is there without any hit.
    // So 120 calls must each return something, and the next one nothing.
    for (int i = 0; i < searches; ++i)
        QVERIFY(!thread->takeResults().isEmpty());
    QVERIFY(thread->takeResults().isEmpty());
}

// Follows one cache from creation to deletion. In paged mode a search yields only a cache id and a
// total; the results are then read in ranges, and the thread is the one to delete the cache,
// either when a new search replaces it or when the thread itself ends.
void TestSearchThread::pagedSearchKeepsOneCache()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(true)));
    QSignalSpy created(&relay, &ThreadSignals::searchCreated);
    QSignalSpy pages(&relay, &ThreadSignals::rangeRequestCompleted);
    thread->search(tapeSearch(250));
    QVERIFY(created.wait(10000));
    const QUuid first = created.last().at(0).toUuid();
    QCOMPARE(created.last().at(1).toInt(), 250);
    QVERIFY(!first.isNull());

    const Search::RangeRequest second = range(first, 100, 100);
    thread->requestRange(second);
    QVERIFY(pages.wait(10000));
    QCOMPARE(pages.last().first().toUuid(), second.requestId);
    // Start is an offset counted from 0, while the clip ids of a paged answer begin at 1 and rise.
    // The entry at offset 100 is therefore clip 101, and the total stays at 250 whatever the size
    // of the page.
    const Search::ResultPage page = thread->takePage();
    QCOMPARE(page.start, 100);
    QCOMPARE(page.results.size(), 100);
    QCOMPARE(page.results.first().clipId, 101);
    QCOMPARE(page.total, 250);

    // A new search drops the old cache before making its own.
    thread->search(tapeSearch(0));
    QVERIFY(created.wait(10000));
    QVERIFY(created.last().at(0).toUuid().isNull()); // no hits, no cache
    QCOMPARE(created.last().at(1).toInt(), 0);
    const QStringList requests = m_service->log();
    // The log holds the method and path of each request, with the id written without braces, so
    // the text has to be built in the same form.
    const QString deleted = "DELETE /search/cached/" + first.toString(QUuid::WithoutBraces);
    QVERIFY(requests.indexOf(deleted) >= 0);
    // The last entry is the creation of the new search, and the deletion must stand directly
    // before it. Here that gives creation, page, deletion, creation: index 2 of 4.
    QCOMPARE(requests.indexOf(deleted), requests.size() - 2);

    thread->search(tapeSearch(3));
    QVERIFY(created.wait(10000));
    const QUuid live = created.last().at(0).toUuid();
    const int before = m_service->requestCount();
    // The idle paged loop makes no requests while nothing is asked of it.
    QTest::qWait(50);
    QCOMPARE(m_service->requestCount(), before);
    // The log is read straight after the reset, so the destructor has to stay until the running
    // loop has ended and the cache has been deleted.
    thread.reset();
    QVERIFY(m_service->log().contains("DELETE /search/cached/" + live.toString(QUuid::WithoutBraces)));
}

// A paged thread keeps at most one range waiting. When ranges are asked for faster than they are
// answered, the newest replaces the one that waits, while the one already sent is still finished.
void TestSearchThread::newerRangeReplacesWaitingOne()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(true)));
    QSignalSpy created(&relay, &ThreadSignals::searchCreated);
    QSignalSpy pages(&relay, &ThreadSignals::rangeRequestCompleted);
    // A range of no cache starts the thread and reads nothing.
    thread->requestRange(range(QUuid(), 0, 10));
    thread->search(tapeSearch(50));
    QVERIFY(created.wait(10000));
    const QUuid cache = created.last().at(0).toUuid();

    m_service->hold(true);
    thread->requestRange(range(cache, 0, 10));
    // Requests are counted from the start of the service: the first made the cache, the second is
    // the held page. Once it has arrived, the next two ranges are sure to meet a busy thread.
    QVERIFY(m_service->arrived(2));
    const Search::RangeRequest older = range(cache, 10, 10);
    const Search::RangeRequest newer = range(cache, 20, 10);
    thread->requestRange(older);
    thread->requestRange(newer);
    m_service->release(10);
    // Three ranges were asked of this cache but two are answered, offsets 0 and 20. The one at 10
    // was replaced while waiting and must not show up in the request log either.
    QTRY_COMPARE_WITH_TIMEOUT(pages.size(), 2, 10000);
    QCOMPARE(pages.last().first().toUuid(), newer.requestId);
    QCOMPARE(thread->takePage().start, 0);
    QCOMPARE(thread->takePage().start, 20);
    for (const QString &request : m_service->log())
        QVERIFY2(!request.contains("start=10"), qPrintable(request));
    QCOMPARE(m_service->log().filter("GET ").size(), 2);
    // The trace tells a request that started the thread from one the loop took.
    const QStringList trace =
        log.debugs().filter(QRegularExpression("^(REWQUEST>>>|  appending|  restarting|REQUEST <<<)$"));
    const QStringList taken{ "REWQUEST>>>", "  appending", "REQUEST <<<" };
    // Four calls to requestRange() leave four groups. The first, with the null cache, found no
    // thread running and restarted it; the other three were handed to the running loop. The
    // replaced range has its group as well, because the trace is written when a range is asked
    // for, not when it is sent. The texts must match the thread's debug messages exactly.
    QCOMPARE(trace, QStringList({ "REWQUEST>>>", "  restarting", "REQUEST <<<" }) + taken + taken + taken);
}

void TestSearchThread::failedRangeIsReported()
{
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(true)));
    QSignalSpy created(&relay, &ThreadSignals::searchCreated);
    QSignalSpy failed(&relay, &ThreadSignals::rangeRequestFailed);
    thread->search(tapeSearch(5));
    QVERIFY(created.wait(10000));
    // Switched on only after the cache exists, so that the search succeeds and the range alone
    // fails.
    m_service->failRanges(true);
    const Search::RangeRequest request = range(created.last().at(0).toUuid(), 0, 5);
    thread->requestRange(request);
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.last().first().toUuid(), request.requestId);
    // A failed range leaves no page behind: takePage() then gives one without results, and the
    // request id in the signal is what tells the receiver which range it was.
    QVERIFY(thread->takePage().results.isEmpty());
}

void TestSearchThread::neverStartedThreadSaysSo()
{
    MessageLog log;
    {
        // The inner scope makes the destructor run before the log is read. The log is declared
        // outside it, so that it is already listening when the warning comes.
        Search::Thread thread;
    }
    QVERIFY(log.contains(QtWarningMsg, "MediaMetaDataSearchThread - not shutdown"));
    QCOMPARE(m_service->requestCount(), 0);
}

void TestSearchThread::failedSearchIsAFailure_data()
{
    QTest::addColumn<bool>("paged");
    QTest::newRow("direct") << false;
    QTest::newRow("paged") << true;
}

void TestSearchThread::failedSearchIsAFailure()
{
    QFETCH(bool, paged);
    MessageLog log;
    ThreadSignals relay;
    std::unique_ptr<Search::Thread> thread(relay.listen(makeThread(paged)));
    QSignalSpy failed(&relay, &ThreadSignals::searchFailed);
    QSignalSpy completed(&relay, &ThreadSignals::completed);
    QSignalSpy created(&relay, &ThreadSignals::searchCreated);
    // A refusal with 400 is reported as a failure at once. The 500 used in
    // releasedThreadEndsAtOnce() would lead to pauses and repeats instead, and searchFailed would
    // not come in this way.
    m_service->failSearches(true, 400);
    thread->search(tapeSearch(4, "refused"));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).value<Search::Description>().name, QStringLiteral("refused"));
    QVERIFY2(failed.first().at(1).toString().contains("400"), qPrintable(failed.first().at(1).toString()));
    // The next search is served as usual.
    m_service->failSearches(false);
    thread->search(tapeSearch(2, "fine"));
    // A direct thread reports success through completed and a paged one through searchCreated, so
    // the sum serves both. That it is exactly 1 also shows that the refused search announced no
    // success of its own.
    QTRY_VERIFY_WITH_TIMEOUT(completed.size() + created.size() == 1, 10000);
    QCOMPARE(failed.size(), 1);
    if (paged)
        QCOMPARE(created.first().at(1).toInt(), 2);
    else
        QCOMPARE(thread->takeResults().size(), 3);
}

// The rows cover three places in which a thread can be pausing: a direct search, the creation of a
// cache and the reading of a page.
void TestSearchThread::releasedThreadEndsAtOnce_data()
{
    QTest::addColumn<bool>("paged");
    QTest::addColumn<QString>("failure");
    QTest::newRow("direct, 500") << false << "searches";
    QTest::newRow("paged, creation 500") << true << "searches";
    QTest::newRow("paged, page 500") << true << "pages";
}

void TestSearchThread::releasedThreadEndsAtOnce()
{
    // With the clients' own retries (the default), a 500 is sent again after
    // 5 s, 10 s, ... The first failure is announced at once; a released thread
    // gives its pause up and goes, and nothing waits for it.
    QFETCH(bool, paged);
    QFETCH(QString, failure);
    MessageLog log;
    ThreadSignals relay;
    // Search::Thread::release() disposes of the thread, so the test must not own it. The QPointer
    // turns null when the object is destroyed, which is how the end is noticed below.
    QPointer<Search::Thread> thread(relay.listen(makeThread(paged)));
    QSignalSpy retrying(&relay, &ThreadSignals::retrying);
    QSignalSpy created(&relay, &ThreadSignals::searchCreated);
    // For a failing page the search has to succeed first, as a range needs the id of an existing
    // cache. In the other rows the search itself fails.
    if (failure == "pages") {
        m_service->failRanges(true, 500);
        thread->search(tapeSearch(5));
        QVERIFY(created.wait(10000));
        thread->requestRange(range(created.first().at(0).toUuid(), 0, 5));
    } else {
        m_service->failSearches(true, 500);
        thread->search(tapeSearch(5));
    }
    QVERIFY(retrying.wait(10000));
    QVERIFY2(retrying.first().at(0).toString().contains("500"), qPrintable(retrying.first().at(0).toString()));
    QCOMPARE(retrying.first().at(1).toInt(), 5);
    // Taken during the pause, this number is also the index in the log at which anything sent
    // after the release begins.
    const int requests = m_service->requestCount();
    QElapsedTimer clock;
    clock.start();
    Search::Thread::release(thread);
    // Releasing must not block the caller. The thread may need a little longer to go, but that
    // happens behind the caller's back and is waited for separately.
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    // The limit of 2 s lies well below the first pause of 5 s, so a thread that slept its pause
    // out would be too late.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 2000);
    // Gone within its first pause: the request was not sent again (a paged thread
    // still deletes the cache it made).
    const QStringList after = m_service->log().mid(requests);
    QCOMPARE(after.filter(QRegularExpression("^(GET|POST) ")), QStringList());
}

// Releases a paged thread while a page is still on its way. The thread must see that request
// through and then delete its cache, though nobody waits for it any more.
void TestSearchThread::releasedPagedThreadDropsItsCache()
{
    MessageLog log;
    ThreadSignals relay;
    QPointer<Search::Thread> thread(relay.listen(makeThread(true)));
    QSignalSpy created(&relay, &ThreadSignals::searchCreated);
    thread->search(tapeSearch(20));
    QVERIFY(created.wait(10000));
    const QUuid cache = created.first().at(0).toUuid();
    // A page the server sits on while the thread is let go.
    m_service->hold(true);
    thread->requestRange(range(cache, 0, 10));
    QVERIFY(m_service->arrived(2));
    // Holding ends for later requests, so the deletion will not be stopped; the page that has
    // already arrived stays held until the release(1) below. Only after Search::Thread::release()
    // is that page let go, so the thread is sure to be released in the middle of a request.
    m_service->hold(false);
    Search::Thread::release(thread);
    // The stand-in serves one request at a time: the held page goes first.
    m_service->release(1);
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 5000);
    QVERIFY(m_service->log().contains("DELETE /search/cached/" + cache.toString(QUuid::WithoutBraces)));
    // The log shows that the deletion was sent, and this shows that the service has no cached
    // search left.
    QCOMPARE(m_service->cachedSearches(), 0);
}

// The macro only defines main(), so member functions can still follow it.
QTEST_MAIN(TestSearchThread)
void TestSearchThread::goldenBodies_data()
{
    QTest::addColumn<Search::Description>("description");
    QTest::addColumn<bool>("paged");
    QTest::addColumn<QByteArray>("body");

    // Two words give two children, joined by MATCH_ALL: a clip has to contain both "red" and
    // "car", but each may be in any of the eight fields listed under MATCH_ANY. The "#clip" in
    // front is not searched for and does not appear in the body. The keys are in alphabetical
    // order because QJsonObject keeps them sorted.
    QTest::newRow("clip words") << Search::Description::fromQuickSearch(QStringLiteral("#clip red car"),
                                                                        Kelm::CustomMetaDataConfigurationData())
                                << false << QByteArray(
        R"({"children":[{"combine":"MATCH_ANY","filters":[{"field":{"fixed_field":"COMMENTS","group":"SEARCH_AS)"
        R"(SETS","read_only":true,"type":"QString"},"match":"CONTAINS","search":"red"},{"field":{"fixed_field":)"
        R"("FILENAME","group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS","search":"re)"
        R"(d"},{"field":{"fixed_field":"DIR","group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":)"
        R"("CONTAINS","search":"red"},{"field":{"fixed_field":"CLIPNAME","group":"SEARCH_FILES","read_only":tru)"
        R"(e,"type":"QString"},"match":"CONTAINS","search":"red"},{"field":{"fixed_field":"PROJECT","group":"SE)"
        R"(ARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS","search":"red"},{"field":{"fixed_f)"
        R"(ield":"TAPE","group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS","search":")"
        R"(red"},{"field":{"fixed_field":"SCENE","group":"SEARCH_FILES","read_only":true,"type":"QString"},"mat)"
        R"(ch":"CONTAINS","search":"red"},{"field":{"fixed_field":"TAKE","group":"SEARCH_FILES","read_only":tru)"
        R"(e,"type":"QString"},"match":"CONTAINS","search":"red"}]},)"
        R"({"combine":"MATCH_ANY","filters":[{"field":{"fixed_field":"COMMENTS","group":"SEARCH_ASSETS","read_o)"
        R"(nly":true,"type":"QString"},"match":"CONTAINS","search":"car"},{"field":{"fixed_field":"FILENAME","g)"
        R"(roup":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS","search":"car"},{"field":)"
        R"({"fixed_field":"DIR","group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS","s)"
        R"(earch":"car"},{"field":{"fixed_field":"CLIPNAME","group":"SEARCH_FILES","read_only":true,"type":"QSt)"
        R"(ring"},"match":"CONTAINS","search":"car"},{"field":{"fixed_field":"PROJECT","group":"SEARCH_FILES",")"
        R"(read_only":true,"type":"QString"},"match":"CONTAINS","search":"car"},{"field":{"fixed_field":"TAPE",)"
        R"("group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS","search":"car"},{"field)"
        R"(":{"fixed_field":"SCENE","group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"CONTAINS)"
        R"(","search":"car"},{"field":{"fixed_field":"TAKE","group":"SEARCH_FILES","read_only":true,"type":"QSt)"
        R"(ring"},"match":"CONTAINS","search":"car"}]}],"combine":"MATCH_ALL"})");
    Kelm::MediaSpaceData space;
    space.setUuid(QUuid(QStringLiteral("{5d0e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b}")));
    // The space is matched by its UUID, sent in braces and as an array even though there is only
    // one.
    QTest::newRow("media space") << Search::Description::forMediaSpace(space) << true << QByteArray(
        R"({"combine":"MATCH_ALL","filters":[{"field":{"fixed_field":"MEDIA_SPACES_UUIDS","group":"SEARCH_FILES)"
        R"(","read_only":true,"type":"QString"},"match":"EQUAL_TO","search":["{5d0e1a2b-3c4d-4e5f-8a9b-0c1d2e3f)"
        R"(4a5b}"]}]})");
    Search::Description tapes;
    // A single filter whose text contains OR is sent as a group of its own: one EQUAL_TO filter
    // for "red" and one for "blue" under MATCH_ANY. The word OR itself is not sent.
    tapes.root.filters << Search::Filter(Search::TAPE, Search::EQUAL_TO, QStringLiteral("red OR blue"));
    QTest::newRow("tape either") << tapes << false << QByteArray(
        R"({"children":[{"combine":"MATCH_ANY","filters":[{"field":{"fixed_field":"TAPE","group":"SEARCH_FILES")"
        R"(,"read_only":true,"type":"QString"},"match":"EQUAL_TO","search":"red"},{"field":{"fixed_field":"TAPE)"
        R"(","group":"SEARCH_FILES","read_only":true,"type":"QString"},"match":"EQUAL_TO","search":"blue"}]}],")"
        R"(combine":"MATCH_ALL"})");
}

void TestSearchThread::goldenBodies()
{
    // What the search service receives, byte for byte in JSON: a change to the
    // field descriptions, the vocabulary's codes or the tree's shape shows here.
    QFETCH(Search::Description, description);
    QFETCH(bool, paged);
    QFETCH(QByteArray, body);
    MessageLog log;
    // No relay is needed, as only the request matters here and not the answer to it.
    std::unique_ptr<Search::Thread> thread(makeThread(paged));
    thread->search(description);
    QVERIFY(m_service->arrived(1));
    const QList<HttpStandInRequest> requests = m_service->server().requests();
    QVERIFY(!requests.isEmpty());
    const HttpStandInRequest &sent = requests.first();
    // The mode decides how the same tree travels: a paged search is posted to make a cache, a
    // direct one is a GET that carries the tree in its body.
    QCOMPARE(sent.method + " " + sent.target, QByteArray(paged ? "POST /search/cached" : "GET /search"));
    // Parsing and writing the body again removes differences in white space and key order, so the
    // comparison is about content only.
    const QByteArray compact = QJsonDocument::fromJson(sent.body).toJson(QJsonDocument::Compact);
    QCOMPARE(compact, body);
}

#include "tst_searchthread.moc"
