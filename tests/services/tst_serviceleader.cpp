#include "services/serviceleader.h"
#include "services/serviceleaderimpl.h"
#include "support/consulstandin.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::ConsulStandIn;

namespace {

const QString key = QStringLiteral("service/admin/leader");
const Settings::Key sessionSetting("consul/leader-session");

QString storedSession()
{
    return Settings::instance()->value(sessionSetting).toString();
}

} // namespace

class TestServiceLeader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionTtl_data();
    void sessionTtl();
    void takesAndKeepsTheLead();
    void refusedLockCleansUp();
    void expiredSessionLosesTheLead();
    void followerSeesNewLeaders();
    void restoresAfterRestart_data();
    void restoresAfterRestart();
    void agentFailureChangesNothing();
    void timerDrivenPasses();

private:
    ServiceLeader *makeLeader(const QString &host, int pollInterval = 5, int minimumTtl = 10);
    void pass(ServiceLeader *leader) { leader->impl()->poll_concurrentHook(); }

    ConsulStandIn m_consul;
    QList<ServiceLeader *> m_leaders;
};

void TestServiceLeader::initTestCase()
{
    QVERIFY(m_consul.start());
}

void TestServiceLeader::init()
{
    Settings::instance()->setValue(sessionSetting, QString());
    m_consul.removeKey(key);
    m_consul.clearFailures();
}

void TestServiceLeader::cleanup()
{
    qDeleteAll(m_leaders);
    m_leaders.clear();
}

ServiceLeader *TestServiceLeader::makeLeader(const QString &host, int pollInterval, int minimumTtl)
{
    ServiceLeader::Configuration configuration;
    configuration.sessionName = QStringLiteral("admin-leader");
    configuration.leaderKey = key;
    configuration.leaderValue = QVariantMap{ { "machine_id", QUuid::createUuid().toString() }, { "hostname", host } };
    configuration.consulAddress = QHostAddress::LocalHost;
    configuration.consulPort = m_consul.port();
    configuration.pollInterval = pollInterval;
    configuration.minimumTtl = minimumTtl;
    m_leaders << new ServiceLeader(configuration);
    return m_leaders.last();
}

void TestServiceLeader::sessionTtl_data()
{
    QTest::addColumn<int>("pollInterval");
    QTest::addColumn<int>("minimumTtl");
    QTest::addColumn<QString>("ttl");
    QTest::newRow("minimum wins") << 5 << 10 << "10s";
    QTest::newRow("twice the interval") << 20 << 10 << "40s";
    QTest::newRow("a day at most") << 50000 << 10 << "86400s";
}

void TestServiceLeader::sessionTtl()
{
    QFETCH(int, pollInterval);
    QFETCH(int, minimumTtl);
    QFETCH(QString, ttl);
    ServiceLeader *leader = makeLeader("a", pollInterval, minimumTtl);
    pass(leader);
    QCOMPARE(m_consul.lastSessionRequest(),
             (QVariantMap{ { "Name", "admin-leader" }, { "TTL", ttl }, { "LockDelay", "1s" } }));
}

void TestServiceLeader::takesAndKeepsTheLead()
{
    ServiceLeader *leader = makeLeader("alpha");
    QSignalSpy changed(leader, &ServiceLeader::leaderChanged);
    QVERIFY(!leader->isLeader());
    pass(leader);
    QCOMPARE(changed.count(), 1);
    QVERIFY(leader->isLeader());
    const QUuid session = leader->impl()->session();
    QCOMPARE(m_consul.key(key).first, session);
    QCOMPARE(m_consul.key(key).second.toMap().value("hostname").toString(), QStringLiteral("alpha"));
    QCOMPARE(storedSession(), session.toString(QUuid::WithoutBraces));
    TestSupport::MessageLog log;
    QLoggingCategory::setFilterRules(QStringLiteral("service.leader.debug=true"));
    pass(leader);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("renewed. we're still the leader")));
    QVERIFY(leader->isLeader());
}

void TestServiceLeader::refusedLockCleansUp()
{
    ServiceLeader *leader = makeLeader("beta");
    QSignalSpy changed(leader, &ServiceLeader::leaderChanged);
    // Another process takes the lock between this one's read and its acquire.
    m_consul.failPath("/v1/kv/service/admin/leader?acquire", 200);
    const int sessions = m_consul.sessionCount();
    pass(leader);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!leader->isLeader());
    QCOMPARE(m_consul.sessionCount(), sessions);
    QVERIFY(storedSession().isEmpty());
}

void TestServiceLeader::expiredSessionLosesTheLead()
{
    ServiceLeader *leader = makeLeader("gamma");
    QSignalSpy changed(leader, &ServiceLeader::leaderChanged);
    pass(leader);
    const QUuid first = leader->impl()->session();
    m_consul.expireSession(first);
    TestSupport::MessageLog log;
    QLoggingCategory::setFilterRules(QStringLiteral("service.leader.debug=true"));
    pass(leader);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("someone else has become the leader!")));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!leader->isLeader());
    QVERIFY(storedSession().isEmpty());
    pass(leader);
    QCOMPARE(changed.count(), 3);
    QVERIFY(leader->isLeader());
    QVERIFY(leader->impl()->session() != first);
}

void TestServiceLeader::followerSeesNewLeaders()
{
    ServiceLeader *a = makeLeader("a");
    ServiceLeader *b = makeLeader("b");
    QSignalSpy changedB(b, &ServiceLeader::leaderChanged);
    pass(a);
    pass(b);
    QVERIFY(a->isLeader());
    QVERIFY(!b->isLeader());
    QCOMPARE(changedB.count(), 1); // someone new
    pass(b);
    QCOMPARE(changedB.count(), 1); // the same someone
    // a goes away; its session runs out and b takes over.
    m_consul.expireSession(a->impl()->session());
    pass(b);
    QVERIFY(b->isLeader());
    QCOMPARE(changedB.count(), 2);
}

void TestServiceLeader::restoresAfterRestart_data()
{
    QTest::addColumn<bool>("stillHeld");
    QTest::newRow("key still held by the old session") << true;
    QTest::newRow("key taken by another session") << false;
}

void TestServiceLeader::restoresAfterRestart()
{
    QFETCH(bool, stillHeld);
    const QUuid old = m_consul.createSession("admin-leader");
    const QUuid other = m_consul.createSession("elsewhere");
    m_consul.setKey(key, QVariantMap{ { "hostname", "before" } }, stillHeld ? old : other);
    Settings::instance()->setValue(sessionSetting, old.toString(QUuid::WithoutBraces));
    ServiceLeader *leader = makeLeader("restarted");
    QCOMPARE(leader->impl()->restoreSession(), old);
    QSignalSpy changed(leader, &ServiceLeader::leaderChanged);
    const int sessions = m_consul.sessionCount();
    pass(leader);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(leader->isLeader(), stillHeld);
    QCOMPARE(m_consul.sessionCount(), sessions);
    QVERIFY(leader->impl()->restoreSession().isNull());
    QCOMPARE(storedSession(), stillHeld ? old.toString(QUuid::WithoutBraces) : QString());
}

void TestServiceLeader::agentFailureChangesNothing()
{
    ServiceLeader *leader = makeLeader("delta");
    QSignalSpy changed(leader, &ServiceLeader::leaderChanged);
    pass(leader);
    m_consul.failPath("/v1/kv/", 500);
    m_consul.expireSession(leader->impl()->session());
    pass(leader);
    QCOMPARE(changed.count(), 1);
    QVERIFY(leader->isLeader());
}

void TestServiceLeader::timerDrivenPasses()
{
    ServiceLeader *leader = makeLeader("epsilon", 3600);
    // Emitted on a pool thread: counted here, on the test's thread.
    int changed = 0;
    connect(leader, &ServiceLeader::leaderChanged, this, [&changed] { ++changed; }, Qt::QueuedConnection);
    leader->setEnabled(true);
    QTRY_COMPARE(changed, 1);
    QVERIFY(leader->isLeader());
    leader->setEnabled(false);
    // Deleting waits for any pass still running.
    delete m_leaders.takeLast();
}

QTEST_GUILESS_MAIN(TestServiceLeader)
#include "tst_serviceleader.moc"
