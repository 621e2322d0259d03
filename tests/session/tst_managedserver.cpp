// A managed server that was shut down is deaf: whatever its former client, the
// service monitor or its connection test still send reaches none of its slots, so
// nothing starts a test, touches the client or logs for a server that has gone.

#include "clients/rpc/clientobject.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/managedserver.h"
#include "session/testservicethread.h"
#include "support/managedstandin.h"
#include "support/messagelog.h"
#include "util/version.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <thread>

using TestSupport::MessageLog;
using TestSupport::PortServer;
using TestSupport::StandInClient;

namespace {

//! Counts every call its private part makes back into it. Like the family's
//! servers, it keeps its client; unlike them, the client stays usable after the
//! shutdown, so that a call that slips through is counted, not a crash.
class CountingServer : public ManagedServer
{
public:
    CountingServer() : ManagedServer(Version(1, 0, 0)) {}
    ~CountingServer() override { ManagedServer::shutdown(); }

    quint16 defaultPort() const override
    {
        ++calls;
        return 1;
    }
    QRPC::ClientObject *createClient() override { return new StandInClient; }
    QRPC::ClientObject *client() override
    {
        ++calls;
        return &m_client;
    }
    Version serverVersion() const override { return Version(); }
    Version serverRelease() const override { return Version(); }
    int serviceType() const override
    {
        ++calls;
        return ServiceKind::Admin;
    }
    StandInClient &standInClient() { return m_client; }

    mutable int calls = 0;

private:
    StandInClient m_client;
};

enum class Sender { HostAnnouncement, ServicesChange, ClientState, ClientError, TestResult, QueuedTestResult };

// What the private part's slots write when they run.
const QStringList slotTraces{ QStringLiteral("serverStateChanged"), QStringLiteral("serverError"),
                              QStringLiteral("onServiceTestSucceeded"), QStringLiteral("start test") };

QStringList tracesIn(const MessageLog &log)
{
    QStringList found;
    for (const QString &text : log.texts()) {
        for (const QString &trace : slotTraces) {
            if (text.contains(trace))
                found << text;
        }
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Sender)

class TestManagedServer : public QObject
{
    Q_OBJECT

private slots:
    void aShutDownServerHearsNoFormerSender_data();
    void aShutDownServerHearsNoFormerSender();
    void theEndDoesNotWaitForASilentHostsHandshake();
};

void TestManagedServer::aShutDownServerHearsNoFormerSender_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::newRow("host announcement") << Sender::HostAnnouncement;
    QTest::newRow("services change") << Sender::ServicesChange;
    QTest::newRow("client state change") << Sender::ClientState;
    QTest::newRow("client error") << Sender::ClientError;
    QTest::newRow("connection test result") << Sender::TestResult;
    QTest::newRow("test result queued before shutdown") << Sender::QueuedTestResult;
}

void TestManagedServer::aShutDownServerHearsNoFormerSender()
{
    QFETCH(Sender, sender);
    ServiceMonitor *monitor = ServiceMonitor::instance();
    CountingServer server;
    // No fixed host: the server follows what the service monitor offers.
    server.setHostAddress(QHostAddress());
    TestServiceThread *testThread = server.testThread();
    QVERIFY(testThread);

    if (sender == Sender::QueuedTestResult) {
        // A result the test thread sent just before the quit waits in the queue.
        std::thread([testThread] { emit testThread->connectionSucceeded(); }).join();
    }

    {
        MessageLog log;
        server.shutdown();
        QVERIFY2(!log.contains(QtWarningMsg, QStringLiteral("Unexpected nullptr")), qPrintable(log.warningText()));
    }

    MessageLog log;
    server.calls = 0;
    switch (sender) {
    case Sender::HostAnnouncement:
        emit monitor->hostAdded(QUuid::createUuid(), Kelm::ServiceList{ ServiceKind::Admin });
        break;
    case Sender::ServicesChange:
        emit monitor->servicesChanged(QUuid::createUuid());
        break;
    case Sender::ClientState:
        emit server.standInClient().stateChanged(QAbstractSocket::UnconnectedState);
        break;
    case Sender::ClientError:
        emit server.standInClient().error(QAbstractSocket::RemoteHostClosedError);
        break;
    case Sender::TestResult:
        emit testThread->connectionSucceeded();
        break;
    case Sender::QueuedTestResult:
        break;
    }
    // Queued calls and zero timers the signal may have started run here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QCOMPARE(server.calls, 0);
    const QStringList traces = tracesIn(log);
    QVERIFY2(traces.isEmpty(), qPrintable(traces.join(QLatin1Char('\n'))));
    QVERIFY(!server.isConnected());
    QVERIFY(!testThread->isRunning());
}

// The run's end goes while the connection test waits on a host that stopped
// answering: with the product's time-out (10 s) the test's attempt must not hold it.
void TestManagedServer::theEndDoesNotWaitForASilentHostsHandshake()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    MessageLog log;
    QElapsedTimer gone;
    {
        // A host that takes the connection and never answers the handshake, as a
        // stopped server's host does.
        PortServer server(silent.serverPort());
        server.setHostAddress(QHostAddress::LocalHost);
        QTRY_VERIFY(log.contains(QtDebugMsg, QStringLiteral("try to connect:")));
        // The attempt is on its way: connected, its handshake unanswered.
        QTRY_VERIFY(silent.hasPendingConnections());
        gone.start();
    }
    QVERIFY2(gone.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(gone.elapsed())));
    QVERIFY(!log.contains(QtDebugMsg, QStringLiteral("Successfully connected")));
}

QTEST_MAIN(TestManagedServer)
#include "tst_managedserver.moc"
