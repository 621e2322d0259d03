// The media-space cache against the HTTP stand-in: one fetch per lifetime on a
// fake clock, and a failed fetch that is neither cached as "no media spaces"
// nor kept for the whole lifetime.

#include "archive/storageserver.h"
#include "clients/json/adminjsonclient.h"
#include "clients/json/standinclients.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

// One record as the media-space route delivers it. The id becomes the last digit of the uuid, so
// it must have a single digit: 2 ends the uuid in 000000000002, while 10 would make the last group
// too long.
QVariantMap mediaSpace(int id, const QString &name)
{
    return QVariantMap{{"mediaspace_id", id},
                       {"uuid", "0f0e0d0c-0b0a-4900-8000-00000000000" + QString::number(id)},
                       {"name", name},
                       {"mount_type", "smb"}};
}

} // namespace

// Reading mediaSpaces() answers at once from what is cached and starts a fetch in the background
// when that is too old; mediaSpacesChanged tells when the fetch has ended, well or badly. The
// tests therefore read, wait for the signal, and read again.
class TestStorageServer : public QObject
{
    Q_OBJECT

private:
    HttpStandIn m_http;
    TestSupport::RecordedPauses m_pauses;
    qint64 m_now = 0;

    // The caller owns the result. Its clock reads m_now through this object, so a server must not
    // outlive the test object; the port is copied into the client factory.
    Storage::Server *make()
    {
        const quint16 port = m_http.port();
        return new Storage::Server(
            [port] {
                return std::make_unique<TestSupport::AtStandIn<Admin::JSONClient>>(port, 0, QStringLiteral("ann"),
                                                                                   QStringLiteral("pw"));
            },
            [this] { return m_now; });
    }

private slots:
    void initTestCase() { QVERIFY(m_http.start()); }
    // Hit counts are compared with absolute numbers and the clock is moved by whole lifetimes, so
    // routes, recorded requests and time start afresh for each test.
    void init()
    {
        m_http.clearRoutes();
        m_http.clearRequests();
        m_now = 0;
    }

    void oneFetchPerLifetime()
    {
        // The two answers differ in length, so the size of the list tells which fetch it came
        // from.
        m_http.addRoute("GET", "/mediaspaces", {HttpStandIn::qvariant(QVariantList{mediaSpace(1, "News")}),
                                                HttpStandIn::qvariant(QVariantList{mediaSpace(1, "News"),
                                                                                   mediaSpace(2, "Sport")})});
        std::unique_ptr<Storage::Server> server(make());
        QSignalSpy changed(server.get(), &Storage::Server::mediaSpacesChanged);
        // The first read finds nothing cached and starts the fetch; the second comes while that
        // runs and must not start another, which the single hit below confirms.
        QVERIFY(server->mediaSpaces().isEmpty());
        QVERIFY(server->mediaSpaces().isEmpty());
        QVERIFY(changed.wait(10000));
        QCOMPARE(m_http.routeHits("GET", "/mediaspaces"), 1);
        QVERIFY(server->hasAnswer());
        QVERIFY(!server->fetchFailed());
        QCOMPARE(server->mediaSpaces().size(), 1);

        // At an age of exactly lifetimeMs the list is still fresh.
        m_now += Storage::Server::lifetimeMs;
        QCOMPARE(server->mediaSpaces().size(), 1);
        QCOMPARE(m_http.routeHits("GET", "/mediaspaces"), 1);
        // Now it is stale. Both reads still return the old single entry without waiting, and
        // together they cause one fetch; the second entry shows up after the signal.
        m_now += 1;
        QCOMPARE(server->mediaSpaces().size(), 1);
        QCOMPARE(server->mediaSpaces().size(), 1);
        QVERIFY(changed.wait(10000));
        QCOMPARE(m_http.routeHits("GET", "/mediaspaces"), 2);
        QCOMPARE(server->mediaSpaces().size(), 2);
    }

    void theRegisteredSourceAnnouncesItsChanges_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("registered") << true;
        QTest::newRow("not registered") << false;
    }

    void theRegisteredSourceAnnouncesItsChanges()
    {
        QFETCH(bool, registered);
        m_http.addRoute("GET", "/mediaspaces", {HttpStandIn::qvariant(QVariantList{mediaSpace(1, "News")})});
        std::unique_ptr<Storage::Server> server(make());
        // The registered source is shared by the whole process, so the one found here has to be
        // put back.
        Storage::MediaSpaceSource *before = Storage::MediaSpaceSource::instance();
        if (registered)
            Storage::MediaSpaceSource::setInstance(server.get());
        // Declared after the server, so it runs before the server is destroyed, also when a check
        // ends the test early. The registration thus never points at a deleted server.
        const auto restore = qScopeGuard([before] { Storage::MediaSpaceSource::setInstance(before); });
        QSignalSpy changed(server.get(), &Storage::Server::mediaSpacesChanged);
        QSignalSpy announced(Storage::MediaSpaceSource::notifier(), &Storage::MediaSpaceNotifier::mediaSpacesChanged);
        server->mediaSpaces();
        QVERIFY(changed.wait(10000));
        // The server emits its own signal in both rows; the shared notifier repeats it just for
        // the server that is registered.
        QCOMPARE(announced.size(), registered ? 1 : 0);
    }

    // A failure keeps the last good list, says so, and is asked again after
    // the short pause instead of the whole lifetime.
    void failureIsNotAnEmptyList()
    {
        // 0: one media space, 1: down (however often the client retries), 2: none.
        auto phase = std::make_shared<QAtomicInt>(0);
        // The phase picks the answer, not the number of the request, because one failed fetch may
        // use up several requests.
        m_http.addRoute("GET", "/mediaspaces", [phase](const TestSupport::HttpStandInRequest &) {
            switch (phase->loadAcquire()) {
            case 0:
                return HttpStandIn::qvariant(QVariantList{mediaSpace(1, "News")});
            case 1:
                return HttpStandIn::json(QStringLiteral("down"), 503);
            default:
                return HttpStandIn::qvariant(QVariantList{});
            }
        });
        std::unique_ptr<Storage::Server> server(make());
        QSignalSpy changed(server.get(), &Storage::Server::mediaSpacesChanged);
        server->mediaSpaces();
        QVERIFY(changed.wait(10000));
        phase->storeRelease(1);
        // Makes the good list stale, so the next read runs into the failing phase.
        m_now += Storage::Server::lifetimeMs + 1;
        server->mediaSpaces();
        QVERIFY(changed.wait(10000));
        QVERIFY(server->fetchFailed());
        QVERIFY(!server->lastError().isEmpty());
        // Reading so soon after the failure returns the old list and, as the next check shows,
        // starts no new fetch: the clock has not moved by retryMs.
        QCOMPARE(server->mediaSpaces().size(), 1);
        QVERIFY(!server->isFetching());
        // Read after the failed fetch has ended, so its repeated requests are all in the baseline.
        const int hits = m_http.routeHits("GET", "/mediaspaces");

        phase->storeRelease(2);
        // One millisecond past the pause after a failure; a success needs one request, hence hits
        // + 1 below.
        m_now += Storage::Server::retryMs + 1;
        server->mediaSpaces();
        QVERIFY(changed.wait(10000));
        QVERIFY(!server->fetchFailed());
        QCOMPARE(m_http.routeHits("GET", "/mediaspaces"), hits + 1);
        // An empty answer that succeeded is an empty list.
        QVERIFY(server->mediaSpaces().isEmpty());
        // Tells an empty list the server really sent from one that is empty because nothing has
        // come yet.
        QVERIFY(server->hasAnswer());
    }

    // With no earlier good list to fall back on, a failure sets fetchFailed() but leaves
    // hasAnswer() false, so callers can tell "unknown" from "none".
    void firstFetchFailing()
    {
        m_http.addRoute("GET", "/mediaspaces", {HttpStandIn::json(QStringLiteral("down"), 500)});
        std::unique_ptr<Storage::Server> server(make());
        QSignalSpy changed(server.get(), &Storage::Server::mediaSpacesChanged);
        server->mediaSpaces();
        QVERIFY(changed.wait(10000));
        QVERIFY(server->fetchFailed());
        QVERIFY(!server->hasAnswer());
    }
};

QTEST_GUILESS_MAIN(TestStorageServer)
#include "tst_storageserver.moc"
