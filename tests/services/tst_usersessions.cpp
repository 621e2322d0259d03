#include "services/usersessions.h"
#include "support/messagelog.h"

#include <QtTest>

class TestUserSessions : public QObject
{
    Q_OBJECT

private slots:
    void readsAndWrites();
    void oneMapIsOneSession();
    void missingKeys();
};

void TestUserSessions::readsAndWrites()
{
    const QVariantMap message{
        { "username", "ann" },
        { "reason", "maintenance" },
        { "sessions", QVariantList{ QVariantMap{ { "app", "logger" }, { "host", "10.0.0.7" } },
                                    QVariantMap{ { "app", "browse" }, { "host", "10.0.0.8" } } } },
    };
    UserSessions sessions;
    QVERIFY(sessions.fromVariant(message));
    QCOMPARE(sessions.username, QStringLiteral("ann"));
    QCOMPARE(sessions.reason, QStringLiteral("maintenance"));
    QCOMPARE(sessions.sessions.size(), 2);
    QCOMPARE(sessions.sessions.first().host, QHostAddress("10.0.0.7"));
    QVERIFY(sessions.sessions.first().app != 0);
    QCOMPARE(sessions.toVariant(), QVariant(message));
}

void TestUserSessions::oneMapIsOneSession()
{
    UserSessions sessions;
    QVERIFY(sessions.fromVariant(QVariantMap{ { "sessions", QVariantMap{ { "app", "logger" }, { "host", "::1" } } } }));
    QCOMPARE(sessions.sessions.size(), 1);
    const QVariantMap written = sessions.toVariant().toMap();
    QCOMPARE(written.value("sessions").toList().size(), 1);
    QVERIFY(!written.contains("username"));
    QVERIFY(!written.contains("reason"));
}

void TestUserSessions::missingKeys()
{
    TestSupport::MessageLog log;
    UserSessions sessions;
    QVERIFY(sessions.fromVariant(QVariantMap{ { "sessions", QVariantList{ QVariantMap{ { "app", "nothing" } } } } }));
    QCOMPARE(sessions.sessions.first().app, 0);
    QVERIFY(sessions.sessions.first().host.isNull());
    QVERIFY(sessions.username.isEmpty());
}

QTEST_APPLESS_MAIN(TestUserSessions)
#include "tst_usersessions.moc"
