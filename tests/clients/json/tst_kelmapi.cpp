#include "clients/json/kelmapi.h"
#include "standinclients.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtConcurrent>
#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

class TestKelmAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void useBeforeLoginWarnsAndSends();
    void forwardingArguments();
    void threadsSeeTheirOwnOutcome();
    void credentialsForEveryThread();

private:
    HttpStandIn m_server;
};

void TestKelmAPI::initTestCase()
{
    QVERIFY(m_server.start());
    // Basic credentials over the stand-in's plain HTTP, so the test can see them.
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_server.port(), 0);
    // Without retries a failed call stays a single request.
    KelmAPI::instance()->setRetry(false);
    m_server.addRoute("GET", "/log_entries/*", { HttpStandIn::json(QVariantMap{ { "log_entry_id", 5 } }) });
    // The exact path has to win over the wildcard above: id 404 fails, while any other id gets
    // entry 5.
    m_server.addRoute("GET", "/log_entries/404", { HttpStandIn::json("gone", 404) });
    m_server.addRoute("GET", "/projects/*", { HttpStandIn::json(QVariantMap{ { "project_id", 3 } }) });
    m_server.addRoute("GET", "/log_entries", { HttpStandIn::qvariant(QVariantList()) });
    m_server.addRoute("PUT", "/custom_metadata_fields/*", { HttpStandIn::json(QVariant()) });
}

void TestKelmAPI::useBeforeLoginWarnsAndSends()
{
    MessageLog log;
    QCOMPARE(KelmAPI::getLogEntry(5, false).logEntryID(), 5);
    QCOMPARE(KelmAPI::getLogEntry(5, true).logEntryID(), 5);
    // The warning comes with each call and not just once, so two calls give two warnings. Both
    // requests are sent nevertheless.
    QCOMPARE(log.warnings().filter("KelmAPI::client() - attempt to use client before setting username and password")
                 .size(),
             2);
    // Nothing is cleared beforehand, so the count of 2 holds only while this test is the first to
    // send requests.
    QCOMPARE(m_server.requests().size(), 2);
    QVERIFY(!m_server.requests().last().hasHeader("Authorization"));
    QVERIFY(!m_server.requests().last().hasHeader("X-Kelm-User"));
}

void TestKelmAPI::forwardingArguments()
{
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    m_server.clearRequests();
    QCOMPARE(KelmAPI::getProject(3).projectID(), 3);
    QCOMPARE(KelmAPI::getLogEntriesForCapture(12).size(), 0);
    Kelm::CustomMetaDataFieldData field;
    field.setID(9);
    // The setter marks the name as modified, which puts it into the body. The id set above is not
    // among the body's keys.
    field.setName(QStringLiteral("genre"));
    QVERIFY(KelmAPI::updateCustomMetaDataField(field));
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).target, QByteArray("/projects/3")); // never "?countitems=true"
    QCOMPARE(requests.at(1).target, QByteArray("/log_entries?capture_id=12")); // no source filter
    QCOMPARE(TestSupport::jsonBody(requests.at(2)).toMap().keys(), QStringList{ "name" }); // modified fields only
    QCOMPARE(requests.at(0).header("X-Kelm-User"), QByteArray("ann"));
    QCOMPARE(KelmAPI::timeout(), 60);
}

void TestKelmAPI::threadsSeeTheirOwnOutcome()
{
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    // The error and status are read in the same function as the call, hence on the same pool
    // thread. Read from the test's thread they would describe that thread's own last call.
    auto outcome = [](int id) {
        const int got = KelmAPI::getLogEntry(id, false).logEntryID();
        return QVariantList{ got, Util::JSONClient::hasError(), Util::JSONClient::lastStatusCode() };
    };
    for (int round = 0; round < 5; ++round) {
        // Both calls are started before either result is awaited, so they can overlap. The failed
        // one returns -1 as its id and must not disturb the other's 200.
        QFuture<QVariantList> good = QtConcurrent::run(outcome, 5);
        QFuture<QVariantList> bad = QtConcurrent::run(outcome, 404);
        QCOMPARE(good.result(), (QVariantList{ 5, false, 200 }));
        QCOMPARE(bad.result(), (QVariantList{ -1, true, 404 }));
    }
}

void TestKelmAPI::credentialsForEveryThread()
{
    KelmAPI::setCredentials(QStringLiteral("bob"), QStringLiteral("secret"));
    m_server.clearRequests();
    // setCredentials ran on the test's thread, but this request comes from a pool thread. It must
    // carry the new user too, not "ann" from the tests before.
    QtConcurrent::run([] { KelmAPI::getProject(3); }).waitForFinished();
    KelmAPI::getProject(3);
    for (const auto &request : m_server.requests())
        QCOMPARE(request.header("Authorization"), "Basic " + QByteArray("bob:secret").toBase64());
}

QTEST_MAIN(TestKelmAPI)
#include "tst_kelmapi.moc"
