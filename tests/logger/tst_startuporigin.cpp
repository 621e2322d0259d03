#include "startupdriver.h"

#include "services/messages/systemmessagehandler.h"

#include <QtTest>

// Every request of the family's services names this process as its origin, so
// that the servers' announcements of the changes it makes come back marked as
// its own echo.
class TestStartupOrigin : public QObject
{
    Q_OBJECT

private slots:
    void requestsNameTheProcessAsOrigin();
};

void TestStartupOrigin::requestsNameTheProcessAsOrigin()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") } };
    script.restRoutes = [](TestSupport::HttpStandIn &rest) {
        rest.addRoute("GET", "/mediaspaces", { TestSupport::HttpStandIn::json(QVariantList()) });
        rest.addRoute("GET", "/mountpoints/servers", { TestSupport::HttpStandIn::json(QVariantList()) });
    };
    // Requests made while signing in (the user's record) and once the window is
    // there (the media spaces of the window's panel).
    const QByteArrayList paths{ "/users", "/mediaspaces" };
    QMap<QByteArray, QByteArrayList> origins;
    script.whenShown = [&](TestSupport::HttpStandIn &rest) {
        QTest::qWaitFor([&rest] { return !rest.requests("GET", "/mediaspaces").isEmpty(); }, 10000);
        for (const QByteArray &path : paths) {
            for (const TestSupport::HttpStandInRequest &request : rest.requests("GET", path))
                origins[path] << request.header("X-Kelm-Origin");
        }
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
    QVERIFY(outcome.windowShown);
    const QByteArray expected = SystemMessageHandler::systemMessages()->origin().toUtf8();
    QCOMPARE(expected.size(), 36);
    for (const QByteArray &path : paths) {
        QVERIFY2(!origins.value(path).isEmpty(), path.constData());
        for (const QByteArray &origin : origins.value(path))
            QCOMPARE(origin, expected);
    }
}

QTEST_APPLESS_MAIN(TestStartupOrigin)
#include "tst_startuporigin.moc"
