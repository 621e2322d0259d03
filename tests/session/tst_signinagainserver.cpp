// Signing the session's user in again once a service no longer takes the
// sign-in (401): with the stored password when the server still takes it,
// else told (signInAgainRefused) so that the user can type the new one, which
// then signs in without holding the window.

#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "session/adminserver.h"
#include "standin/servicethread.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "support/serviceports.h"
#include "util/settings.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using TestSupport::HttpStandIn;

namespace {

const QString user = QStringLiteral("demo");

} // namespace

class TestSignInAgainServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theStoredPasswordSignsInAgainOnce();
    void aRefusedStoredPasswordIsTold_data();
    void aRefusedStoredPasswordIsTold();
    void theTypedPasswordTakesOverTheStoredOne();
    void notConnectedIsAnsweredNotWaitedFor();

private:
    //! Signs in with the first password, as the sign-in dialog does.
    void signIn();

    std::unique_ptr<StandIn::ServiceThread> m_admin;
    std::unique_ptr<HttpStandIn> m_rest;
    //! Once set, the admin server takes only the new password.
    std::shared_ptr<std::atomic<bool>> m_changed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> m_attempts = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<Admin::Server> m_server;
};

void TestSignInAgainServer::initTestCase()
{
    StandIn::AdminState state;
    state.user = user;
    state.checkLogin = [changed = m_changed, attempts = m_attempts](const QString &name, const QString &password) {
        ++*attempts;
        return name == user && password == (changed->load() ? "new-password" : "old-password");
    };
    m_admin = std::make_unique<StandIn::ServiceThread>(state);
    QVERIFY(m_admin->startListening());
    Settings *settings = Settings::instance();
    settings->setValue(Settings::Key("admin-qrpc-port"), m_admin->port(), Settings::LocalStore);
    settings->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(), Settings::LocalStore);
    m_rest = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
    Kelm::UserData record;
    record.setUserID(1);
    record.setUsername(user);
    m_rest->addRoute("GET", "/users", { HttpStandIn::json(record.toJSON()) });
    m_rest->addRoute("GET", "/clients", { HttpStandIn::json(QVariantList()) });
    QVERIFY(m_rest->start());
    TestSupport::setServicePorts({ { QStringLiteral("admin"), m_rest->port() } });
}

void TestSignInAgainServer::init()
{
    m_changed->store(false);
    m_server = std::make_unique<Admin::Server>();
    QSignalSpy announced(m_server.get(), &ManagedServer::connectionChanged);
    m_server->setManualAddress(QHostAddress(QHostAddress::LocalHost));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->isConnected() && !m_server->isReadingServer(), 20000);
}

void TestSignInAgainServer::cleanup()
{
    m_server->shutdown();
    m_server.reset();
}

void TestSignInAgainServer::signIn()
{
    Kelm::UserData::setCurrentLogin(user, QStringLiteral("old-password"));
    QCOMPARE(m_server->login(user, QStringLiteral("old-password"), 0, QString()), int(Admin::Server::LoggedIn));
    QVERIFY(m_server->isLoggedIn());
}

// Many writes meet the same 401: one sign-in goes to the server for them.
void TestSignInAgainServer::theStoredPasswordSignsInAgainOnce()
{
    signIn();
    if (QTest::currentTestFailed())
        return;
    QSignalSpy refused(m_server.get(), &Admin::Server::signInAgainRefused);
    QSignalSpy loggedIn(m_server.get(), &Admin::Server::loggedInChanged);
    const int before = m_attempts->load();
    TestSupport::EventLoopGap gap;
    for (int i = 0; i < 5; ++i)
        m_server->signInAgain();
    QTRY_VERIFY_WITH_TIMEOUT(!loggedIn.isEmpty() && loggedIn.last().at(0).toBool(), 20000);
    QVERIFY(m_server->isLoggedIn());
    QCOMPARE(m_attempts->load(), before + 1);
    QCOMPARE(refused.size(), 0);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
}

void TestSignInAgainServer::aRefusedStoredPasswordIsTold_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::newRow("the new password") << "new-password" << int(Admin::Server::LoggedIn);
    QTest::newRow("a wrong one") << "wrong" << int(Admin::Server::BadPassword);
}

// The password was changed elsewhere: the stored one is refused, which is told
// once; the password the user types then signs in, or is refused with words.
void TestSignInAgainServer::aRefusedStoredPasswordIsTold()
{
    QFETCH(QString, typed);
    QFETCH(int, result);
    signIn();
    if (QTest::currentTestFailed())
        return;
    QSignalSpy refused(m_server.get(), &Admin::Server::signInAgainRefused);
    m_changed->store(true);
    m_server->signInAgain();
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 20000);
    QVERIFY(!m_server->isLoggedIn());

    QObject context;
    int answer = -1;
    TestSupport::EventLoopGap gap;
    m_server->signInAgainAs(user, typed, &context, [&answer](int r) { answer = r; });
    // Returns at once; the answer comes through the events.
    QCOMPARE(answer, -1);
    QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 20000);
    QCOMPARE(answer, result);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(m_server->isLoggedIn(), result == Admin::Server::LoggedIn);
    if (result == Admin::Server::LoggedIn) {
        // What the next sign-in again and the services' clients take.
        QCOMPARE(Kelm::UserData::current().password(), typed);
        QCOMPARE(refused.size(), 1);
    } else {
        QVERIFY2(m_server->lastError().contains("Wrong user name or password"), qPrintable(m_server->lastError()));
        QCOMPARE(Kelm::UserData::current().password(), QStringLiteral("old-password"));
    }
}

// The user types the new password while the session still tries the stored
// one: the typed one wins, and the stored one's refusal is not told.
void TestSignInAgainServer::theTypedPasswordTakesOverTheStoredOne()
{
    signIn();
    if (QTest::currentTestFailed())
        return;
    QSignalSpy refused(m_server.get(), &Admin::Server::signInAgainRefused);
    m_changed->store(true);
    m_server->signInAgain();
    QObject context;
    int answer = -1;
    m_server->signInAgainAs(user, QStringLiteral("new-password"), &context, [&answer](int r) { answer = r; });
    QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 20000);
    QCOMPARE(answer, int(Admin::Server::LoggedIn));
    QVERIFY(m_server->isLoggedIn());
    QCOMPARE(refused.size(), 0);
    // A sign-in given up leaves no answer for a context gone.
    {
        auto gone = std::make_unique<QObject>();
        bool called = false;
        m_server->signInAgainAs(user, QStringLiteral("new-password"), gone.get(), [&called](int) { called = true; });
        gone.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->isLoggedIn(), 20000);
        QTest::qWait(0);
        QVERIFY(!called);
    }
}

void TestSignInAgainServer::notConnectedIsAnsweredNotWaitedFor()
{
    Admin::Server lone;
    QObject context;
    int answer = -1;
    lone.signInAgainAs(user, QStringLiteral("new-password"), &context, [&answer](int r) { answer = r; });
    QTRY_COMPARE_WITH_TIMEOUT(answer, int(Admin::Server::NotConnected), 5000);
    lone.shutdown();
}

QTEST_MAIN(TestSignInAgainServer)
#include "tst_signinagainserver.moc"
