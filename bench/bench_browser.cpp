// The media browser against its yardstick, a bare QStandardItemModel under a
// QSortFilterProxyModel fed the same reply through QJsonDocument in the same run:
// - the first page of a paged search of 100,000 hits from the search stand-in's
//   generated assets on loopback (the clips among 200,000 assets), from init to
//   100 rows in the list model, with the largest stall of the event loop while
//   it comes (counter stall_ms);
// - a 100,000-hit reply in the details table through the sort proxy: fill, sort
//   by name, scroll to the end (the last rows painted);
// - a search against a service that answers 500 (the clients' retries on, as
//   shipped), then a new search once it answers again, as the browser replaces
//   its store: the time until the status line says that the service fails
//   (counter report_ms) and the largest stall of the event loop from the first
//   search to the second one's hits (counter stall_ms).
// Run: build/bench/bench_browser
#include "assets/assetsfixture.h"
#include "support/searchcatalogue.h"
#include "support/searchstandin.h"

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadataassetmodel.h"
#include "browser/mediametadatasortmodel.h"
#include "browser/searchstore.h"
#include "browser/searchthread.h"
#include "clients/json/searchjsonclient.h"
#include "clients/json/standinclients.h"
#include "search/resultsnotifier.h"
#include "search/searchresult.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace {

using TestSupport::SearchStandIn;

constexpr int hitCount = 100000;
constexpr int pageSize = 100;
// Width of the yardstick models, which fill the first column and leave the others empty.
constexpr int columns = 22;

// The fixed seed gives the same names in every run. The random number comes first, so the names
// are out of order and a sort has work to do; the index at the end keeps them unique.
const QStringList &names()
{
    static const QStringList list = [] {
        QRandomGenerator random(7);
        QStringList made;
        made.reserve(hitCount);
        for (int i = 0; i < hitCount; ++i)
            made << QStringLiteral("clip %1 %2").arg(random.bounded(1000000)).arg(i);
        return made;
    }();
    return list;
}

QVariantMap hitOf(int id)
{
    // Ids start at 1 and names at 0. The modulo wraps larger ids: 1 takes name 0, 100000 takes
    // name 99999 and 100001 takes name 0 again.
    return QVariantMap{{"clip_id", id}, {"data", clipRecord(id, names().at((id - 1) % hitCount)).toJSON()}};
}

// The servers, started once for the whole run.
struct Servers
{
    AssetsFixture assets;
    SearchStandIn search;

    Servers()
    {
        if (!assets.start() || !search.start())
            qFatal("the stand-in servers did not start");
        // Answers with one clip's record, its id taken from the path after the prefix. It picks
        // the name by the same formula as hitOf(), so an id has the same name in a search hit and
        // in its clip record.
        assets.server.addRoute("GET", "/clips/*", [](const TestSupport::HttpStandInRequest &request) {
            const int id = request.target.mid(int(qstrlen("/clips/"))).toInt();
            return TestSupport::HttpStandIn::qvariant(clipRecord(id, names().at((id - 1) % hitCount)).toJSON());
        });
        // Half of the generated assets are clips: a search for clips finds 100,000.
        search.useCatalogue(TestSupport::SearchCatalogue::make(2 * hitCount));
    }
};

// Started by the first caller. The benchmarks ask for the port before their loops, so starting the
// servers and making the catalogue isn't timed.
Servers &servers()
{
    static Servers made;
    return made;
}

// MATCH_ANY makes the two filters alternatives; a clip has one media type, so requiring both would
// find nothing.
Search::Description bigSearch()
{
    Search::Description description;
    description.root.rule = Search::MATCH_ANY;
    description.root.filters << Search::Filter(Search::MEDIA_TYPE, Search::EQUAL_TO, QStringLiteral("video"))
                             << Search::Filter(Search::MEDIA_TYPE, Search::EQUAL_TO, QStringLiteral("audio"));
    return description;
}

// The longest the event loop went without running a zero-interval timer.
class StallMeter
{
public:
    StallMeter()
    {
        // A zero-interval timer fires on each pass of the event loop, so the gap between two
        // timeouts is how long other work held the loop.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // restart() returns the milliseconds since the last tick and begins the next gap in
            // one step.
            m_longest = qMax(m_longest, m_clock.restart());
        });
    }
    // Clears the last result, so one meter can serve many iterations.
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        // Counts the time since the last tick too, or a stall that ends just before stop() would
        // be missed: gaps of 2 and 40 ms followed by 70 ms without a tick give 70.
        return qMax(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Runs the calling thread's events until done() holds, and returns false after 60 seconds. done()
// is tested between passes, so one long handler delays both the answer and the time limit.
bool runUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        // Without WaitForMoreEvents this returns at once when nothing is pending, so the loop
        // polls and doesn't add sleep to the measured time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_PagedSearchFirstPage(benchmark::State &state)
{
    const quint16 port = servers().search.port();
    StallMeter meter;
    qint64 stall = 0;
    for (auto _ : state) {
        auto store = std::make_unique<SearchStore>(nullptr, SearchStore::Paged);
        // The factory holds the port by value and makes its own user, so it depends on no local of
        // this function whenever the store calls it.
        store->thread()->setClientFactory([port]() -> std::unique_ptr<Search::JSONClient> {
            Kelm::UserData user;
            user.fromJSON(QVariantMap{{"user_id", 3}, {"username", "ann"}});
            return std::make_unique<TestSupport::AtStandIn<Search::JSONClient>>(port, 0, user);
        });
        store->setPageSize(pageSize);
        store->setDescription(bigSearch());
        MediaMetaDataAssetModel model;
        model.setViewMode(0);
        // The model is attached before init(), so it is there for the first rows. The factory,
        // page size and description are also in place by then, as init() begins the search.
        model.setStore(store.get());
        meter.start();
        store->init();
        if (!runUntil([&] { return model.rowCount() >= pageSize; }))
            state.SkipWithError("the first page never came");
        // Keeps the worst stall over the iterations, not a mean.
        stall = qMax(stall, meter.stop());
        // The model outlives the store here, so it has to let go before store.reset() destroys it.
        model.setStore(nullptr);
        state.PauseTiming();
        store.reset();
        // Runs events left over from the teardown while timing is paused, so that they don't land
        // in the next iteration.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = double(stall);
}

void BM_FailingServiceThenNewSearch(benchmark::State &state)
{
    // Argument 0 measures a direct store and 1 a paged one.
    const bool paged = state.range(0) != 0;
    const quint16 port = servers().search.port();
    const auto makeStore = [&] {
        auto store = std::make_unique<SearchStore>(nullptr, paged ? SearchStore::Paged : SearchStore::Direct);
        store->thread()->setClientFactory([port]() -> std::unique_ptr<Search::JSONClient> {
            Kelm::UserData user;
            user.fromJSON(QVariantMap{{"user_id", 3}, {"username", "ann"}});
            auto client = std::make_unique<TestSupport::AtStandIn<Search::JSONClient>>(port, 0, user);
            client->m_timeoutMs = 30000;
            return client;
        });
        store->setPageSize(pageSize);
        return store;
    };
    // A narrow search, different from the failing one, so the hits awaited below belong to the
    // second store.
    Search::Description few;
    few.root.filters << Search::Filter(Search::TAPE, Search::EQUAL_TO, QStringLiteral("TAPE007"));
    StallMeter meter;
    qint64 stall = 0;
    qint64 report = 0;
    for (auto _ : state) {
        bool failing = false;
        // Connected before the search starts, so no message is missed. The flag stays set once a
        // message contains "failed", whatever follows; a change to that wording would make the
        // wait time out.
        const QMetaObject::Connection heard = QObject::connect(
            Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchMessage,
            [&failing](const QString &message) { failing = failing || message.contains("failed"); });
        servers().search.failSearches(true, 500);
        auto store = makeStore();
        store->setDescription(bigSearch());
        QElapsedTimer clock;
        clock.start();
        meter.start();
        store->init();
        if (!runUntil([&] { return failing; }))
            state.SkipWithError("the failure was never reported");
        // Taken before the service is switched back on, so it covers the failing search alone,
        // with any retries made before the report.
        report = qMax(report, clock.elapsed());
        servers().search.failSearches(false);
        auto next = makeStore();
        next->setDescription(few);
        next->init();
        // The move destroys the failing store on this thread, after the new search has begun. The
        // meter is still running, so a destructor that blocks shows up in stall_ms.
        store = std::move(next);
        if (!runUntil([&] { return store->count() > 0; }))
            state.SkipWithError("the new search never showed its hits");
        stall = qMax(stall, meter.stop());
        // The handler refers to this iteration's failing flag and has no context object to end the
        // connection, so it must be cut before the flag goes out of scope.
        QObject::disconnect(heard);
        state.PauseTiming();
        store.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["report_ms"] = double(report);
    state.counters["stall_ms"] = double(stall);
}

// The stand-in answers in Qt's variant stream form, as the program asks it to;
// the yardstick reads that and takes the rows through QJsonDocument.
QJsonObject replyObject(QNetworkReply *reply)
{
    // An empty reply leaves the variant invalid, which becomes an empty object, so lookups in it
    // give empty values.
    QDataStream in(reply->readAll());
    QVariant value;
    in >> value;
    return QJsonDocument::fromVariant(value).object();
}

// Makes the paged search by hand in two requests: a POST that creates the cached search and
// returns its id, then a GET for the first page. The second is sent from the first one's finished
// handler.
void BM_PagedSearchFirstPageStandardModel(benchmark::State &state)
{
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(servers().search.port()));
    const QByteArray body = QJsonDocument::fromVariant(bigSearch().root.toJSON(0)).toJson(QJsonDocument::Compact);
    QNetworkAccessManager network;
    StallMeter meter;
    qint64 stall = 0;
    for (auto _ : state) {
        QStandardItemModel model(0, columns);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        meter.start();
        QNetworkRequest create(base.resolved(QUrl(QStringLiteral("/search/cached"))));
        create.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // replyObject() reads a QDataStream, so both requests must ask for this form and not for
        // JSON text.
        create.setRawHeader("Accept", "application/x-qvariant");
        QNetworkReply *created = network.post(create, body);
        QObject::connect(created, &QNetworkReply::finished, [&, created] {
            // A reply must not be deleted inside its own signal; deleteLater() leaves it readable
            // until control is back in the event loop.
            created->deleteLater();
            const QString cache = replyObject(created).value("cache_id").toString();
            // Passing the id through QUuid gives the path the form without braces, whether or not
            // the server sent them.
            QUrl page = base.resolved(QUrl(QStringLiteral("/search/cached/") + QUuid(cache).toString(QUuid::WithoutBraces)));
            page.setQuery(QStringLiteral("start=0&max_results=%1").arg(pageSize));
            QNetworkRequest pageRequest(page);
            pageRequest.setRawHeader("Accept", "application/x-qvariant");
            QNetworkReply *read = network.get(pageRequest);
            // read is a local of the outer handler, which has returned by the time this one runs,
            // so the pointer is captured by value.
            QObject::connect(read, &QNetworkReply::finished, [&, read] {
                read->deleteLater();
                const QJsonArray results = replyObject(read).value("results").toArray();
                for (const QJsonValue &hit : results) {
                    const QJsonObject data = hit.toObject().value("data").toObject();
                    model.appendRow(new QStandardItem(data.value("metadata").toObject().value("clip_name").toString()));
                }
            });
        });
        if (!runUntil([&] { return proxy.rowCount() >= pageSize; }))
            state.SkipWithError("the first page never came");
        stall = qMax(stall, meter.stop());
    }
    state.counters["stall_ms"] = double(stall);
}

// One reply of every hit, as a direct search sends it.
const QByteArray &bigReply()
{
    // Built once, before the timing loops of both table benchmarks, so they parse identical bytes.
    static const QByteArray reply = [] {
        QVariantList hits;
        hits.reserve(hitCount);
        for (int id = 1; id <= hitCount; ++id)
            hits << hitOf(id);
        return QJsonDocument::fromVariant(hits).toJson(QJsonDocument::Compact);
    }();
    return reply;
}

void scrollToTheEnd(QTableView &view)
{
    view.scrollToBottom();
    // grab() paints the viewport immediately. A plain scroll would leave the painting to the event
    // loop, which these benchmarks don't run, and the last rows would go unmeasured.
    benchmark::DoNotOptimize(view.viewport()->grab());
}

void BM_StoreInDetailsTable(benchmark::State &state)
{
    const QByteArray &reply = bigReply();
    for (auto _ : state) {
        // init() does nothing because the entries are added by hand, with no search behind them.
        struct Store : AssetDataStore {
            void init() override {}
        } store;
        MediaMetaDataAssetModel model;
        model.setViewMode(0);
        // The chain from store to view is complete before the first entry, so the time includes
        // passing the entries on to the model, the proxy and the view.
        model.setStore(&store);
        MediaMetaDataSortModel proxy;
        proxy.setSourceModel(&model);
        QTableView view;
        view.resize(1200, 800);
        view.setModel(&proxy);
        view.show();
        // The program's own reading of the reply: hits, their clip records, entries.
        const QVariantList hits = QJsonDocument::fromJson(reply).toVariant().toList();
        for (const QVariant &json : hits) {
            Search::ResultWithData hit;
            hit.fromJSON(json);
            store.addEntry(new AssetEntry(Kelm::ClipPtr(new Kelm::Clip(hit.clip, false))));
        }
        proxy.sort(MediaMetaDataModel::NameColumn);
        scrollToTheEnd(view);
        // Guards against timing a partly filled table. No events are processed before this check,
        // so the rows must have arrived without the event loop.
        if (proxy.rowCount() != hitCount)
            state.SkipWithError("rows missing");
        view.setModel(nullptr);
        model.setStore(nullptr);
    }
}

void BM_StandardModelInTable(benchmark::State &state)
{
    const QByteArray &reply = bigReply();
    for (auto _ : state) {
        QStandardItemModel model(0, columns);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The proxy has no sort column until sort() is called, so the rows go in unsorted and the
        // ordering is done once, after the fill.
        proxy.setDynamicSortFilter(true);
        QTableView view;
        view.resize(1200, 800);
        view.setModel(&proxy);
        view.show();
        const QJsonArray hits = QJsonDocument::fromJson(reply).array();
        for (const QJsonValue &hit : hits) {
            const QJsonObject data = hit.toObject().value("data").toObject();
            model.appendRow(new QStandardItem(data.value("metadata").toObject().value("clip_name").toString()));
        }
        proxy.sort(0);
        scrollToTheEnd(view);
        if (proxy.rowCount() != hitCount)
            state.SkipWithError("rows missing");
    }
}

// Entries that arrive before their clips are loaded wait, then become rows as
// the clips load: the road of every search hit. Linear in the number of hits
// (the complexity line of the output), where it was quadratic.
void BM_PendingEntriesBecomeRows(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        // Making the records and clips is left out of the time. count must not exceed hitCount, as
        // the names are taken by index without wrapping.
        state.PauseTiming();
        QList<Kelm::ClipPtr> clips;
        QList<Kelm::ClipData> records;
        for (int id = 1; id <= count; ++id) {
            records << clipRecord(id, names().at(id - 1));
            clips << Kelm::ClipPtr(new Kelm::Clip(records.last(), false));
            // Puts the clip back into the not-loaded state, so its entry has to wait. The record
            // is kept in records, to be handed back by assignData().
            clips.last()->invalidate();
        }
        state.ResumeTiming();
        struct Store : AssetDataStore {
            void init() override {}
        } store;
        for (const Kelm::ClipPtr &clip : qAsConst(clips))
            store.addEntry(new AssetEntry(clip));
        for (int i = 0; i < count; ++i)
            clips.at(i)->assignData(records.at(i));
        // Rows may appear only once events run, so the count is awaited and not read straight
        // away.
        if (!runUntil([&] { return store.count() == count; }))
            state.SkipWithError("entries never became rows");
    }
    // Gives the complexity fit its N. The registered sizes double from 12,500 to 50,000, so linear
    // work doubles in time at each step and quadratic work quadruples.
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_PendingEntriesBecomeRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(12500)->Arg(25000)->Arg(50000)->Complexity();
BENCHMARK(BM_PagedSearchFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PagedSearchFirstPageStandardModel)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FailingServiceThenNewSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_StoreInDetailsTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StandardModelInTable)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, as the platform plugin is chosen there. With
    // offscreen the tables need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    // Each setting asked for through this reader is reported as answered, with the value false.
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
