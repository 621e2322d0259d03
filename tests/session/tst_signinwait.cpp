// A sign-in whose admin service is slow or silent: the login waits for the
// user's record with the dialog live (its retry pauses run on a worker, the
// dialog says it is signing in), and Cancel ends the wait at once.

#include "session/adminserver.h"
#include "support/windowwait.h"
#include "session/adminserverlogindialog.h"
#include "standin/servicethread.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "support/serviceports.h"
#include "util/retrydelay.h"
#include "util/settings.h"

#include <QSignalSpy>

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;

namespace {

const QString user = QStringLiteral("demo");
const QString password = QStringLiteral("sign-in-wait");

HttpStandInReply userRecord()
{
    Kelm::UserData record;
    record.setUserID(1);
    record.setUsername(user);
    return HttpStandIn::json(record.toJSON());
}

HttpStandInReply busy()
{
    return HttpStandIn::json(QVariantMap{ { QStringLiteral("error"), QStringLiteral("busy") } }, 503);
}

HttpStandInReply silent()
{
    HttpStandInReply reply;
    reply.answer = false;
    return reply;
}

} // namespace

class TestSignInWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void retryPausesLeaveTheEventLoopRunning();
    void cancelEndsTheWaitForASilentService();
    void singleSignOnLookupLeavesTheDialogLive();
    void pushedRightsAreReadBackOffTheGuiThread();
    void serviceLocationsLeaveTheEventLoopRunning();
    void closingDuringTheLocationsWaitEndsItOnce();
    void clipOpensNeverWaitForTheAdminServer();
    void emptyDetailsAreKnownAtOnce();
    void aSilentLoginSaysSo();

private:
    std::unique_ptr<StandIn::ServiceThread> m_admin;
    std::unique_ptr<HttpStandIn> m_rest;
    Util::RetrySleeper m_previousSleeper;
    //! Each pause: its seconds, and whether the GUI thread ran an event meanwhile.
    QList<quint64> m_pauses;
    QList<bool> m_guiRanDuringPause;
};

void TestSignInWait::initTestCase()
{
    StandIn::AdminState state;
    state.user = user;
    state.password = password;
    iadmin::ServiceDetails ingest;
    ingest.address = QHostAddress(QStringLiteral("127.0.0.77"));
    state.ingestServers = { ingest };
    m_admin = std::make_unique<StandIn::ServiceThread>(state);
    QVERIFY(m_admin->startListening());
    Settings *settings = Settings::instance();
    settings->setValue(Settings::Key("admin-qrpc-port"), m_admin->port(), Settings::LocalStore);
    settings->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(), Settings::LocalStore);
    m_rest = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
    m_rest->addRoute("GET", "/clients", { HttpStandIn::json(QVariantList()) });
    QVERIFY(m_rest->start());
    TestSupport::setServicePorts({ { QStringLiteral("admin"), m_rest->port() } });

    // No retry ever sleeps: each pause records itself and waits (at most 10 s)
    // for the GUI thread to run an event; a pause taken on the GUI thread, or
    // while it is blocked, cannot see that happen.
    m_previousSleeper = Util::setRetrySleeper([this](quint64 seconds) {
        auto ran = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(qApp, [ran] { ran->release(); }, Qt::QueuedConnection);
        const bool guiRan = QThread::currentThread() != qApp->thread() && ran->tryAcquire(1, 10000);
        QMetaObject::invokeMethod(
            this,
            [this, seconds, guiRan] {
                m_pauses.append(seconds);
                m_guiRanDuringPause.append(guiRan);
            },
            Qt::QueuedConnection);
    });

    Admin::Server *admin = Admin::Server::instance();
    admin->setManualAddress(QHostAddress(QHostAddress::LocalHost));
    admin->changeHostAddress(QHostAddress(QHostAddress::LocalHost));
    QTRY_VERIFY_WITH_TIMEOUT(admin->isConnected(), 20000);
}

void TestSignInWait::cleanupTestCase()
{
    Util::setRetrySleeper(m_previousSleeper);
}

void TestSignInWait::retryPausesLeaveTheEventLoopRunning()
{
    // The service is busy twice, then answers: the login retries after the
    // shared pauses, and the GUI thread runs its events through both.
    m_pauses.clear();
    m_guiRanDuringPause.clear();
    m_rest->addRoute("GET", "/users", { busy(), busy(), userRecord() });
    Admin::Server *admin = Admin::Server::instance();
    QSignalSpy waiting(admin, &Admin::Server::signingInChanged);
    QCOMPARE(admin->login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
    QVERIFY(admin->isLoggedIn());
    QVERIFY(!admin->isSigningIn());
    QTRY_COMPARE(m_pauses, (QList<quint64>{ 5, 10 }));
    QCOMPARE(m_guiRanDuringPause, (QList<bool>{ true, true }));
    QCOMPARE(waiting.size(), 2);
    QCOMPARE(waiting.at(0).at(0).toBool(), true);
    QCOMPARE(waiting.at(1).at(0).toBool(), false);
    QCOMPARE(m_rest->requests("GET", "/users").size(), 3);
    admin->logout();
}

void TestSignInWait::cancelEndsTheWaitForASilentService()
{
    // The service takes the request and never answers (each attempt would wait a
    // minute, then pause, six times over). The dialog says it is signing in, with
    // OK off; Cancel ends the wait at once and the dialog stays with the reason.
    m_pauses.clear();
    m_rest->addRoute("GET", "/users", { silent() });
    m_rest->clearRequests();
    AdminServerLoginDialog dialog(nullptr, Qt::WindowFlags(), 0);
    dialog.setUsername(user);
    dialog.setPassword(password);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));

    QString shownWhileWaiting;
    bool okWhileWaiting = true;
    bool requestSeen = false;
    QTimer userActs;
    userActs.setInterval(10);
    QObject::connect(&userActs, &QTimer::timeout, [&] {
        // The user sees the request under way, then presses Cancel.
        if (!Admin::Server::instance()->isSigningIn() || m_rest->requests("GET", "/users").isEmpty())
            return;
        requestSeen = true;
        userActs.stop();
        shownWhileWaiting = dialog.message();
        okWhileWaiting = dialog.button(QDialogButtonBox::Ok)->isEnabled();
        QTest::mouseClick(dialog.button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    userActs.start();
    QElapsedTimer clock;
    clock.start();
    dialog.accept();
    QVERIFY(requestSeen);
    // Far below one attempt's time-out: the wait ended with the click.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(shownWhileWaiting, QStringLiteral("Signing in..."));
    QVERIFY(!okWhileWaiting);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isLoginOk());
    QVERIFY2(dialog.message().contains(QStringLiteral("Sign-in cancelled.")), qPrintable(dialog.message()));
    QVERIFY(dialog.button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!Admin::Server::instance()->isLoggedIn());
    QVERIFY(!Admin::Server::instance()->isSigningIn());

    // With the service back, the same dialog signs in; the cancelled worker gave
    // up its request and never tried again (no pause, no second request of it).
    m_rest->addRoute("GET", "/users", { userRecord() });
    dialog.accept();
    QVERIFY(dialog.isLoginOk());
    QVERIFY(Admin::Server::instance()->isLoggedIn());
    QCOMPARE(m_rest->requests("GET", "/users").size(), 2);
    QVERIFY(m_pauses.isEmpty());
}

void TestSignInWait::singleSignOnLookupLeavesTheDialogLive()
{
    // Each dialog that finds its admin server asks the service for a single
    // sign-on server, then reads that server's option files. A silent service
    // leaves the dialog drawn and answering; an answered lookup fills the form,
    // unless the user has begun to type meanwhile.
    QTemporaryDir options;
    QVERIFY(options.isValid());
    QVERIFY(QDir().mkpath(options.filePath(QStringLiteral("127.0.0.2"))));
    for (const auto &[name, text] : { std::pair{ "user", "sso-user" }, std::pair{ "cookie", "sso-cookie" } }) {
        QFile file(options.filePath(QStringLiteral("127.0.0.2/") + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Settings::instance()->setValue(Settings::Key("sso-options"), options.path() + QStringLiteral("/%1/%2"),
                                   Settings::LocalStore);
    const QVariantMap sso{ { QStringLiteral("address"), QStringLiteral("127.0.0.2") },
                           { QStringLiteral("port"), 1 } };

    for (const bool userTypes : { false, true }) {
        m_rest->clearRequests();
        m_rest->addRoute("GET", "/service-details/sso", { silent() });
        TestSupport::EventLoopGap gap;
        {
            AdminServerLoginDialog dialog(nullptr, Qt::WindowFlags(), 0);
            dialog.show();
            QVERIFY(TestSupport::exposed(&dialog));
            const QString shown = dialog.username();
            // The admin server announces itself, as when the dialog found it.
            emit Admin::Server::instance()->connectionChanged(true);
            QTRY_VERIFY(!m_rest->requests("GET", "/service-details/sso").isEmpty());
            const int ticks = gap.ticks();
            QTRY_VERIFY(gap.ticks() > ticks + 20);
            QVERIFY2(gap.longest() < 1000, qPrintable(QString::number(gap.longest())));
            QCOMPARE(dialog.username(), shown);
        }

        m_rest->clearRequests();
        // The answer comes late enough for the user to type first.
        HttpStandInReply answer = HttpStandIn::json(sso);
        answer.delayMs = userTypes ? 300 : 0;
        m_rest->addRoute("GET", "/service-details/sso", { answer });
        AdminServerLoginDialog dialog(nullptr, Qt::WindowFlags(), 0);
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        emit Admin::Server::instance()->connectionChanged(true);
        QTRY_VERIFY(!m_rest->requests("GET", "/service-details/sso").isEmpty());
        if (userTypes) {
            dialog.setUsername(QStringLiteral("typed-user"));
            // The lookup ends within a second of its late answer.
            QVERIFY(!QTest::qWaitFor([&] { return dialog.username() != QLatin1String("typed-user"); }, 1500));
            QVERIFY(dialog.password() != QLatin1String("sso-cookie"));
        } else {
            QTRY_COMPARE(dialog.username(), QStringLiteral("sso-user"));
            QCOMPARE(dialog.password(), QStringLiteral("sso-cookie"));
        }
    }
    Settings::instance()->remove(Settings::Key("sso-options"));
}

void TestSignInWait::pushedRightsAreReadBackOffTheGuiThread()
{
    // A push about the signed-in user's rights has them read back from the
    // service. The service is busy once: its retry pause, like the request, must
    // leave the window running, and the claimed rights are never taken.
    Admin::Server *admin = Admin::Server::instance();
    m_rest->addRoute("GET", "/users", { userRecord() });
    QCOMPARE(admin->login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
    Kelm::UserData::setCurrentLogin(user, password);
    m_pauses.clear();
    m_guiRanDuringPause.clear();
    m_rest->clearRequests();
    m_rest->addRoute("GET", "/users", { busy(), userRecord() });
    QSignalSpy features(admin, &Admin::Server::featuresChanged);
    Kelm::UserData claimed;
    claimed.setUserID(1);
    claimed.setUsername(user);
    claimed.setAdministrator(true);
    admin->handleMessage(QStringLiteral("user:updated:permissions"), claimed.toJSON());
    QTRY_COMPARE_WITH_TIMEOUT(features.size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_pauses, (QList<quint64>{ 5 }), 30000);
    QCOMPARE(m_guiRanDuringPause, (QList<bool>{ true }));
    QVERIFY(!admin->isAdministrator());
    QCOMPARE(m_rest->requests("GET", "/users").size(), 2);
    admin->logout();
}

void TestSignInWait::serviceLocationsLeaveTheEventLoopRunning()
{
    // After the sign-in the admin side names where the services are: its REST
    // service answers late, then its RPC server stops answering. The window's
    // events go on throughout, what was named is applied once it is all in, and
    // Cancel ends a wait that has no end in sight.
    m_rest->addRoute("GET", "/users", { userRecord() });
    HttpStandInReply late = HttpStandIn::json(QVariantMap(), 404);
    late.delayMs = int(TestSupport::guiStallLimitMs) + 1000;
    m_rest->addRoute("GET", "/service-details/*", { late, HttpStandIn::json(QVariantMap(), 404) });
    m_rest->clearRequests();
    Admin::Server *admin = Admin::Server::instance();
    QCOMPARE(admin->login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
    const Util::Credentials credentials(user, password);
    {
        TestSupport::MessageLog log;
        TestSupport::EventLoopGap gap;
        QVERIFY(admin->serviceLocations(credentials));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        QVERIFY(!m_rest->requests().isEmpty());
        // The admin server's list of ingest servers came last and was applied.
        QVERIFY(log.contains(QtDebugMsg, "using manual configuration for ingest server"));
    }

    m_admin->hold();
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    QTimer userCancels;
    userCancels.setSingleShot(true);
    userCancels.setInterval(int(TestSupport::guiStallLimitMs) + 500);
    QObject::connect(&userCancels, &QTimer::timeout, [&] {
        QVERIFY(admin->isSigningIn());
        clock.start();
        admin->cancelLogin();
    });
    userCancels.start();
    QVERIFY(!admin->serviceLocations(credentials));
    QVERIFY(clock.isValid());
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
    QVERIFY(!admin->isSigningIn());
    m_admin->release();
    admin->logout();
}

void TestSignInWait::closingDuringTheLocationsWaitEndsItOnce()
{
    // The user is known, but the admin service never names the services. While
    // the dialog waits (its events running) a second sign-in arrives (Return in
    // a field) and is turned away; closing the window ends the wait, and the
    // dialog stays with the reason, signed out.
    m_rest->addRoute("GET", "/users", { userRecord() });
    m_rest->addRoute("GET", "/service-details/*", { silent() });
    m_rest->clearRequests();
    AdminServerLoginDialog dialog(nullptr, Qt::WindowFlags(), 0);
    dialog.setUsername(user);
    dialog.setPassword(password);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));

    // The services' details asked after the user's record (the dialog's own
    // single sign-on lookup asks its own earlier).
    auto locating = [this] {
        bool userRead = false;
        for (const auto &request : m_rest->requests()) {
            userRead = userRead || request.target.startsWith("/users");
            if (userRead && request.target.startsWith("/service-details/")
                && request.target != "/service-details/sso")
                return true;
        }
        return false;
    };
    bool waitSeen = false;
    bool okAfterSecond = true;
    QString shownAfterSecond;
    int userRequestsAfterSecond = -1;
    QTimer userActs;
    userActs.setInterval(10);
    QObject::connect(&userActs, &QTimer::timeout, [&] {
        if (!Admin::Server::instance()->isSigningIn() || !locating())
            return;
        waitSeen = true;
        userActs.stop();
        TestSupport::MessageLog log;
        dialog.accept();
        QVERIFY(log.contains(QtWarningMsg, "a sign-in is already under way"));
        okAfterSecond = dialog.button(QDialogButtonBox::Ok)->isEnabled();
        shownAfterSecond = dialog.message();
        userRequestsAfterSecond = m_rest->requests("GET", "/users").size();
        dialog.close();
    });
    userActs.start();
    QElapsedTimer clock;
    clock.start();
    dialog.accept();
    QVERIFY(waitSeen);
    // Far below one attempt's time-out: the wait ended with the close.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!okAfterSecond);
    QCOMPARE(shownAfterSecond, QStringLiteral("Signing in..."));
    QCOMPARE(userRequestsAfterSecond, 1);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isLoginOk());
    QVERIFY2(dialog.message().contains(QStringLiteral("Sign-in cancelled.")), qPrintable(dialog.message()));
    QVERIFY(dialog.button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!Admin::Server::instance()->isLoggedIn());
    QVERIFY(!Admin::Server::instance()->isSigningIn());
    QCOMPARE(m_rest->requests("GET", "/users").size(), 1);
}

void TestSignInWait::clipOpensNeverWaitForTheAdminServer()
{
    // Every clip opened asks where the files server is, on the player's worker
    // and on the window's thread; a start-up asks where the database is. The
    // site names neither (its answer is empty), and then its admin server falls
    // silent: no opening waits for it, the first after the silence included.
    m_rest->addRoute("GET", "/users", { userRecord() });
    Admin::Server *admin = Admin::Server::instance();
    QCOMPARE(admin->login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
    m_admin->hold();
    for (int open = 0; open < 3; ++open) {
        TestSupport::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        ServiceDetails onWorker;
        QThread *worker = QThread::create([&onWorker, admin] { onWorker = admin->fileServerDetails(); });
        worker->start();
        const ServiceDetails onWindow = admin->fileServerDetails();
        const ServiceDetails database = admin->databaseServerDetails();
        QVERIFY(QTest::qWaitFor([worker] { return worker->isFinished(); }, 20000));
        delete worker;
        qInfo() << "clip open" << open << "held the window" << clock.elapsed() << "ms, its event loop stood still"
                << gap.longest() << "ms";
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(gap.longest() < 1000, qPrintable(QString::number(gap.longest())));
        QVERIFY(onWindow.address.isNull());
        QVERIFY(onWorker.address.isNull());
        QVERIFY(database.address.isNull() || database.address == QHostAddress(QHostAddress::LocalHost));
    }
    m_admin->release();
    QTRY_VERIFY_WITH_TIMEOUT(admin->isConnected(), 60000);
    if (admin->isLoggedIn())
        admin->logout();
}

void TestSignInWait::emptyDetailsAreKnownAtOnce()
{
    // The site's empty answer is kept as known: asked again while the admin
    // server is silent, it comes at once; a question that gets no answer says
    // why, and is asked again next time (a failure is no empty answer).
    m_rest->addRoute("GET", "/users", { userRecord() });
    Admin::Server *admin = Admin::Server::instance();
    QTRY_VERIFY_WITH_TIMEOUT(admin->isConnected(), 60000);
    QCOMPARE(admin->login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
    bool answered = false;
    admin->fileServerDetailsLater(this, [&answered](const ServiceDetails &details, const QString &) {
        answered = details.address.isNull();
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    m_admin->hold();
    answered = false;
    QString why = QStringLiteral("not told");
    admin->fileServerDetailsLater(this, [&](const ServiceDetails &details, const QString &failure) {
        answered = details.address.isNull();
        why = failure;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 1000);
    QCOMPARE(why, QStringLiteral("the admin server names no files server"));
    m_admin->release();
    QTRY_VERIFY_WITH_TIMEOUT(admin->isConnected(), 60000);
    if (admin->isLoggedIn())
        admin->logout();
}

void TestSignInWait::aSilentLoginSaysSo()
{
    // The admin server takes the login and never answers: the dialog ends the
    // wait at the call's time-out and says the server is not available (or did
    // not answer), never that the login failed as a wrong password does.
    Admin::Server *admin = Admin::Server::instance();
    QTRY_VERIFY_WITH_TIMEOUT(admin->isConnected(), 60000);
    AdminServerLoginDialog dialog(nullptr, Qt::WindowFlags(), 0);
    dialog.setUsername(user);
    dialog.setPassword(password);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.button(QDialogButtonBox::Ok)->isEnabled(), 20000);
    m_admin->hold();
    QStringList shown;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shown.isEmpty() || shown.last() != dialog.message())
            shown << dialog.message();
    });
    watch.start();
    dialog.accept();
    watch.stop();
    m_admin->release();
    QVERIFY(!dialog.isLoginOk());
    const QString last = dialog.message();
    QVERIFY2(!last.contains(QStringLiteral("Failed to login")), qPrintable(shown.join(QStringLiteral(" | "))));
    QVERIFY2(last.contains(QStringLiteral("not available")) || last.contains(QStringLiteral("did not answer")),
             qPrintable(shown.join(QStringLiteral(" | "))));
    QTRY_VERIFY_WITH_TIMEOUT(admin->isConnected(), 60000);
}

QTEST_MAIN(TestSignInWait)
#include "tst_signinwait.moc"
