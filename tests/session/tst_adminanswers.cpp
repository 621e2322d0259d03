// What the admin server is asked on connecting (version, release, build, network
// mode, remember-me) and a sign-out take their answers when they come: a server
// that answers late or not at all never holds the window's thread, and what it
// answers still arrives. The calls' time-out is the product's setting, set to
// half its default: a window that waited for a silent server would still stand
// still for more than twice the longest stall allowed, and a late answer still
// comes well inside it, while the silent cases wait out less.

#include "clients/rpc/adminservicedetails.h"
#include "clients/rpc/adminsource.h"
#include "clients/rpc/channelstatus.h"
#include "clients/rpc/clientobject.h"
#include "data/userdata.h"
#include "session/adminserver.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "support/qrpcstandin.h"
#include "support/serviceports.h"
#include "util/settings.h"
#include "util/version.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::QrpcStandIn;

namespace {

const QString user = QStringLiteral("demo");
const QString password = QStringLiteral("admin-answers");
const Version interfaceVersion(3, 2, 1);
const Version release(4, 1, 0);
// The calls' time-out ("qrpc-timeout", 10 s by default).
constexpr int callTimeoutMs = 5000;
// Far above a loaded machine's turn, far below the time-out.
constexpr int lateMs = 3000;
static_assert(callTimeoutMs >= 2 * TestSupport::guiStallLimitMs && lateMs + TestSupport::guiStallLimitMs <= callTimeoutMs,
              "a silent server must show as a stall, a late answer must beat the time-out");
constexpr quint16 filesPort = 12999;
//! The ingest server that offers the channel's user input, and the user's label for it.
const QUuid inputServer(QStringLiteral("{5d3c61a2-0b7e-4f4e-9a55-3f0f3c2a9e11}"));
const QString inputLabel = QStringLiteral("Studio A camera");

enum class Manner { Prompt, Late, Silent, SignInLate, SignInSilent };

//! The admin server's answers, given promptly, late or never as the test says.
class AdminStandIn
{
public:
    AdminStandIn()
    {
        // The server's connection test and its lasting connection may overlap, as
        // they do with the real server.
        m_server.setConcurrent(true);
        // The admin server the client finds is this one.
        Settings::instance()->setValue(Settings::Key("admin-qrpc-port"), m_server.port(), Settings::LocalStore);
        m_server.setHandler([this](const QrpcStandIn::Request &request) {
            const Manner manner = m_manner.load();
            const bool signIn = request.operation() == 4;
            if (manner == Manner::Silent || (signIn && manner == Manner::SignInSilent))
                return QrpcStandIn::Answer{};
            if (signIn) {
                QMutexLocker lock(&m_mutex);
                if (!m_refusal.isEmpty())
                    return QrpcStandIn::Answer{
                        QrpcStandIn::exceptionReply(request.id, QStringLiteral("LoginException"), m_refusal), 0, false
                    };
            }
            QByteArray result;
            switch (request.operation()) {
            case 1:
                result = QrpcStandIn::body(interfaceVersion);
                break;
            case 2:
                result = QrpcStandIn::body(QStringLiteral("test build"));
                break;
            case 3:
                result = QrpcStandIn::body(release);
                break;
            case 4:
            case 32:
                result = QrpcStandIn::body(true);
                break;
            case 8:
                result = QrpcStandIn::body(QList<iadmin::ChannelStatus>());
                break;
            case 10: {
                iadmin::Source input;
                input.serverId = inputServer;
                input.name = QStringLiteral("SDI");
                input.index = 2;
                input.description = inputLabel;
                result = QrpcStandIn::body(QList<iadmin::Source>{ input });
                break;
            }
            case 19: {
                iadmin::ServiceDetails files;
                files.address = QHostAddress(QHostAddress::LocalHost);
                files.port = filesPort;
                result = QrpcStandIn::body(files);
                break;
            }
            case 27:
                result = QrpcStandIn::body(QStringLiteral("manual"));
                break;
            default:
                break;
            }
            const bool late = manner == Manner::Late || (signIn && manner == Manner::SignInLate);
            return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, result), late ? lateMs : 0, false };
        });
    }
    ~AdminStandIn() { m_server.stop(); }

    void setManner(Manner manner) { m_manner = manner; }
    //! The server refuses every sign-in with this message (none: it accepts).
    void setRefusal(const QString &message)
    {
        QMutexLocker lock(&m_mutex);
        m_refusal = message;
    }
    //! The first connection (the connection test's) is greeted, later ones never.
    void silenceLaterHandshakes() { m_server.setLaterHandshakeAnswer(1, -1); }
    int handshakes() const { return m_server.interfaceNames().size(); }
    void dropConnection() { m_server.dropConnection(); }
    quint16 port() const { return m_server.port(); }
    QList<qint32> operations() const
    {
        QList<qint32> numbers;
        for (const QrpcStandIn::Request &request : m_server.requests())
            numbers << request.operation();
        return numbers;
    }

private:
    QrpcStandIn m_server;
    std::atomic<Manner> m_manner{ Manner::Prompt };
    mutable QMutex m_mutex;
    QString m_refusal;
};

//! The admin service's REST side, known to the client as the admin service.
std::unique_ptr<HttpStandIn> startAdminService()
{
    Kelm::UserData record;
    record.setUserID(1);
    record.setUsername(user);
    auto rest = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
    rest->addRoute("GET", "/clients", { HttpStandIn::json(QVariantList()) });
    rest->addRoute("GET", "/users", { HttpStandIn::json(record.toJSON()) });
    if (!rest->start())
        return nullptr;
    TestSupport::setServicePorts({ { QStringLiteral("admin"), rest->port() } });
    return rest;
}

//! Waits for the connection to be announced, then signs in on it.
void signIn(Admin::Server &server, const QSignalSpy &announced)
{
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 20000);
    QCOMPARE(announced.at(0).at(0).toBool(), true);
    QCOMPARE(server.login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
}

} // namespace

Q_DECLARE_METATYPE(Manner)

class TestAdminAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    //! A case with an admin service of its own leaves the shared one known again.
    void cleanup() { TestSupport::setServicePorts({ { QStringLiteral("admin"), m_rest->port() } }); }
    void connectingTakesTheAnswersWhenTheyCome_data();
    void connectingTakesTheAnswersWhenTheyCome();
    void signOutTakesTheAnswerWhenItComes_data();
    void signOutTakesTheAnswerWhenItComes();
    void aServerSilentAfterItsTestNeverHoldsTheWindow();
    void signingInNeverHoldsTheWindow_data();
    void signingInNeverHoldsTheWindow();
    void signingInAgainAfterAReconnectNeverHoldsTheWindow_data();
    void signingInAgainAfterAReconnectNeverHoldsTheWindow();
    void detailsAskedOnAnotherThreadLeaveTheConnectionToItsOwn();
    void serverFeaturesComeWithoutHoldingTheWindow();
    void userInputsNameTheirServerAndLabel();

private:
    std::unique_ptr<HttpStandIn> m_rest;
};

void TestAdminAnswers::initTestCase()
{
    Settings::instance()->setValue(Settings::Key("qrpc-timeout"), callTimeoutMs, Settings::LocalStore);
    // A dropped connection is found again within a second, not at the next 10 s tick.
    Settings::instance()->setValue(Settings::Key("qrpc-connection-test-interval"), 1000, Settings::LocalStore);
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(),
                                   Settings::LocalStore);
    m_rest = startAdminService();
    QVERIFY(m_rest);
}

void TestAdminAnswers::connectingTakesTheAnswersWhenTheyCome_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::newRow("late") << Manner::Late;
    QTest::newRow("silent") << Manner::Silent;
}

void TestAdminAnswers::connectingTakesTheAnswersWhenTheyCome()
{
    QFETCH(Manner, manner);
    AdminStandIn standIn;
    standIn.setManner(manner);

    TestSupport::EventLoopGap gap;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    QTRY_VERIFY_WITH_TIMEOUT(server.isConnected(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!standIn.operations().isEmpty(), 20000);

    if (manner == Manner::Late) {
        // Five answers, each 3 s late: the connection is announced when the last is in.
        QVERIFY(server.isReadingServer());
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 60000);
        QCOMPARE(announced.at(0).at(0).toBool(), true);
        QCOMPARE(standIn.operations(), (QList<qint32>{ 1, 3, 2, 27, 32 }));
        QVERIFY(!server.isReadingServer());
        QCOMPARE(server.serverVersion(), interfaceVersion);
        QCOMPARE(server.serverRelease(), release);
        QCOMPARE(server.networkMode(), 1);
        QVERIFY(server.allowRememberMe());
    } else {
        // The version is never answered: after the time-out the round ends as a
        // failed call did, with the connection not announced and nothing known.
        QTRY_VERIFY_WITH_TIMEOUT(!server.isReadingServer(), 30000);
        QCOMPARE(standIn.operations(), (QList<qint32>{ 1 }));
        QCOMPARE(announced.count(), 0);
        QCOMPARE(server.serverVersion(), Version());
        QVERIFY(!server.allowRememberMe());
        QCOMPARE(server.client()->callsAwaitingReply(), 0);
    }
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    server.shutdown();
}

void TestAdminAnswers::signOutTakesTheAnswerWhenItComes_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::newRow("late") << Manner::Late;
    QTest::newRow("silent") << Manner::Silent;
}

void TestAdminAnswers::signOutTakesTheAnswerWhenItComes()
{
    QFETCH(Manner, manner);
    AdminStandIn standIn;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    signIn(server, announced);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(server.isLoggedIn());

    standIn.setManner(manner);
    QSignalSpy loggedIn(&server, &Admin::Server::loggedInChanged);
    QSignalSpy changes(&server, &ManagedServer::connectionChanged);
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    server.logout();
    const qint64 callMs = clock.elapsed();
    // Signed out here at once, whatever the server does.
    QVERIFY(!server.isLoggedIn());
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(standIn.operations().contains(5), 20000);
    if (manner == Manner::Late) {
        // The server's answer comes and the connection stays for the next sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(server.client()->callsAwaitingReply(), 0, 30000);
        QVERIFY(server.isConnected());
    } else {
        // A sign-out the server never confirms ends the connection, so that the
        // server ends the session it may still hold (the connection test may
        // make a new one at once).
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty() && !changes.first().at(0).toBool(), 30000);
    }
    QVERIFY2(callMs < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("logout() took %1 ms").arg(callMs)));
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    server.shutdown();
}

// The connection test finds the server, which then stops answering: the
// connection's own connect and handshake are waited for by the event loop, and
// the connection is not announced.
void TestAdminAnswers::aServerSilentAfterItsTestNeverHoldsTheWindow()
{
    AdminStandIn standIn;
    standIn.silenceLaterHandshakes();

    TestSupport::EventLoopGap gap;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    QTRY_VERIFY_WITH_TIMEOUT(standIn.handshakes() >= 2, 20000);
    QVERIFY(!server.isConnected());
    // The handshake's time-out passes; the test may then find the server again.
    QTRY_VERIFY_WITH_TIMEOUT(!server.client()->isConnecting(), 30000);
    QVERIFY(!server.isConnected());
    for (const QList<QVariant> &change : announced)
        QVERIFY(!change.at(0).toBool());
    QVERIFY(standIn.operations().isEmpty());
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    server.shutdown();
}

void TestAdminAnswers::signingInNeverHoldsTheWindow_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("userCancels");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("lastError");
    QTest::newRow("accepted") << Manner::Prompt << QString() << false << int(Admin::Server::LoggedIn) << QString();
    QTest::newRow("bad password") << Manner::Prompt << QStringLiteral("bad_password##Wrong password") << false
                                  << int(Admin::Server::BadPassword) << QStringLiteral("Wrong password");
    QTest::newRow("no database") << Manner::Prompt << QStringLiteral("no_database_bad_password##No database")
                                 << false << int(Admin::Server::NoDatabase) << QStringLiteral("No database");
    QTest::newRow("refused") << Manner::Prompt << QStringLiteral("locked") << false
                             << int(Admin::Server::Refused) << QString();
    QTest::newRow("late") << Manner::SignInLate << QString() << false << int(Admin::Server::LoggedIn) << QString();
    QTest::newRow("silent, cancelled") << Manner::SignInSilent << QString() << true
                                       << int(Admin::Server::Refused) << QStringLiteral("Sign-in cancelled.");
}

// The sign-in the dialog waits for: the window's thread runs its events while
// the server's answers are on their way, the result is the server's, and the
// user's Cancel ends a wait for a server that says nothing.
void TestAdminAnswers::signingInNeverHoldsTheWindow()
{
    QFETCH(Manner, manner);
    QFETCH(QString, refusal);
    QFETCH(bool, userCancels);
    QFETCH(int, result);
    QFETCH(QString, lastError);
    AdminStandIn standIn;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 20000);
    standIn.setManner(manner);
    standIn.setRefusal(refusal);

    QSignalSpy loggedIn(&server, &Admin::Server::loggedInChanged);
    QElapsedTimer clock;
    QTimer userActs;
    userActs.setInterval(10);
    QObject::connect(&userActs, &QTimer::timeout, [&] {
        if (!standIn.operations().contains(4))
            return;
        userActs.stop();
        // The user waits a little, then gives up.
        QTimer::singleShot(int(TestSupport::guiStallLimitMs) / 2, &server, [&] {
            QVERIFY(server.isSigningIn());
            clock.start();
            server.cancelLogin();
        });
    });
    if (userCancels)
        userActs.start();
    TestSupport::EventLoopGap gap;
    QCOMPARE(server.login(user, password, 0, QString()), result);
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    QVERIFY(!server.isSigningIn());
    QCOMPARE(server.isLoggedIn(), result == int(Admin::Server::LoggedIn));
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toBool(), result == int(Admin::Server::LoggedIn));
    if (result != int(Admin::Server::LoggedIn))
        QCOMPARE(server.lastError(), lastError);
    if (userCancels) {
        QVERIFY(clock.isValid());
        QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
        // The server comes back: the same connection signs in, and the answer
        // left over from the cancelled sign-in changes nothing.
        standIn.setManner(Manner::Prompt);
        QCOMPARE(server.login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
        QVERIFY(server.isLoggedIn());
        QCOMPARE(loggedIn.count(), 2);
        QVERIFY(loggedIn.at(1).at(0).toBool());
    } else {
        QCOMPARE(standIn.operations().count(4), 1);
    }
    server.shutdown();
}

void TestAdminAnswers::signingInAgainAfterAReconnectNeverHoldsTheWindow_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::newRow("late") << Manner::SignInLate;
    QTest::newRow("silent") << Manner::SignInSilent;
}

// A signed-in user whose connection drops is signed in again on the new
// connection: the sign-in's answer is taken when it comes.
void TestAdminAnswers::signingInAgainAfterAReconnectNeverHoldsTheWindow()
{
    QFETCH(Manner, manner);
    AdminStandIn standIn;
    Kelm::UserData::setCurrentLogin(user, password);
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    signIn(server, announced);
    if (QTest::currentTestFailed())
        return;

    standIn.setManner(manner);
    QSignalSpy loggedIn(&server, &Admin::Server::loggedInChanged);
    TestSupport::EventLoopGap gap;
    standIn.dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() >= 3, 60000);
    QCOMPARE(announced.at(1).at(0).toBool(), false);
    QCOMPARE(announced.at(2).at(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(standIn.operations().count(4) >= 2, 20000);
    if (manner == Manner::SignInLate) {
        QTRY_VERIFY_WITH_TIMEOUT(server.isLoggedIn(), 30000);
        QCOMPARE(loggedIn.last().at(0).toBool(), true);
    } else {
        // No answer within the time-out: the connection is ended, as a failed
        // call ended it, and the user is not signed in on it.
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() >= 4, 30000);
        QCOMPARE(announced.at(3).at(0).toBool(), false);
        for (const QList<QVariant> &change : loggedIn)
            QVERIFY(!change.at(0).toBool());
    }
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    server.shutdown();
}

// A sequence's players are made on a thread of their own and ask for the files
// server there. The connection's socket belongs to the window's thread: driven
// from two threads it broke, and its notifier flooded the log.
void TestAdminAnswers::detailsAskedOnAnotherThreadLeaveTheConnectionToItsOwn()
{
    AdminStandIn standIn;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    signIn(server, announced);
    if (QTest::currentTestFailed())
        return;

    TestSupport::MessageLog log;
    const auto askElsewhere = [&server] {
        ServiceDetails details;
        std::thread other([&] { details = server.fileServerDetails(); });
        other.join();
        return details;
    };
    // Asked at the sign-in on the window's thread: until the answer is in, a
    // caller elsewhere falls back, and never drives the socket itself.
    const ServiceDetails first = askElsewhere();
    QVERIFY(first.address.isNull() || first.port == filesPort);
    QTRY_VERIFY_WITH_TIMEOUT(standIn.operations().contains(19), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(askElsewhere().port, filesPort, 20000);
    QCOMPARE(askElsewhere().address, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(standIn.operations().count(19), 1);
    QVERIFY(server.isConnected());
    QCOMPARE(announced.count(), 1);
    for (const QString &text : log.texts())
        QVERIFY2(!text.contains(QStringLiteral("QSocketNotifier")), qPrintable(text));
    server.shutdown();
}

// The server's feature names are read while signing in; a window asking for
// one before they are in gets "off" at once, and the right answer once they are.
void TestAdminAnswers::serverFeaturesComeWithoutHoldingTheWindow()
{
    // A service of its own: the earlier cases' sign-ins asked the shared one.
    const std::unique_ptr<HttpStandIn> rest = startAdminService();
    QVERIFY(rest);
    HttpStandInReply list = HttpStandIn::json(QStringList{ QStringLiteral("browsecommentsearch"),
                                                           QStringLiteral("Upper-Case") });
    list.delayMs = lateMs;
    rest->addRoute("GET", "/features", { list });
    AdminStandIn standIn;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    TestSupport::EventLoopGap gap;
    signIn(server, announced);
    if (QTest::currentTestFailed())
        return;
    const struct
    {
        const char *name;
        bool enabled;
    } names[] = {
        { "Browse_Comment-search", true }, // looked for in lower case, without "-" and "_"
        { "browse-comment-search", true },
        { "upper-case", false }, // a server entry in upper case never matches
        { "Upper-Case", false },
        { "browse-comments", false },
    };
    // Asked while the list is held back: the answer is "off", at once.
    QElapsedTimer asking;
    asking.start();
    for (const auto &name : names)
        QVERIFY2(!server.isServerFeatureEnabled(QLatin1String(name.name)), name.name);
    QVERIFY(!server.isCommentSearchEnabled());
    QVERIFY2(asking.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(asking.elapsed())));

    QTRY_VERIFY_WITH_TIMEOUT(server.isCommentSearchEnabled(), 20000);
    for (const auto &name : names)
        QVERIFY2(server.isServerFeatureEnabled(QLatin1String(name.name)) == name.enabled, name.name);
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));

    // The list is read once per run: signing in again does not ask for it.
    server.logout();
    QCOMPARE(server.login(user, password, 0, QString()), int(Admin::Server::LoggedIn));
    QVERIFY(server.isCommentSearchEnabled());
    QCOMPARE(rest->requests("GET", "/features").size(), 1);
    server.shutdown();
}

// The source list labels a server's input with the user input of the same
// server, name and index; the admin server's record gives the server and the label.
void TestAdminAnswers::userInputsNameTheirServerAndLabel()
{
    AdminStandIn standIn;
    Admin::Server server;
    QSignalSpy announced(&server, &ManagedServer::connectionChanged);
    server.setManualAddress(QHostAddress(QHostAddress::LocalHost));
    signIn(server, announced);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy read(&server, &Admin::Server::userInputsRead);
    bool known = true;
    QVERIFY(server.userInputs(3, &known).isEmpty());
    QVERIFY(!known);
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 20000);
    QCOMPARE(read.at(0).at(1).toBool(), true);
    const QList<Ingest::Source> inputs = server.userInputs(3, &known);
    QVERIFY(known);
    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs.at(0).serverId(), inputServer);
    QCOMPARE(inputs.at(0).name(), QStringLiteral("SDI"));
    QCOMPARE(inputs.at(0).index(), 2);
    QCOMPARE(inputs.at(0).label(), inputLabel);
    QCOMPARE(inputs.at(0).displayName(), inputLabel);
    server.shutdown();
}

QTEST_MAIN(TestAdminAnswers)
#include "tst_adminanswers.moc"
