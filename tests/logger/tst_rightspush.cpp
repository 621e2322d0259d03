#include "startupdriver.h"

#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "session/adminserver.h"

#include <QtTest>

// A pushed change of a user's rights is only a hint: the signed-in user's rights
// are read again from the admin service, never taken from the message.
class TestRightsPush : public QObject
{
    Q_OBJECT

private slots:
    void pushedRightsAreReadBack()
    {
        StandIn::AdminState state;
        state.user = QStringLiteral("demo");
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, QString() };
        int lookupsBefore = -1;
        int lookupsAfterOwn = -1;
        int lookupsAfterOther = -1;
        bool adminAfterPush = true;
        QStringList changedUsers;
        int rightsTaken = 0;
        script.whenShown = [&](TestSupport::HttpStandIn &rest) {
            Admin::Server *server = Admin::Server::instance();
            QObject::connect(server, &Admin::Server::userFeaturesChanged,
                             [&](const QString &name) { changedUsers.append(name); });
            QObject::connect(server, &Admin::Server::featuresChanged, [&] { ++rightsTaken; });
            lookupsBefore = rest.requests("GET", "/users").size();
            // The message claims the signed-in user is an administrator; the
            // admin service (the stand-in's record) says otherwise.
            Kelm::UserData claimed;
            claimed.setUserID(1);
            claimed.setUsername(QStringLiteral("demo"));
            claimed.setAdministrator(true);
            SystemMessageHandler::systemMessages()->handleMessage(
                SystemMessage(QStringLiteral("user:updated:permissions"), claimed.toJSON()));
            // The rights are read back off the GUI thread and taken when they come.
            QTest::qWaitFor([&] { return rightsTaken > 0; }, 60000);
            adminAfterPush = server->isAdministrator();
            lookupsAfterOwn = rest.requests("GET", "/users").size();
            // Another user's change is announced, and the own rights are not read.
            Kelm::UserData other;
            other.setUserID(2);
            other.setUsername(QStringLiteral("ann"));
            SystemMessageHandler::systemMessages()->handleMessage(
                SystemMessage(QStringLiteral("user:updated:permissions"), other.toJSON()));
            lookupsAfterOther = rest.requests("GET", "/users").size();
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QVERIFY(!adminAfterPush);
        QCOMPARE(lookupsAfterOwn, lookupsBefore + 1);
        QCOMPARE(lookupsAfterOther, lookupsAfterOwn);
        QCOMPARE(changedUsers, (QStringList{ "demo", "ann" }));
    }
};

QTEST_APPLESS_MAIN(TestRightsPush)
#include "tst_rightspush.moc"
