// Quick searches over the local site's demo project as the media browser runs
// them, directly and page by page: the store lists every hit the count names.
// The site's metadata and search services run in the test over the throwaway
// MariaDB server; the demo project is made with ffmpeg.

#include "assets/assetsystemholder.h"
#include "assets/clip.h"
#include "browser/assetentry.h"
#include "browser/mediametadatadirectorymodel.h"
#include "browser/searchstore.h"
#include "browser/searchthread.h"
#include "clients/json/kelmapi.h"
#include "clients/json/searchjsonclient.h"
#include "data/logentrydata.h"
#include "data/mediaspacedata.h"
#include "data/customconfigurationdata.h"
#include "database/databasetest.h"
#include "database/sqlclip.h"
#include "search/resultsnotifier.h"
#include "standin/demoproject.h"
#include "standin/metadataservice.h"
#include "standin/searchservice.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "support/httpstandin.h"
#include "support/mariadbserver.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;

namespace {

// The one account of the site. It is registered with m_access, owns the seeded project and signs
// in both the shared metadata client and the search clients of makeStore(), so these must agree.
const QString demoUser = QStringLiteral("demo");
const QString demoPassword = QStringLiteral("site-search-demo");

} // namespace

// Holds one site for the whole run. initTestCase() builds it once and the tests share its
// database, so what one test writes or deletes is there for the next. The order of the slots is
// therefore part of the test: the expected counts rely on the deletions coming last.
class TestSiteSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quickSearchListsWhatItCounts_data();
    void quickSearchListsWhatItCounts();
    void mediaSpaceListsEachClipOnce_data();
    void mediaSpaceListsEachClipOnce();
    // Last: it deletes demo clips.
    void countFollowsDeletes_data();
    void countFollowsDeletes();

private:
    //! The count the status line gives for the site's media space, searched anew.
    int mediaSpaceCount(int mode);
    //! A store over the site's search service, signed in as the demo user.
    std::unique_ptr<SearchStore> makeStore(int mode);

    // Members are destroyed from the bottom up, and their order here relies on it: the asset
    // system goes first, then the servers, then the services attached to them, then the access
    // list and the database these were built from, and the media directory last.
    QTemporaryDir m_data;
    std::unique_ptr<StandIn::SiteDatabase> m_database;
    StandIn::SiteAccess m_access;
    std::unique_ptr<StandIn::MetadataService> m_metadata;
    std::unique_ptr<StandIn::SearchService> m_search;
    // Both servers speak TLS, so a client connects only once the certificate file has been set as
    // its CA file, which initTestCase() does.
    HttpStandIn m_metadataServer{ HttpStandIn::Tls };
    HttpStandIn m_searchServer{ HttpStandIn::Tls };
    std::unique_ptr<Kelm::AssetSystemHolder> m_assets;
};

// Builds the site from the bottom up: an empty database, its tables, the user, the demo project,
// then the services, their servers and finally the client settings. Each step uses the one before,
// and a failure in this slot makes QtTest skip the tests.
void TestSiteSearch::initTestCase()
{
    KELM_DB_INIT_TESTCASE();
    QVERIFY(DatabaseTest::resetServer());
    // The tests compare exact counts, so rows left by an earlier run would spoil them.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
    QVERIFY(m_data.isValid());
    const QString media = m_data.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(media));
    m_database = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
        MariaDbServer::host(), MariaDbServer::port(), MariaDbServer::user(), MariaDbServer::password() });
    QString why;
    QVERIFY2(m_database->prepare(&why), qPrintable(why));
    m_access.addUser(demoUser, demoPassword);
    m_metadata = std::make_unique<StandIn::MetadataService>(*m_database, m_access, nullptr, media);
    StandIn::DemoProject demo(*m_metadata, *m_database, media);
    QVERIFY2(demo.seed(demoUser, QStringLiteral("viewer"), &why), qPrintable(why));
    m_search = std::make_unique<StandIn::SearchService>(*m_database, m_access);
    // The services are attached before the servers start, so no request can reach a server that
    // does not yet know how to answer it.
    m_metadata->addTo(m_metadataServer);
    m_search->addTo(m_searchServer);
    QVERIFY(m_metadataServer.start());
    QVERIFY(m_searchServer.start());
    // Stored for the session only, and cleared again in cleanupTestCase().
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(),
                                   Settings::SessionStore);
    // The live clips of direct hits load through the shared metadata client.
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_metadataServer.port(), 1);
    KelmAPI::setCredentials(demoUser, demoPassword);
    m_assets = std::make_unique<Kelm::AssetSystemHolder>(3600 * 1000);
    // Settings asked for through this reader are answered on the spot, with false.
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

void TestSiteSearch::cleanupTestCase()
{
    // The asset system is let go while both servers are still running, as they stop only when the
    // fixture is destroyed.
    m_assets.reset();
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
}

void TestSiteSearch::quickSearchListsWhatItCounts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hits");
    // A log entry's name; a clip's name and a log entry's comment; a log entry's
    // comment; a clip alone.
    const QList<QPair<QString, int>> searches{ { "Opening", 1 }, { "Harbour interview", 2 }, { "reaction", 1 },
                                               { "Market", 1 } };
    for (const auto &search : searches) {
        // Each text is searched in both modes with the same expected number, which makes eight
        // rows of the four texts.
        for (const int mode : { int(SearchStore::Direct), int(SearchStore::Paged) })
            QTest::addRow("%s: %s", mode == SearchStore::Direct ? "direct" : "paged", qPrintable(search.first))
                << mode << search.first << search.second;
    }
}

void TestSiteSearch::quickSearchListsWhatItCounts()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, hits);
    TestSupport::MessageLog log;
    const std::unique_ptr<SearchStore> made = makeStore(mode);
    SearchStore &store = *made;
    // Zero is a valid count, so -1 stands for "no answer yet".
    int counted = -1;
    QStringList messages;
    Search::ResultsNotifier *notifier = Search::ResultsNotifier::instance();
    const QMetaObject::Connection completed = connect(
        notifier, &Search::ResultsNotifier::searchCompleted, this,
        [&counted](const Search::Description &, int results) { counted = results; });
    const QMetaObject::Connection message = connect(notifier, &Search::ResultsNotifier::searchMessage, this,
                                                    [&messages](const QString &text) { messages << text; });
    store.setPageSize(100);
    store.setDescription(Search::Description::fromQuickSearch(text, {}));
    store.init();
    // The count reaches the test in two ways. A direct search reports it through searchCompleted;
    // for a paged one it is read from the status message, where "2 result(s) found" gives 2.
    if (mode == SearchStore::Paged) {
        QTRY_VERIFY_WITH_TIMEOUT(!messages.filter(QRegularExpression("result\\(s\\) found$")).isEmpty(), 10000);
        counted = QRegularExpression("^(\\d+) ").match(messages.first()).captured(1).toInt();
    }
    QTRY_VERIFY_WITH_TIMEOUT(counted >= 0, 10000);
    // The notifier is a shared instance and the lambdas write to local variables of this function,
    // so the connections are cut as soon as the count is known.
    disconnect(completed);
    disconnect(message);
    QCOMPARE(counted, hits);
    // The rows may come in after the count has been announced, hence the wait. The second
    // comparison, after the pending events have run, catches rows beyond the announced number.
    QTRY_COMPARE_WITH_TIMEOUT(store.count(), hits, 10000);
    // Nothing more arrives later.
    QCoreApplication::processEvents();
    QCOMPARE(store.count(), hits);
}

// The client factory is set before the store is given a description or initialised, so that the
// first search already goes to the test's server. The port is copied into the lambda, which keeps
// the factory independent of the fixture.
std::unique_ptr<SearchStore> TestSiteSearch::makeStore(int mode)
{
    auto store = std::make_unique<SearchStore>(nullptr, SearchStore::Mode(mode));
    const quint16 port = m_searchServer.port();
    store->thread()->setClientFactory([port]() -> std::unique_ptr<Search::JSONClient> {
        Kelm::UserData user;
        user.setUsername(demoUser);
        user.setPassword(demoPassword);
        auto client = std::make_unique<Search::JSONClient>(user);
        client->pointAt(QHostAddress(QHostAddress::LocalHost), port, 1);
        return client;
    });
    // More than the largest result in these tests, so one page holds everything a paged store has
    // to list.
    store->setPageSize(100);
    return store;
}

void TestSiteSearch::mediaSpaceListsEachClipOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("space");
    QTest::addColumn<int>("clips");
    // Every clip of the site is in its one media space; another space holds none.
    const QString site = StandIn::SearchService::mediaSpaceUuid().toString(QUuid::WithBraces);
    const QString other = QStringLiteral("{5e1d0000-0000-4000-8000-0000000000ff}");
    // Both modes are tried on both spaces. The empty one checks that a count of 0 is announced as
    // an answer and not mistaken for silence.
    for (const int mode : { int(SearchStore::Direct), int(SearchStore::Paged) }) {
        const char *name = mode == SearchStore::Direct ? "direct" : "paged";
        QTest::addRow("%s: the site's space", name) << mode << site << 5;
        QTest::addRow("%s: another space", name) << mode << other << 0;
    }
}

void TestSiteSearch::mediaSpaceListsEachClipOnce()
{
    QFETCH(int, mode);
    QFETCH(QString, space);
    QFETCH(int, clips);
    // An entry logged without a name or comment against the first clip, as the
    // LOG button stores it: the space lists the clip, not its entries.
    static bool logged = false;
    // The rows of this test share one database, so the entry is added for the first row only and
    // is there for the rest.
    if (!logged) {
        QVariantMap entry{ { QStringLiteral("capture_id"), 100 },
                           { QStringLiteral("user"), demoUser },
                           { QStringLiteral("source"), QStringLiteral("user") },
                           { QStringLiteral("in_time"), QStringLiteral("10:00:00:00") } };
        // Goes straight to the service object, not through a client. The new row's id is returned,
        // and a positive one means success.
        QVERIFY(m_metadata->create(QStringLiteral("log_entries"), entry) > 0);
        logged = true;
    }
    TestSupport::MessageLog log;
    const std::unique_ptr<SearchStore> store = makeStore(mode);
    QStringList messages;
    const QMetaObject::Connection message =
        connect(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchMessage, this,
                [&messages](const QString &text) { messages << text; });
    int counted = -1;
    const QMetaObject::Connection completed =
        connect(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted, this,
                [&counted](const Search::Description &, int results) { counted = results; });
    Kelm::MediaSpaceData mediaSpace;
    mediaSpace.setUuid(QUuid(space));
    store->setDescription(Search::Description::forMediaSpace(mediaSpace));
    store->init();
    if (mode == SearchStore::Paged) {
        QTRY_VERIFY_WITH_TIMEOUT(!messages.filter(QRegularExpression("result\\(s\\) found$")).isEmpty(), 10000);
        // Other messages may come before the count, so the matching one is picked out first: "5
        // result(s) found" then gives 5.
        const QString found = messages.filter(QRegularExpression("found$")).first();
        counted = QRegularExpression("^(\\d+) ").match(found).captured(1).toInt();
    }
    QTRY_VERIFY_WITH_TIMEOUT(counted >= 0, 10000);
    disconnect(completed);
    disconnect(message);
    QCOMPARE(counted, clips);
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), clips, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(store->count(), clips);
    // Collecting ids in a set exposes repeats: five rows that yield five different ids mean that
    // each clip is listed once. A clip listed again for its log entry would leave the set smaller
    // than the number of rows.
    QSet<int> listed;
    for (int row = 0; row < store->count(); ++row) {
        const AssetEntry *entry = store->entryAt(row);
        QVERIFY(entry->clip());
        QVERIFY2(!entry->hasLogEntry() && !entry->hasMarker(), qPrintable(QString::number(row)));
        listed.insert(entry->clip()->id());
    }
    QCOMPARE(listed.size(), clips);
    // The folders view places each clip by its copy in the space, in a folder
    // of the path the copy has below it.
    MediaMetaDataDirectoryModel folders;
    // The model is declared after the store, so it is destroyed before the store it reads from.
    folders.setStore(store.get());
    QSet<int> placed;
    // Walks the tree level by level, starting from the invalid index, which stands for the root.
    // An entry with a clip is a leaf; one without is a folder, and its index is queued to be
    // opened in turn.
    QList<QModelIndex> open{ QModelIndex() };
    while (!open.isEmpty()) {
        const QModelIndex parent = open.takeFirst();
        for (int row = 0; row < folders.rowCount(parent); ++row) {
            const QModelIndex index = folders.index(row, 0, parent);
            const AssetEntry entry = folders.entry(index);
            if (entry.clip())
                placed.insert(entry.clip()->id());
            else
                open.append(index);
        }
    }
    // Both views have to show the same clips. For the empty space the root has no rows, and two
    // empty sets are equal.
    QCOMPARE(placed, listed);
}

// Returns -1 if no count comes within 10 s, which then fails the caller's comparison. The waiting
// is written out by hand because the QtTest macros leave a function with a plain return and cannot
// be used in one that returns a value.
int TestSiteSearch::mediaSpaceCount(int mode)
{
    const std::unique_ptr<SearchStore> store = makeStore(mode);
    QStringList messages;
    const QMetaObject::Connection message =
        connect(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchMessage, this,
                [&messages](const QString &text) { messages << text; });
    // A direct search's count goes to the browser's status line as the
    // completed search's; a paged one's is the store's own message.
    int completed = -1;
    const QMetaObject::Connection done =
        connect(Search::ResultsNotifier::instance(), &Search::ResultsNotifier::searchCompleted, this,
                [&completed](const Search::Description &, int results) { completed = results; });
    Kelm::MediaSpaceData mediaSpace;
    mediaSpace.setUuid(StandIn::SearchService::mediaSpaceUuid());
    store->setDescription(Search::Description::forMediaSpace(mediaSpace));
    store->init();
    // Anchored at both ends, so that only the complete status message counts and its number can be
    // captured: "4 result(s) found" gives 4.
    const QRegularExpression found(QStringLiteral("^(\\d+) result\\(s\\) found$"));
    const auto answered = [&] { return mode == SearchStore::Direct ? completed >= 0 : !messages.filter(found).isEmpty(); };
    QElapsedTimer waited;
    waited.start();
    // qWait() runs the event loop, without which the signals from the search thread would not be
    // delivered and the condition could not change.
    while (!answered() && waited.elapsed() < 10000)
        QTest::qWait(10);
    // countFollowsDeletes() calls this function three times per row, and a connection left over
    // from one call would write to variables that no longer exist.
    disconnect(message);
    disconnect(done);
    if (mode == SearchStore::Direct)
        return completed;
    const QStringList counts = messages.filter(found);
    return counts.isEmpty() ? -1 : found.match(counts.first()).captured(1).toInt();
}

// The column "left" is the count after the deletion. The rows build on each other: the first
// leaves all five clips, and the second expects to start from those five.
void TestSiteSearch::countFollowsDeletes_data()
{
    QTest::addColumn<int>("clipId");
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<int>("left");
    // In this order: a proxy's deletion keeps the clip, a deletion of the
    // metadata (the rows, as the Delete menu removes them) does not.
    QTest::newRow("proxy") << 5 << true << 5;
    QTest::newRow("metadata") << 4 << false << 4;
}

void TestSiteSearch::countFollowsDeletes()
{
    QFETCH(int, clipId);
    QFETCH(bool, proxy);
    QFETCH(int, left);
    TestSupport::MessageLog log;
    // The count before the deletion follows from the one after it: 5 + 0 for the proxy and 4 + 1
    // for the metadata, so both rows start at 5. Checking it first ties the later change to this
    // deletion.
    QCOMPARE(mediaSpaceCount(SearchStore::Paged), left + (proxy ? 0 : 1));
    if (proxy) {
        QVERIFY2(KelmAPI::deleteClipProxy(clipId), qPrintable(KelmAPI::client()->lastError()));
    } else {
        const Kelm::ClipData clip = KelmAPI::client()->getClip(clipId);
        // Makes sure that the record fetched really is the wanted clip before it is passed on for
        // deletion.
        QCOMPARE(clip.clipID(), clipId);
        QVERIFY(SQL::Clip::deleteClip(clip));
    }
    // Each call makes a new store and so a new search, which means the count cannot come from
    // results loaded before the deletion. Both modes have to agree on it.
    QCOMPARE(mediaSpaceCount(SearchStore::Paged), left);
    QCOMPARE(mediaSpaceCount(SearchStore::Direct), left);
}

QTEST_MAIN(TestSiteSearch)
#include "tst_sitesearch.moc"
