/*
 * Checks how UserSessions is read from a variant map and written back, including input that is
 * incomplete, differently shaped or far too long. The cases share no state and run without an
 * application object, since the conversion needs no event loop. Where the log matters, a
 * MessageLog is created before the reading starts.
 */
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
    void oneWarningForTheRecord_data();
    void oneWarningForTheRecord();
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
    // A known application name gives a non-zero id; 0 is what an unknown name gives in
    // missingKeys().
    QVERIFY(sessions.sessions.first().app != 0);
    // The round trip must restore the application names from their ids and the addresses as the
    // same text.
    QCOMPARE(sessions.toVariant(), QVariant(message));
}

void TestUserSessions::oneMapIsOneSession()
{
    UserSessions sessions;
    // A bare map in place of the list is read as one session, and toVariant() writes it back as a
    // list of one.
    QVERIFY(sessions.fromVariant(QVariantMap{ { "sessions", QVariantMap{ { "app", "logger" }, { "host", "::1" } } } }));
    QCOMPARE(sessions.sessions.size(), 1);
    const QVariantMap written = sessions.toVariant().toMap();
    QCOMPARE(written.value("sessions").toList().size(), 1);
    // Texts that were never set are left out of the map, not written as empty strings.
    QVERIFY(!written.contains("username"));
    QVERIFY(!written.contains("reason"));
}

void TestUserSessions::missingKeys()
{
    TestSupport::MessageLog log;
    UserSessions sessions;
    // An unknown application and a missing host do not make reading fail: the session is kept with
    // id 0 and a null address.
    QVERIFY(sessions.fromVariant(QVariantMap{ { "sessions", QVariantList{ QVariantMap{ { "app", "nothing" } } } } }));
    QCOMPARE(sessions.sessions.first().app, 0);
    QVERIFY(sessions.sessions.first().host.isNull());
    QVERIFY(sessions.username.isEmpty());
}

void TestUserSessions::oneWarningForTheRecord_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("unknownApps");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("warnings");
    QTest::newRow("a few") << 3 << false << 3 << 0;
    QTest::newRow("a few of unknown apps") << 3 << true << 3 << 1;
    // The limit is inclusive: exactly this many are read in full and without a warning.
    QTest::newRow("as many as are read") << UserSessions::maxSessions << false << UserSessions::maxSessions << 0;
    QTest::newRow("more than are read") << 200000 << false << UserSessions::maxSessions << 1;
    // Two reasons to warn in one record still give a single line.
    QTest::newRow("more, of unknown apps") << 200000 << true << UserSessions::maxSessions << 1;
}

// A record of very many sessions costs a bounded time and one line of the log.
void TestUserSessions::oneWarningForTheRecord()
{
    QFETCH(int, count);
    QFETCH(bool, unknownApps);
    QFETCH(int, read);
    QFETCH(int, warnings);
    QVariantList list;
    // Host numbers run from 1 to 250 and start over: i = 249 gives 250, i = 250 gives 1. The
    // unknown names all differ, so a single warning cannot come from a repeated name.
    for (int i = 0; i < count; ++i)
        list << QVariantMap{ { "app", unknownApps ? QStringLiteral("app-%1").arg(i) : QStringLiteral("logger") },
                             { "host", QStringLiteral("203.0.113.%1").arg(i % 250 + 1) } };
    TestSupport::MessageLog log;
    UserSessions sessions;
    QVERIFY(sessions.fromVariant(QVariantMap{ { "username", "ann" }, { "sessions", list } }));
    QCOMPARE(sessions.sessions.size(), read);
    QCOMPARE(sessions.unread, count - read);
    // Sessions are kept from the front of the list, so the last one kept has index read - 1; with
    // 3 read, that is the host ending in 3.
    QCOMPARE(sessions.sessions.last().host, QHostAddress(QStringLiteral("203.0.113.%1").arg((read - 1) % 250 + 1)));
    QCOMPARE(log.warnings().size(), warnings);
    // The one warning names the first unknown application, also when the record is too long.
    if (unknownApps)
        QVERIFY(log.contains(QtWarningMsg, { "UserSessions::fromVariant", "app-0" }));
}

QTEST_APPLESS_MAIN(TestUserSessions)
#include "tst_usersessions.moc"
