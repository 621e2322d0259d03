#include "services/serviceinfo.h"
#include "support/messagelog.h"

#include <QtTest>

class TestServiceInfo : public QObject
{
    Q_OBJECT

private slots:
    void fromVariant_data();
    void fromVariant();
    void refused_data();
    void refused();
    void toVariantAndBack();
    void debugOutput();
};

void TestServiceInfo::fromVariant_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("leader"); // -1 absent, else the flag
    QTest::addColumn<int>("logging");

    const QVariantMap base{ { "name", "admin" }, { "port", 8006 } };
    auto with = [&base](std::initializer_list<std::pair<const QString, QVariant>> more) {
        QVariantMap map = base;
        for (const auto &entry : more)
            map.insert(entry.first, entry.second);
        return map;
    };
    QTest::newRow("texts") << with({ { "state", "running" }, { "type", "subprocess" } }) << 8006 << 2 << 1 << -1 << -1;
    QTest::newRow("capital R") << with({ { "state", "Running" } }) << 8006 << 0 << 0 << -1 << -1;
    QTest::newRow("state 9") << with({ { "state", 9 } }) << 8006 << 6 << 0 << -1 << -1;
    QTest::newRow("state -3") << with({ { "state", -3 } }) << 8006 << 0 << 0 << -1 << -1;
    QTest::newRow("type 7") << with({ { "type", 7 } }) << 8006 << 0 << 5 << -1 << -1;
    QTest::newRow("huge state number") << with({ { "state", 1e300 } }) << 8006 << 0 << 0 << -1 << -1;
    QTest::newRow("port 70000") << with({ { "port", 70000 } }) << 4464 << 0 << 0 << -1 << -1;
    QTest::newRow("port -1") << with({ { "port", -1 } }) << 65535 << 0 << 0 << -1 << -1;
    QTest::newRow("port as text") << with({ { "port", "5672" } }) << 5672 << 0 << 0 << -1 << -1;
    QTest::newRow("leader false") << with({ { "leader", false } }) << 8006 << 0 << 0 << 0 << -1;
    QTest::newRow("leader and logging") << with({ { "leader", true }, { "logging", true } }) << 8006 << 0 << 0 << 1 << 1;
}

void TestServiceInfo::fromVariant()
{
    QFETCH(QVariantMap, map);
    QFETCH(int, port);
    QFETCH(int, state);
    QFETCH(int, type);
    QFETCH(int, leader);
    QFETCH(int, logging);
    ServiceInfo service;
    QVERIFY(service.fromVariant(map));
    QCOMPARE(service.name, QStringLiteral("admin"));
    QCOMPARE(int(service.port), port);
    QCOMPARE(int(service.state), state);
    QCOMPARE(int(service.type), type);
    QCOMPARE(service.hasLeader, leader >= 0);
    QCOMPARE(service.leader, leader == 1);
    QCOMPARE(service.hasLogging, logging >= 0);
    QCOMPARE(service.logging, logging == 1);
}

void TestServiceInfo::refused_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("warning");
    QTest::newRow("text") << QVariant("admin") << "failed to parse services map";
    QTest::newRow("list") << QVariant(QVariantList{ 1 }) << "failed to parse services map";
    QTest::newRow("no name") << QVariant(QVariantMap{ { "port", 1 } }) << "failed to parse services data";
    QTest::newRow("no port") << QVariant(QVariantMap{ { "name", "admin" } }) << "failed to parse services data";
    QTest::newRow("port not a number") << QVariant(QVariantMap{ { "name", "admin" }, { "port", "many" } })
                                       << "failed to parse services data";
    QTest::newRow("name a list") << QVariant(QVariantMap{ { "name", QVariantList{} }, { "port", 1 } })
                                 << "failed to parse services data";
    QTest::newRow("port beyond doubles") << QVariant(QVariantMap{ { "name", "admin" }, { "port", 1e300 } })
                                         << "failed to parse services data";
}

void TestServiceInfo::refused()
{
    QFETCH(QVariant, value);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    ServiceInfo service(QStringLiteral("kept"), 12, ServiceInfo::Running, ServiceInfo::Static);
    QVERIFY(!service.fromVariant(value));
    QVERIFY(log.contains(QtWarningMsg, warning));
    QCOMPARE(service, ServiceInfo(QStringLiteral("kept"), 12, ServiceInfo::Running, ServiceInfo::Static));
}

void TestServiceInfo::toVariantAndBack()
{
    const QVariantMap empty = ServiceInfo().toVariant().toMap();
    QCOMPARE(empty, (QVariantMap{ { "name", "" }, { "port", 0 }, { "state", "unknown" }, { "type", "unknown" } }));

    ServiceInfo service(QStringLiteral("amqp"), 5672, ServiceInfo::Crashed, ServiceInfo::UnixService);
    service.hasLeader = true;
    service.hasLogging = true;
    service.logging = true;
    const QVariantMap map = service.toVariant().toMap();
    QCOMPARE(map.value("leader"), QVariant(false));
    QVERIFY(!map.contains("logging"));
    ServiceInfo back;
    QVERIFY(back.fromVariant(map));
    QCOMPARE(back, service);
    QVERIFY(back.hasLeader);
    QVERIFY(!back.hasLogging);
    // Flags are not compared.
    back.leader = true;
    QCOMPARE(back, service);
    QVERIFY(back != ServiceInfo(QStringLiteral("amqp"), 5673, ServiceInfo::Crashed, ServiceInfo::UnixService));
    QCOMPARE(ServiceInfo::stateName(7), QStringLiteral("unknown"));
    QCOMPARE(ServiceInfo::typeName(-1), QStringLiteral("unknown"));
    QCOMPARE(ServiceInfo::typeName(2), QStringLiteral("monitored_process"));
    QVERIFY(QMetaType::type("ServiceInfo::State") != QMetaType::UnknownType);
}

void TestServiceInfo::debugOutput()
{
    ServiceInfo service;
    QVERIFY(service.fromVariant(QVariantMap{ { "name", "amqp" }, { "port", 5672 }, { "leader", false } }));
    QString text;
    QDebug(&text) << service;
    QCOMPARE(text, QStringLiteral("\tName:  amqp, unknown\n\tPort:  5672\n\tState: unknown\tHA:    standby\n\n "));
    text.clear();
    QDebug(&text) << ServiceInfo(QStringLiteral("web"), 0, ServiceInfo::Running, ServiceInfo::Internal);
    QCOMPARE(text, QStringLiteral("\tName:  web, internal\n\tState: running\n "));
}

QTEST_APPLESS_MAIN(TestServiceInfo)
#include "tst_serviceinfo.moc"
