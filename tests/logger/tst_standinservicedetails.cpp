// The stand-in's service details, read back the way the client reads them.

#include "services/servicedetails.h"
#include "standin/servicedetailsroutes.h"
#include "support/httpstandin.h"
#include "util/json.h"

#include <QTest>

namespace {

// Sets both services up with different ports, users and passwords, so a reply that hands out the
// other service's details fails the port comparison in replies().
StandIn::ServiceDetailsRoutes signedInRoutes()
{
    StandIn::ServiceDetailsRoutes routes;
    routes.database = { QHostAddress(QHostAddress::LocalHost), 3307, "db-user", "db-secret", {} };
    routes.amqp = { QHostAddress(QHostAddress::LocalHost), 5673, "mq-user", "mq-secret", {} };
    routes.signedIn = [](const TestSupport::HttpStandInRequest &request) {
        // Just one header value counts as signed in: the scheme name, a space and the base64 of
        // "demo:pw". A request without the header compares unequal too.
        return request.header("Authorization") == "Basic " + QByteArray("demo:pw").toBase64();
    };
    return routes;
}

} // namespace

class TestStandInServiceDetails : public QObject
{
    Q_OBJECT

private slots:
    // A kind that is not run gives 404 when asked for as one record, but 200 with an empty list
    // when asked for with list=true; the two "run nowhere" rows pin that difference.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entries"); // -1: one record, else the list's length
        QTest::addColumn<quint16>("port");
        QTest::newRow("database") << QByteArray("/service-details/mysql") << 200 << -1 << quint16(3307);
        QTest::newRow("broker") << QByteArray("/service-details/amqp") << 200 << -1 << quint16(5673);
        QTest::newRow("broker as list") << QByteArray("/service-details/amqp?list=true") << 200 << 1 << quint16(5673);
        QTest::newRow("kind run nowhere") << QByteArray("/service-details/scan") << 404 << 0 << quint16(0);
        QTest::newRow("list of a kind run nowhere") << QByteArray("/service-details/ingest?list=true") << 200 << 0
                                                    << quint16(0);
        QTest::newRow("other path") << QByteArray("/services") << 404 << 0 << quint16(0);
    }
    void replies()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(int, entries);
        QFETCH(quint16, port);
        StandIn::ServiceDetailsRoutes routes = signedInRoutes();
        TestSupport::HttpStandInRequest request;
        request.method = "GET";
        request.target = target;
        request.headers.append({ "Authorization", "Basic " + QByteArray("demo:pw").toBase64() });
        const TestSupport::HttpStandInReply reply = routes.reply(request);
        QCOMPARE(reply.status, status);
        // Rows with another status end here, so their entries and port values are fillers that
        // nothing compares.
        if (status != 200)
            return;
        const QVariant json = Util::JSON::toVariant(reply.body);
        QVariant record = json;
        // With -1 the body is the record itself. With 1 the list must hold one entry, which is
        // then read like a single record. With 0 the test ends before first(), which must not be
        // called on an empty list.
        if (entries >= 0) {
            QCOMPARE(json.toList().size(), entries);
            if (entries == 0)
                return;
            record = json.toList().first();
        }
        ServiceDetails details;
        QVERIFY(details.fromJSON(record));
        QCOMPARE(details.address, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(details.port, port);
        QVERIFY(!details.username.isEmpty());
        // Both passwords set in signedInRoutes() end this way, so one check serves the database
        // and the broker rows.
        QVERIFY(details.password.endsWith("-secret"));
    }

    void anonymousCallersGetNoPasswords_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("no credentials") << QByteArray();
        QTest::newRow("wrong password") << "Basic " + QByteArray("demo:guess").toBase64();
        // Carries the right user name and password, but under another scheme and not encoded, so
        // it has to be refused like a wrong password.
        QTest::newRow("not basic") << QByteArray("Bearer demo:pw");
    }
    void anonymousCallersGetNoPasswords()
    {
        QFETCH(QByteArray, authorization);
        const StandIn::ServiceDetailsRoutes routes = signedInRoutes();
        for (const QByteArray &target : { QByteArray("/service-details/mysql"), QByteArray("/service-details/amqp?list=true") }) {
            TestSupport::HttpStandInRequest request;
            request.method = "GET";
            request.target = target;
            // The empty row leaves the header out altogether instead of sending it with an empty
            // value.
            if (!authorization.isEmpty())
                request.headers.append({ "Authorization", authorization });
            const TestSupport::HttpStandInReply reply = routes.reply(request);
            QCOMPARE(reply.status, 401);
            // Both configured passwords contain this word, so either one turning up anywhere in
            // the refusal's body fails the test.
            QVERIFY(!reply.body.contains("secret"));
        }
    }

    void unsetDetailsAreNotServed()
    {
        StandIn::ServiceDetailsRoutes routes; // started without a database or broker
        // Lets every caller in, so that the 404 below comes from the unset details and not from a
        // refused sign-in.
        routes.signedIn = [](const TestSupport::HttpStandInRequest &) { return true; };
        TestSupport::HttpStandInRequest request;
        request.method = "GET";
        request.target = "/service-details/mysql";
        QCOMPARE(routes.reply(request).status, 404);
    }
};

QTEST_GUILESS_MAIN(TestStandInServiceDetails)
#include "tst_standinservicedetails.moc"
