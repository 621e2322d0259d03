#include "assets/assetsfixture.h"
#include "browser/assetentry.h"
#include "browser/assetview.h"
#include "browser/searchstore.h"
#include "browser/searchthread.h"
#include "clients/json/searchjsonclient.h"
#include "clients/json/standinclients.h"
#include "data/mediaspacedata.h"
#include "search/resultsnotifier.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "support/searchcatalogue.h"
#include "support/searchstandin.h"
#include "support/serviceports.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::AtStandIn;
using TestSupport::MessageLog;
using TestSupport::SearchStandIn;

namespace {

Search::Description tapeSearch(int hits)
{
    Search::Description description;
    description.root.filters << Search::Filter(Search::TAPE, Search::CONTAINS, QStringLiteral("t%1").arg(hits));
    return description;
}

QList<int> clipIds(const AssetDataStore &store)
{
    QList<int> ids;
    for (int row = 0; row < store.count(); ++row)
        ids << (store.entryAt(row)->clip() ? store.entryAt(row)->clip()->id() : -1);
    return ids;
}

// A clip's hit carries the clip's record.
QVariantMap clipHit(int id)
{
    return QVariantMap{ { "data", clipRecord(id, QStringLiteral("clip %1").arg(id)).toJSON() } };
}

// The clips among the entries, in the store's order.
QList<int> clipsShown(const AssetDataStore &store)
{
    QList<int> ids = clipIds(store);
    ids.removeAll(-1);
    return ids;
}

QList<int> range(int from, int to, int step = 1)
{
    QList<int> ids;
    for (int id = from; step > 0 ? id <= to : id >= to; id += step)
        ids << id;
    return ids;
}

// The longest the GUI thread's event loop went without serving a timer while the
// probe lives, the gap still running when it is read included.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_worst = qMax(m_worst, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    qint64 worst() const { return qMax(m_worst, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

// The longest the window may freeze for a service that fails.
constexpr qint64 stallLimitMs = TestSupport::guiStallLimitMs;

} // namespace

class TestSearchStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pagesInTheServersOrder();
    void slowServerLeavesTheWindowFree();
    void incompletePageIsAskedAgain();
    void lastingFailureEndsInAMessage();
    void searchMadeAnewAfterAFailedPage_data();
    void searchMadeAnewAfterAFailedPage();
    void failingServiceNeitherFreezesNorWaits_data();
    void failureSaysWhatHappened_data();
    void failureSaysWhatHappened();
    void failingServiceNeitherFreezesNorWaits();
    void failedSearchIsNoEmptyResult_data();
    void failedSearchIsNoEmptyResult();
    void failedRefreshKeepsWhatIsShown();
    void unfinishedCacheEndsInItsFailure();
    void directHitsInBatches();
    void directRefreshDropsVanishedHits();
    void countIsOfTheRowsShown();
    void pageArithmetic();
    void mediaSpaceOfTheDescription();
    void searchesInARowHoldThreadsAndFilesFlat();

private:
    SearchStore *newStore(SearchStore::Mode mode, int timeoutMs = 30000, quint16 port = 0);
    SearchStore *makeStore(SearchStore::Mode mode, int timeoutMs = 30000);

    AssetsFixture m_assets;
    SearchStandIn m_search;
    std::unique_ptr<SearchStore> m_store;
    QStringList m_messages;
};

void TestSearchStore::initTestCase()
{
    QVERIFY(m_assets.start());
    m_assets.server.addRoute("GET", "/clips/*", [](const TestSupport::HttpStandInRequest &request) {
        const int id = request.target.mid(int(qstrlen("/clips/"))).toInt();
        return TestSupport::HttpStandIn::qvariant(clipRecord(id, QStringLiteral("clip %1").arg(id)).toJSON());
    });
    QVERIFY(m_search.start());
    m_search.setHitMaker(clipHit);
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    SearchStore::setRetryDelay(1);
    connect(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchMessage, this,
            [this](const QString &message, const QString &detail) {
                m_messages << message;
                if (!detail.isEmpty())
                    m_messages << detail;
            });
}

void TestSearchStore::init()
{
    m_store.reset();
    m_messages.clear();
    m_search.failRanges(false);
    m_search.failSearches(false);
    m_search.answerIncomplete(0);
    m_search.hold(false);
    m_search.useCatalogue(nullptr);
}

SearchStore *TestSearchStore::newStore(SearchStore::Mode mode, int timeoutMs, quint16 servicePort)
{
    auto *store = new SearchStore(nullptr, mode);
    const quint16 port = servicePort ? servicePort : m_search.port();
    // The clients keep the product's retries: a failing service is answered with them.
    store->thread()->setClientFactory([port, timeoutMs]() -> std::unique_ptr<Search::JSONClient> {
        Kelm::UserData user;
        user.fromJSON(QVariantMap{ { "user_id", 3 }, { "username", "ann" } });
        auto client = std::make_unique<AtStandIn<Search::JSONClient>>(port, 0, user);
        client->m_timeoutMs = timeoutMs;
        return client;
    });
    return store;
}

SearchStore *TestSearchStore::makeStore(SearchStore::Mode mode, int timeoutMs)
{
    m_store.reset(newStore(mode, timeoutMs));
    return m_store.get();
}

void TestSearchStore::pagesInTheServersOrder()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Paged);
    store->setPageSize(100);
    store->setDescription(tapeSearch(250));
    QSignalSpy pages(store, &AssetDataStore::pageChanged);
    store->init();
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), 100, 10000);
    QCOMPARE(clipIds(*store), range(1, 100));
    QCOMPARE(m_messages, (QStringList{ "250 result(s) found", "Showing 1-100 of 250 results" }));
    QCOMPARE(store->pageCount(), 3);
    QCOMPARE(store->currentPage(), 0);

    QVERIFY(store->setCurrentPage(2));
    QCOMPARE(store->currentRequest().start, 200);
    QCOMPARE(store->currentRequest().count, 100);
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), 50, 10000);
    QCOMPARE(clipIds(*store), range(201, 250));
    QCOMPARE(store->currentPage(), 2);
    QCOMPARE(pages.last().first().toInt(), 2);

    // A new order reads the same page again in that order.
    store->setSorting(Search::Sorting(int(Search::CLIPNAME), QString(), Qt::DescendingOrder));
    QTRY_COMPARE_WITH_TIMEOUT(clipIds(*store), range(50, 1, -1), 10000);
    QVERIFY(m_search.log().last().contains("sort_order=descending&sort_by=CLIPNAME&start=200&max_results=100"));
    // The order in force asks for nothing.
    const int requests = m_search.requestCount();
    store->setSorting(Search::Sorting(int(Search::CLIPNAME), QString(), Qt::DescendingOrder));
    QTest::qWait(20);
    QCOMPARE(m_search.requestCount(), requests);
}

void TestSearchStore::slowServerLeavesTheWindowFree()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Paged);
    store->setPageSize(10);
    store->setDescription(tapeSearch(30));
    QSignalSpy started(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchStarted);
    m_search.hold(true);
    const int before = m_search.requestCount();
    store->init();
    QCOMPARE(started.size(), 1); // the view can say that it waits
    QVERIFY(m_search.arrived(before + 1));
    // The server sits on the search; the GUI thread goes on with its events.
    bool ticked = false;
    QTimer::singleShot(0, this, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QCOMPARE(store->count(), 0);
    m_search.release(100);
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), 10, 10000);
    m_search.hold(false);
    m_search.release(100);
}

void TestSearchStore::incompletePageIsAskedAgain()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Paged);
    store->setPageSize(20);
    store->setDescription(tapeSearch(20));
    m_search.answerIncomplete(2);
    const int before = m_search.requestCount();
    store->init();
    QTRY_COMPARE_WITH_TIMEOUT(m_search.log().mid(before).filter(QRegularExpression("^GET /search/cached/")).size(), 3,
                              10000);
    QTRY_COMPARE(store->count(), 20);
    // The last page's message is queued from the search thread.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.filter("Showing 1-20 of 20 results").size(), 3, 10000);
}

void TestSearchStore::lastingFailureEndsInAMessage()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Paged);
    store->setPageSize(10);
    store->setDescription(tapeSearch(10));
    m_search.failRanges(true);
    const int before = m_search.requestCount();
    store->init();
    QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains("The search service does not answer: the results could not be read"),
                             10000);
    const int requests = m_search.requestCount();
    // Each failure made the search anew: one creation per attempt, and then no more.
    QCOMPARE(m_search.log().mid(before).filter(QRegularExpression("^POST /search/cached")).size(),
             SearchStore::maxAttempts);
    QTest::qWait(50);
    QCOMPARE(m_search.requestCount(), requests);
}

void TestSearchStore::searchMadeAnewAfterAFailedPage_data()
{
    QTest::addColumn<bool>("nowEmpty");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("shown");
    QTest::newRow("finds the same") << false << "Showing 1-10 of 10 results" << 10;
    // The tape of the search is in none of the catalogue's assets.
    QTest::newRow("finds nothing now") << true << "0 result(s) found" << 0;
}

void TestSearchStore::searchMadeAnewAfterAFailedPage()
{
    // A page fails, the search is made anew, and the service's new answer is
    // what the status line ends with, an empty one too.
    QFETCH(bool, nowEmpty);
    QFETCH(QString, said);
    QFETCH(int, shown);
    MessageLog log;
    // A service of its own: the requests the earlier stores' threads make on
    // their way out (their caches' deletions) do not pass its gate.
    SearchStandIn service;
    service.setHitMaker(clipHit);
    QVERIFY(service.start());
    std::unique_ptr<SearchStore> store(newStore(SearchStore::Paged, 30000, service.port()));
    store->setPageSize(10);
    store->setDescription(tapeSearch(10));
    service.hold(true);
    service.failRanges(true);
    store->init();
    QVERIFY(service.arrived(1));
    service.release(1);
    QVERIFY(service.arrived(2)); // the page, answered with a failure
    service.failRanges(false);
    if (nowEmpty)
        service.useCatalogue(TestSupport::SearchCatalogue::make(20));
    service.hold(false);
    service.release(1);
    QTRY_VERIFY2_WITH_TIMEOUT(m_messages.contains(said), qPrintable(m_messages.join(QLatin1Char('\n'))), 10000);
    QCoreApplication::processEvents();
    QVERIFY(m_messages.contains("The results could not be read; searching again"));
    QCOMPARE(m_messages.last(), said);
    QCOMPARE(service.log().filter(QRegularExpression("^POST /search/cached")).size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), shown, 10000);
    QCOMPARE(store->pageCount(), shown ? 1 : 0);
}

void TestSearchStore::failureSaysWhatHappened_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("words");
    QTest::newRow("refused") << "refused" << "The search service failed (cannot connect: Connection refused)";
    QTest::newRow("503") << "503" << "The search service failed (HTTP 503, service unavailable: the search failed)";
    // No service list has named the search service yet: no request can be made.
    QTest::newRow("no address") << "no address"
                                << "The search failed: the search service's address is not known: the admin service "
                                   "has not named it";
}

void TestSearchStore::failureSaysWhatHappened()
{
    // A connection refused is no time-out, and a status is told in words, with
    // the server's own message rather than its raw body.
    QFETCH(QString, failure);
    QFETCH(QString, words);
    MessageLog log;
    if (failure == "503")
        m_search.failSearches(true, 503);
    AssetView view;
    SearchStore *store = newStore(SearchStore::Direct, 30000,
                                  failure == "refused" ? TestSupport::HttpStandIn::closedPort() : 0);
    if (failure == "no address") {
        store->thread()->setClientFactory([]() -> std::unique_ptr<Search::JSONClient> {
            Kelm::UserData user;
            user.fromJSON(QVariantMap{ { "user_id", 3 }, { "username", "ann" } });
            return std::make_unique<Search::JSONClient>(user);
        });
    }
    store->setDescription(tapeSearch(3));
    store->init();
    view.setStore(store);
    const QString heard = words.left(words.indexOf(QLatin1Char('(')) > 0 ? words.indexOf(QLatin1Char('(')) : 17);
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.filter(heard).isEmpty(), 10000);
    // The line has it in a few words, the tooltip in whole.
    const QStringList said = m_messages.filter(heard);
    QVERIFY2(std::any_of(said.begin(), said.end(), [&words](const QString &each) { return each.startsWith(words); }),
             qPrintable(said.join(QLatin1Char('\n'))));
}

void TestSearchStore::failingServiceNeitherFreezesNorWaits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("failure");
    QTest::newRow("direct, 500") << int(SearchStore::Direct) << "searches 500";
    QTest::newRow("direct, no answer") << int(SearchStore::Direct) << "no answer";
    QTest::newRow("paged, creation 500") << int(SearchStore::Paged) << "searches 500";
    QTest::newRow("paged, creation unanswered") << int(SearchStore::Paged) << "no answer";
    QTest::newRow("paged, pages 500") << int(SearchStore::Paged) << "pages 500";
    QTest::newRow("paged, pages 503") << int(SearchStore::Paged) << "pages 503";
}

void TestSearchStore::failingServiceNeitherFreezesNorWaits()
{
    // The product's defaults: the clients repeat a 500 or a time-out with the
    // shared back-off (5 s, 10 s, ...). The user must hear of the failure at once,
    // and a new search must not wait for the old one's repeats.
    QFETCH(int, mode);
    QFETCH(QString, failure);
    MessageLog log;
    const bool unanswered = failure == "no answer";
    if (failure == "searches 500")
        m_search.failSearches(true, 500);
    else if (failure.startsWith("pages "))
        m_search.failRanges(true, failure.mid(6).toInt());
    m_search.hold(unanswered);
    // The browser's view owns its store and deletes it when the next comes.
    AssetView view;
    SearchStore *store = newStore(SearchStore::Mode(mode), unanswered ? 300 : 30000);
    store->setPageSize(10);
    store->setDescription(tapeSearch(10));
    StallProbe probe;
    store->init();
    view.setStore(store);
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.filter("The search service failed").isEmpty(), 5000);
    QVERIFY(m_messages.filter(QRegularExpression("^0 result")).isEmpty());

    // A new search, as the browser makes one: the failing store goes at once.
    m_search.failSearches(false);
    m_search.failRanges(false);
    m_search.hold(false);
    if (unanswered)
        m_search.release(1);
    SearchStore *next = newStore(SearchStore::Mode(mode));
    next->setPageSize(10);
    next->setDescription(tapeSearch(3));
    next->init();
    view.setStore(next);
    QTRY_COMPARE_WITH_TIMEOUT(clipsShown(*next).size(), 3, 10000);
    const qint64 worst = probe.worst();
    QVERIFY2(worst < stallLimitMs, qPrintable(QStringLiteral("the GUI thread stalled %1 ms").arg(worst)));
}

void TestSearchStore::failedSearchIsNoEmptyResult_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("direct") << int(SearchStore::Direct);
    QTest::newRow("paged") << int(SearchStore::Paged);
}

void TestSearchStore::failedSearchIsNoEmptyResult()
{
    // A failure the client does not repeat (the default retries are on).
    QFETCH(int, mode);
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Mode(mode));
    store->setPageSize(10);
    store->setDescription(tapeSearch(10));
    m_search.failSearches(true, 400);
    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    store->init();
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.filter("The search failed: ").isEmpty(), 10000);
    // In the server's words.
    QVERIFY2(m_messages.last().contains("the search failed"), qPrintable(m_messages.last()));
    QVERIFY(m_messages.filter("result(s) found").isEmpty());
    QVERIFY(completed.isEmpty());
    QCOMPARE(store->count(), 0);
}

void TestSearchStore::failedRefreshKeepsWhatIsShown()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Direct);
    store->setDescription(tapeSearch(5));
    store->init();
    QTRY_COMPARE_WITH_TIMEOUT(clipsShown(*store).size(), 5, 10000);
    const QList<int> shown = clipsShown(*store);
    m_search.failSearches(true, 400);
    m_messages.clear();
    store->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.filter("The search failed: ").isEmpty(), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(clipsShown(*store), shown);
}

void TestSearchStore::unfinishedCacheEndsInItsFailure()
{
    // The service says for ever that it is still filling the cache, with no hits yet.
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Paged);
    store->setPageSize(10);
    store->setDescription(tapeSearch(10));
    m_search.answerIncomplete(1000, true);
    const QString failed = QStringLiteral("The search service does not answer: the results could not be read");
    store->init();
    QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains(failed), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(m_messages.last(), failed);
    QVERIFY2(m_messages.filter(QRegularExpression("^Showing \\d+-\\d+")).isEmpty(),
             qPrintable(m_messages.join('\n')));
    QCOMPARE(m_messages.first(), QStringLiteral("10 result(s) found"));
}

void TestSearchStore::directHitsInBatches()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Direct);
    store->setDescription(tapeSearch(25));
    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    store->init();
    QVERIFY(completed.wait(10000));
    QCOMPARE(completed.first().at(1).toInt(), 26);
    // The clips load in the background and join the list as they arrive.
    QTRY_VERIFY_WITH_TIMEOUT(clipIds(*store).size() - clipIds(*store).count(-1) == 25, 10000);
    QList<int> ids = clipIds(*store);
    ids.removeAll(-1);
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, range(1, 25));

    MessageLog empty;
    store->setDescription(tapeSearch(0));
    completed.clear();
    store->init();
    QVERIFY(completed.wait(10000));
    QCOMPARE(completed.first().at(1).toInt(), 1); // the sequence only
}

void TestSearchStore::directRefreshDropsVanishedHits()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Direct);
    store->setDescription(tapeSearch(5));
    store->init();
    // The clips join the list in the order they load, not in the order found.
    QTRY_VERIFY_WITH_TIMEOUT(clipIds(*store).contains(1) && clipIds(*store).count(5) == 1, 10000);
    AssetEntry *kept = store->entryAt(clipIds(*store).indexOf(1));
    // The same description, but the service now finds fewer clips.
    Search::Description fewer = tapeSearch(3);
    store->setDescription(fewer);
    store->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!clipIds(*store).contains(5) && !clipIds(*store).contains(4), 10000);
    QVERIFY(clipIds(*store).contains(1));
    QCOMPARE(store->entryAt(clipIds(*store).indexOf(1)), kept);
}

void TestSearchStore::countIsOfTheRowsShown()
{
    MessageLog log;
    // A sequence found with two of its markers, a clip with one of its log
    // entries, the same log entry again, and a hit that names nothing shown.
    TestSupport::HttpStandIn service;
    const auto hit = [](std::initializer_list<std::pair<const char *, int>> ids) {
        QVariantMap map;
        for (const auto &id : ids)
            map.insert(QLatin1String(id.first), id.second);
        return map;
    };
    service.addRoute("GET", "/search",
                     { TestSupport::HttpStandIn::qvariant(QVariantList{
                         hit({ { "sequence_id", 9 } }), hit({ { "sequence_marker_id", 1 }, { "sequence_id", 9 } }),
                         hit({ { "sequence_marker_id", 2 }, { "sequence_id", 9 } }),
                         hit({ { "clip_id", 1 }, { "log_entry_id", 5 } }), hit({ { "clip_id", 2 } }),
                         hit({ { "clip_id", 1 }, { "log_entry_id", 5 } }), hit({ { "project_id", 3 } }) }) });
    QVERIFY(service.start());
    m_store.reset(newStore(SearchStore::Direct, 30000, service.port()));
    SearchStore *store = m_store.get();
    store->setDescription(tapeSearch(1));
    QSignalSpy completed(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted);
    store->init();
    QVERIFY(completed.wait(10000));
    // The sequence, the clip's log entry and the other clip.
    QCOMPARE(completed.first().at(1).toInt(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(clipsShown(*store).size(), 2, 10000);
    QList<int> shown = clipsShown(*store);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, (QList<int>{ 1, 2 }));
    QVERIFY(store->count() <= 3);
}

void TestSearchStore::pageArithmetic()
{
    MessageLog log;
    SearchStore *store = makeStore(SearchStore::Paged);
    QCOMPARE(store->pageCount(), 0);
    store->setPageSize(0);
    QCOMPARE(store->pageCount(), 0);
    QCOMPARE(store->currentPage(), 0);
    // A page past what an index can hold is refused, not wrapped.
    store->setPageSize(1000000);
    QVERIFY(!store->setCurrentPage(1000000));
}

void TestSearchStore::mediaSpaceOfTheDescription()
{
    MessageLog log;
    Kelm::MediaSpaceData space;
    space.fromJSON(QVariantMap{ { "mediaspace_id", 4 },
                                { "uuid", "0f0e0d0c-0b0a-4900-8000-000000000009" },
                                { "name", "Space" } });
    std::unique_ptr<AssetDataStore> store(SearchStore::createMediaSpaceStore(space, nullptr));
    QCOMPARE(store->mediaSpaceUuid(), space.uuid());
    std::unique_ptr<AssetDataStore> other(SearchStore::createSearchStore(tapeSearch(1), nullptr));
    QVERIFY(other->mediaSpaceUuid().isNull());
}

QTEST_MAIN(TestSearchStore)
// A logger searches all day: each search's thread, its connections and their
// sockets go with the store the next search replaces.
void TestSearchStore::searchesInARowHoldThreadsAndFilesFlat()
{
    MessageLog log;
    // The product's own road: the search thread's default client and the store's
    // own question for the service's setting, both finding the service where the
    // site's list puts it and speaking TLS to it, as they do in the client.
    SearchStandIn service(TestSupport::HttpStandIn::Tls);
    QVERIFY(service.start());
    service.setHitMaker(clipHit);
    Settings *settings = Settings::instance();
    const Settings::Key caFile("http/tls-ca-file");
    settings->setValue(caFile, TestSupport::HttpStandIn::certificateFile(), Settings::SessionStore);
    TestSupport::setServicePorts({ { ServiceKind::toKey(ServiceKind::Search), service.port() } });
    ServiceMonitor::instance()->setStaticHost(ServiceKind::Search, QHostAddress(QHostAddress::LocalHost));
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    AssetDataStore::setSettingReader(nullptr);
    const auto restore = qScopeGuard([&] {
        m_store.reset();
        AssetDataStore::setSettingReader([](bool &answered) {
            answered = true;
            return false;
        });
        ServiceMonitor::instance()->setStaticHost(ServiceKind::Search, QHostAddress());
        settings->setValue(caFile, QVariant(), Settings::SessionStore);
    });

    const auto entries = [](const char *folder) {
        return QDir(QLatin1String(folder)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    int threadsAfterFirst = 0;
    int filesAfterFirst = 0;
    QList<int> threads;
    QList<int> files;
    for (int i = 0; i < 20; ++i) {
        // The browser replaces the store of one search with the next one's.
        m_store.reset();
        m_store.reset(static_cast<SearchStore *>(SearchStore::createSearchStore(tapeSearch(3 + i % 5), nullptr)));
        SearchStore *store = m_store.get();
        store->init();
        // A direct search, the product's default, lists the hits' clips (and the sequence).
        QTRY_COMPARE_WITH_TIMEOUT(clipsShown(*store).size(), 3 + i % 5, 10000);
        // The store's question for the setting is answered too.
        QTRY_VERIFY_WITH_TIMEOUT(service.requestCount() >= 2 * (i + 1), 10000);
        threads << entries("/proc/self/task");
        files << entries("/proc/self/fd");
        if (i == 2) {
            threadsAfterFirst = threads.last();
            filesAfterFirst = files.last();
        }
    }
    // A thread on its way out when counted may still be there: the counts
    // settle at what the first searches left.
    const QString counts = QStringLiteral("threads %1, files %2").arg(
        [&] { QStringList t; for (int n : threads) t << QString::number(n); return t.join(' '); }(),
        [&] { QStringList t; for (int n : files) t << QString::number(n); return t.join(' '); }());
    QTRY_VERIFY2_WITH_TIMEOUT(entries("/proc/self/task") <= threadsAfterFirst
                                  && entries("/proc/self/fd") <= filesAfterFirst,
                              qPrintable(counts + QStringLiteral("; now threads %1, files %2")
                                                      .arg(entries("/proc/self/task"))
                                                      .arg(entries("/proc/self/fd"))),
                              10000);
}

#include "tst_searchstore.moc"
