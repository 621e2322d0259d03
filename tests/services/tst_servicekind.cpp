#include "services/servicekind.h"
#include "support/messagelog.h"

#include <QtTest>

class TestServiceKind : public QObject
{
    Q_OBJECT

private slots:
    void textsReadAsKinds_data();
    void textsReadAsKinds();
    void everyKeyReadsBack();
    void numbersWithoutKey();
    void displayNames();
    void defaultPorts_data();
    void defaultPorts();
    void kindLists();
};

void TestServiceKind::textsReadAsKinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("metadata") << "metadata" << 4;
    QTest::newRow("api") << "api" << 4;
    QTest::newRow("database") << "database" << 4;
    QTest::newRow("capital letter") << "Admin" << 0;
    QTest::newRow("proxy_http") << "proxy_http" << 31;
    QTest::newRow("files") << "files" << 31;
    QTest::newRow("proxy_smb") << "proxy_smb" << 32;
    QTest::newRow("qlm-mysql") << "qlm-mysql" << 33;
    QTest::newRow("qlm_mysql") << "qlm_mysql" << 33;
    QTest::newRow("qlm-mysql-router") << "qlm-mysql-router" << 34;
    QTest::newRow("quillmere") << "quillmere" << 36;
    QTest::newRow("storage_api") << "storage_api" << 37;
    QTest::newRow("dynamic") << "dynamic" << 43;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("padded") << " admin" << 0;
}

void TestServiceKind::textsReadAsKinds()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    TestSupport::MessageLog log;
    QCOMPARE(ServiceKind::fromName(text), kind);
    QVERIFY(log.warnings().isEmpty());
    QCOMPARE(ServiceKind::fromKey(text), kind);
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("no Service for name")), kind == 0);
}

void TestServiceKind::everyKeyReadsBack()
{
    TestSupport::MessageLog log;
    QSet<QString> keys;
    int known = 0;
    for (int kind = 1; kind <= 43; ++kind) {
        const QString key = ServiceKind::toKey(kind);
        if (key == QLatin1String("unknown"))
            continue;
        ++known;
        QVERIFY(!keys.contains(key));
        keys.insert(key);
        QCOMPARE(ServiceKind::fromKey(key), kind);
        QCOMPARE(ServiceKind::key(kind), key);
    }
    QCOMPARE(known, 41);
    QCOMPARE(log.warnings().size(), 2); // 22 and 27
}

void TestServiceKind::numbersWithoutKey()
{
    for (int kind : { 0, 22, 27, 44, -1 }) {
        TestSupport::MessageLog log;
        QCOMPARE(ServiceKind::toKey(kind), QStringLiteral("unknown"));
        QVERIFY(log.contains(QtWarningMsg, QStringList{ "no name for Service", QString::number(kind) }));
        QVERIFY(ServiceKind::displayName(kind).isEmpty());
        QCOMPARE(ServiceKind::defaultPort(kind), quint16(0));
    }
    QString text;
    QDebug(&text) << ServiceKind::AMQP << ServiceKind::MySQL;
    QCOMPARE(text, QStringLiteral("amqp mysqld "));
}

void TestServiceKind::displayNames()
{
    QCOMPARE(ServiceKind::displayName(ServiceKind::Dynamic), QString());
    QCOMPARE(ServiceKind::displayName(ServiceKind::AMQP), QStringLiteral("KELM Message Queue"));
    QCOMPARE(ServiceKind::displayName(QStringLiteral("api")), QStringLiteral("KELM Metadata"));
    TestSupport::MessageLog log;
    QCOMPARE(ServiceKind::displayName(QStringLiteral("nothing")), QString());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("no Service for name")));
}

void TestServiceKind::defaultPorts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("port");
    QTest::newRow("admin rest https") << 3 << 1 << 0 << 12104;
    QTest::newRow("admin rest other scheme") << 3 << 2 << 0 << 0;
    QTest::newRow("admin rest http") << 3 << 0 << 0 << 0;
    QTest::newRow("admin rpc") << 3 << 2 << 1 << 12100;
    QTest::newRow("admin other interface") << 3 << 1 << 2 << 0;
    QTest::newRow("ingest rpc") << 6 << 0 << 1 << 12110;
    QTest::newRow("transcode rest") << 20 << 1 << 0 << 12184;
    QTest::newRow("transcode rpc") << 20 << 1 << 1 << 12180;
    QTest::newRow("metadata any scheme") << 4 << 0 << 0 << 12154;
    QTest::newRow("metadata any interface") << 4 << 1 << 7 << 12154;
    QTest::newRow("amqp") << 35 << 1 << 0 << 5672;
    QTest::newRow("mysqld") << 33 << 1 << 0 << 3306;
    QTest::newRow("broadcast has none") << 2 << 1 << 0 << 0;
    QTest::newRow("tulvo") << 41 << 1 << 0 << 10000;
    QTest::newRow("ostrel has a key but no port") << 42 << 1 << 0 << 0;
    QTest::newRow("dynamic") << 43 << 1 << 0 << 0;
}

void TestServiceKind::defaultPorts()
{
    QFETCH(int, kind);
    QFETCH(int, scheme);
    QFETCH(int, interface);
    QFETCH(int, port);
    QCOMPARE(int(ServiceKind::defaultPort(kind, scheme, interface)), port);
}

void TestServiceKind::kindLists()
{
    QList<int> servers;
    for (int kind = -1; kind <= 50; ++kind) {
        if (ServiceKind::isServerKind(kind))
            servers << kind;
    }
    QList<int> expected{ 1, 3, 4 };
    for (int kind = 6; kind <= 21; ++kind)
        expected << kind;
    expected << 23 << 24 << 25 << 26;
    QCOMPARE(servers, expected);
    QCOMPARE(ServiceKind::leaderKinds(), (QList<int>{ 36, 3, 13, 7, 18, 9, 14, 12 }));
}

QTEST_APPLESS_MAIN(TestServiceKind)
#include "tst_servicekind.moc"
