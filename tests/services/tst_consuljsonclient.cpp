/*
 * Runs Consul::JSONClient against a local test agent and checks both the answers it returns and
 * the requests it sends. initTestCase() fills the agent's catalogue once; init() clears recorded
 * requests, forced failures and the consistency setting, but not keys or sessions, which stay for
 * later tests. The error flag and status code are read through static functions of
 * Util::JSONClient, so they tell of the latest request and not of one client object. They have to
 * be checked before the next call replaces them.
 */
#include "services/consuljsonclient.h"
#include "support/consulstandin.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::ConsulStandIn;

class TestConsulJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void consistencyQuery_data();
    void consistencyQuery();
    void catalogueAndHealth();
    void keys();
    void sessions();
    void failures();
    void tokenHeader();

private:
    // Needs at least one request since init(), because last() must not be called on an empty list.
    // The target is compared as sent, with its percent escapes.
    QString lastTarget() const { return QString::fromLatin1(m_consul.requests().last().target); }

    ConsulStandIn m_consul;
};

void TestConsulJSONClient::initTestCase()
{
    // A token inherited from the shell would be sent with the first requests, and tokenHeader()
    // expects to start without one.
    qunsetenv("CONSUL_HTTP_TOKEN");
    QVERIFY(m_consul.start());
    ConsulStandIn::Instance admin;
    admin.node = "node-a";
    admin.nodeAddress = "10.0.0.1";
    admin.id = "admin-1";
    admin.service = "admin";
    admin.port = 12104;
    admin.meta = { { "machine_id", "m1" } };
    // The second check has an empty id, as for a check of the node itself. catalogueAndHealth()
    // expects just the first to remain.
    admin.checks = { { "admin-1", "passing", "service:admin-1" }, { "", "passing", "" } };
    m_consul.addInstance("admin", admin);
    // Copied from admin, so node, metadata and checks are the same. It differs in its id, in
    // having an address of its own and in the port -1.
    ConsulStandIn::Instance noPort = admin;
    noPort.id = "admin-2";
    noPort.port = -1;
    noPort.address = "10.0.0.2";
    m_consul.addInstance("admin", noPort);
    // These names have no instances. They are added out of alphabetical order, while
    // catalogServices() is expected to list them sorted.
    m_consul.addName("zeta");
    m_consul.addName("consul");
}

void TestConsulJSONClient::init()
{
    m_consul.clearRequests();
    m_consul.clearFailures();
    // An invalid QVariant takes back what consistencyQuery() stored. Otherwise the value of its
    // last row would reach the queries of all later tests.
    Settings::instance()->setValue(Settings::Key("consul/consistency-mode"), QVariant(), Settings::SessionStore);
}

// A setting beats the mode asked for in code, and capitals in it do not matter. With no setting
// the mode set on the client decides.
void TestConsulJSONClient::consistencyQuery_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("warned");
    QTest::newRow("no setting, default") << QString() << int(Consul::Default) << QString() << false;
    QTest::newRow("no setting, stale") << QString() << int(Consul::Stale) << "?stale" << false;
    QTest::newRow("no setting, consistent") << QString() << int(Consul::Consistent) << "?consistent" << false;
    QTest::newRow("setting in capitals wins") << "STALE" << int(Consul::Consistent) << "?stale" << false;
    QTest::newRow("setting default wins") << "default" << int(Consul::Stale) << QString() << false;
    // An unreadable setting does not fall back to the mode asked for: Stale was asked, yet no
    // query is sent and a warning is logged.
    QTest::newRow("unknown setting") << "sometimes" << int(Consul::Stale) << QString() << true;
}

void TestConsulJSONClient::consistencyQuery()
{
    QFETCH(QString, setting);
    QFETCH(int, asked);
    QFETCH(QString, query);
    QFETCH(bool, warned);
    if (!setting.isEmpty())
        Settings::instance()->setValue(Settings::Key("consul/consistency-mode"), setting, Settings::SessionStore);
    TestSupport::MessageLog log;
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    client.setConsistencyMode(Consul::ConsistencyMode(asked));
    client.catalogServices();
    QCOMPARE(lastTarget(), "/v1/catalog/services" + query);
    client.healthService("admin");
    QCOMPARE(lastTarget(), "/v1/health/service/admin" + query);
    // The key does not exist yet and the answer is ignored; what counts is that reading a key
    // carries the same query as the catalogue and health calls.
    client.getKey("service/admin/leader");
    QCOMPARE(lastTarget(), "/v1/kv/service/admin/leader" + query);
    // Compared with the expected flag, so the message must also be absent in the rows with a known
    // setting.
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("unknown consistency mode string: \"sometimes\"")), warned);
}

void TestConsulJSONClient::catalogueAndHealth()
{
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    QCOMPARE(client.catalogServices(), (QStringList{ "admin", "consul", "zeta" }));
    QVERIFY(!Util::JSONClient::hasError());
    QCOMPARE(Util::JSONClient::lastStatusCode(), 200);
    QVERIFY(!m_consul.requests().last().encrypted);
    QCOMPARE(m_consul.requests().last().method, QByteArray("GET"));

    const QList<Consul::ServiceHealthData> instances = client.healthService("admin");
    QCOMPARE(instances.size(), 2);
    const Consul::ServiceHealthData &first = instances.first();
    QCOMPARE(first.node().node(), QStringLiteral("node-a"));
    QCOMPARE(first.node().address(), QHostAddress("10.0.0.1"));
    QCOMPARE(first.node().datacenter(), QStringLiteral("dc1"));
    QCOMPARE(first.service().id(), QStringLiteral("admin-1"));
    QCOMPARE(first.service().port(), 12104);
    // An instance without an address of its own reports a null one. The client does not put the
    // node's address in its place, so that choice is left to the caller.
    QVERIFY(first.service().address().isNull());
    QCOMPARE(first.service().meta().value("machine_id").toString(), QStringLiteral("m1"));
    // The node check has no CheckID: dropped.
    QCOMPARE(first.checks().size(), 1);
    QVERIFY(first.checks().first().isPassing());
    QCOMPARE(first.checks().first().serviceId(), QStringLiteral("admin-1"));
    // The port -1 comes through unchanged, so a caller has to test the port before connecting to
    // it.
    QCOMPARE(instances.last().service().port(), -1);
    QCOMPARE(instances.last().service().address(), QHostAddress("10.0.0.2"));

    // A name from the agent stays one piece of the path.
    QVERIFY(client.healthService("a/b?c").isEmpty());
    QCOMPARE(lastTarget(), QStringLiteral("/v1/health/service/a%2Fb%3Fc"));

    // A single map outside a list gives a list of one, and an entry that holds no more than a node
    // name is still counted.
    QCOMPARE(Consul::ServiceHealthData::listFromVariant(QVariantMap{ { "Node", QVariantMap{ { "Node", "x" } } } }).size(), 1);
}

void TestConsulJSONClient::keys()
{
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    // A missing key counts as an error with status 404. That differs from a lock held by someone
    // else, tested below, which is a plain false without an error.
    Consul::KeyData missing = client.getKey("service/scan/leader");
    QVERIFY(!missing.isValid());
    QVERIFY(missing.session().isNull());
    QVERIFY(!missing.value().isValid());
    QCOMPARE(Util::JSONClient::lastStatusCode(), 404);
    QVERIFY(Util::JSONClient::hasError());

    // Created in the agent directly, so the lock belongs to a session that the client under test
    // did not open.
    const QUuid holder = m_consul.createSession("other");
    m_consul.setKey("service/admin/leader", QVariantMap{ { "machine_id", "m1" }, { "hostname", "a" } }, holder);
    const Consul::KeyData held = client.getKey("service/admin/leader");
    QVERIFY(held.isValid());
    QCOMPARE(held.key(), QStringLiteral("service/admin/leader"));
    QCOMPARE(held.session(), holder);
    QCOMPARE(held.value().toMap().value("hostname").toString(), QStringLiteral("a"));
    QVERIFY(!Util::JSONClient::hasError());

    const QUuid mine = client.createSession("mine", 20, 1);
    QVERIFY(!mine.isNull());
    // The key is held by the other session. The request itself succeeds, so hasError() tells a
    // lost race from a failed call.
    QVERIFY(!client.acquireKey(mine, "service/admin/leader", QVariantMap{ { "machine_id", "m2" } }));
    QVERIFY(!Util::JSONClient::hasError());
    QVERIFY(client.acquireKey(mine, "service/a b/leader", QVariantMap{ { "machine_id", "m2" } }));
    // Slashes in a key stay path separators and only the space is escaped. A service name is
    // treated otherwise: there a slash becomes %2F.
    QCOMPARE(lastTarget(), "/v1/kv/service/a%20b/leader?acquire=" + mine.toString(QUuid::WithoutBraces));
    // Asks the agent itself who holds the key, so the true returned by acquireKey() is not the
    // only evidence.
    QCOMPARE(m_consul.key("service/a b/leader").first, mine);
    QCOMPARE(m_consul.requests().last().header("Content-Type"), QByteArray("application/json"));
}

void TestConsulJSONClient::sessions()
{
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    // An empty name and a lifetime of 0 must be refused before anything is sent; the unchanged
    // count shows that no request went out.
    const int before = m_consul.requests().size();
    QVERIFY(client.createSession(QString(), 20, 1).isNull());
    QVERIFY(client.createSession("leader", 0, 1).isNull());
    QCOMPARE(m_consul.requests().size(), before);

    const QUuid session = client.createSession("leader", 20, 1);
    QVERIFY(!session.isNull());
    // The numbers become texts with a unit: 20 is sent as 20s and the delay 1 as 1s.
    QCOMPARE(m_consul.lastSessionRequest(), (QVariantMap{ { "Name", "leader" }, { "TTL", "20s" }, { "LockDelay", "1s" } }));
    QCOMPARE(m_consul.requests().last().method, QByteArray("PUT"));
    QVERIFY(client.renewSession(session));
    QVERIFY(client.destroySession(session));
    // Renewing a destroyed session gives false and status 404, which is how a holder learns that
    // its session is gone.
    QVERIFY(!client.renewSession(session));
    QCOMPARE(Util::JSONClient::lastStatusCode(), 404);
}

void TestConsulJSONClient::failures()
{
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    // The prefix covers every path the client uses here, so one entry makes all calls fail until
    // the next init().
    m_consul.failPath("/v1/", 500);
    // Failures come back as empty, null or false results. An empty list alone could also be a true
    // answer, so callers need hasError() or the status to tell them apart.
    QVERIFY(client.catalogServices().isEmpty());
    QCOMPARE(Util::JSONClient::lastStatusCode(), 500);
    QVERIFY(client.healthService("admin").isEmpty());
    QVERIFY(!client.getKey("service/admin/leader").isValid());
    QVERIFY(!client.acquireKey(QUuid::createUuid(), "k", 1));
    QVERIFY(client.createSession("x", 10, 1).isNull());
    QVERIFY(!client.destroySession(QUuid::createUuid()));

    // Nothing listens on this port, so there is no HTTP answer and no status to compare; only the
    // error flag is checked.
    Consul::JSONClient nowhere(QHostAddress::LocalHost, TestSupport::HttpStandIn::closedPort());
    QVERIFY(nowhere.catalogServices().isEmpty());
    QVERIFY(Util::JSONClient::hasError());
}

void TestConsulJSONClient::tokenHeader()
{
    // Runs last: once found, the token stays for the rest of the process.
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    client.catalogServices();
    QVERIFY(!m_consul.requests().last().hasHeader("X-Consul-Token"));

    m_consul.setRequiredToken("agent-token-42");
    // The variable is still unset, so the client has no token to send and the agent answers 403.
    QVERIFY(client.catalogServices().isEmpty());
    QCOMPARE(Util::JSONClient::lastStatusCode(), 403);

    qputenv("CONSUL_HTTP_TOKEN", "agent-token-42");
    // Debug output of the requests is switched on so that the search for the token covers the most
    // talkative state of the log.
    QLoggingCategory::setFilterRules(QStringLiteral("http.sync.debug=true"));
    TestSupport::MessageLog log;
    QCOMPARE(client.catalogServices().size(), 3);
    qunsetenv("CONSUL_HTTP_TOKEN");
    // The variable is gone and this client is new, so the token in its request must come from what
    // the process remembered.
    Consul::JSONClient later(QHostAddress::LocalHost, m_consul.port());
    QCOMPARE(later.catalogServices().size(), 3);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(m_consul.requests().last().header("X-Consul-Token"), QByteArray("agent-token-42"));
    QVERIFY(!log.texts().join('\n').contains(QLatin1String("agent-token-42")));
    m_consul.setRequiredToken(QByteArray());
}

QTEST_GUILESS_MAIN(TestConsulJSONClient)
#include "tst_consuljsonclient.moc"
