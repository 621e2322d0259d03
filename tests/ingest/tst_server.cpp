// One ingest server connection against the ingest stand-in over a real socket:
// the version check, the login and to whom the password goes, a silent server,
// a lost connection, the caches and their notices, the job queries, the user's
// mounts and the disk figures that decide whether a recording may start.

#include "support/eventloopgap.h"
#include "support/ingeststandin.h"
#include "support/messagelog.h"

#include "clients/rpc/clientobject.h"
#include "data/userdata.h"
#include "ingest/server.h"
#include "util/settings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using Ingest::Server;
using TestSupport::IngestStandIn;
using TestSupport::MessageLog;

namespace {

// The loopback address that a Rig gives its server as host and, unless a test passes another one,
// as trusted address too. The two must agree for the login to be sent.
const QHostAddress kLocal(QHostAddress::LocalHost);

// Settings are one instance for the whole run, so a value set here carries over to the tests that
// follow. Each test that changes "qrpc-timeout" therefore puts 3000 back.
void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

// Every call draws a new id: source(1) twice gives two sources with the same name, "sdi1", and
// different ids. A test that compares ids has to keep the object.
Ingest::Source source(int n)
{
    return Ingest::Source(QUuid::createUuid(), QStringLiteral("sdi%1").arg(n), QStringLiteral("Input %1").arg(n), n);
}

// Draws a new id on every call, as source() does, so tests keep the returned description and
// compare its id with what the server reports.
Ingest::JobDescription job(int channel, const QString &user, Ingest::JobType type, JobState state,
                           const QList<QUuid> &sources)
{
    Ingest::JobDescription j;
    j.id = QUuid::createUuid();
    j.channel = channel;
    j.user = user;
    j.type = type;
    j.state = state;
    j.sourceIds = sources;
    return j;
}

//! The answer an operation hands its callback, once it has come (the callback
//! may outlive a failed wait, so the answer is shared).
template<typename T>
struct Answer
{
    // The empty optional means that no answer has come, which for a bool must stay distinct from
    // the answer false.
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    // The lambda holds its own reference to the value and not to this Answer, so it may run after
    // the Answer is gone. A second call would overwrite the first answer.
    std::function<void(T)> take() const
    {
        auto v = value;
        return [v](T got) { *v = got; };
    }
    // Turns the event loop for up to 10 s while it waits. An answer given before the wait began
    // counts as well, since the value itself is looked at.
    bool came() const { return QTest::qWaitFor([this] { return value->has_value(); }, 10000); }
    // Call it only after came() returned true; reading an empty optional is undefined behaviour.
    T operator*() const { return **value; }
};

// Gives three results: true or false as the server told the callback, or nullopt when the callback
// did not run within 10 s. Comparing with optional(false) thus fails for a callback that was never
// called.
std::optional<bool> acquired(Server &server, const Ingest::Source &s, QObject *context)
{
    Answer<bool> answer;
    server.acquireSource(s, 2, context, answer.take());
    return answer.came() ? std::optional<bool>(*answer) : std::nullopt;
}

// The counterpart of acquired(), with the same three results.
std::optional<bool> released(Server &server, const Ingest::Source &s, QObject *context)
{
    Answer<bool> answer;
    server.releaseSource(s, 2, context, answer.take());
    return answer.came() ? std::optional<bool>(*answer) : std::nullopt;
}

//! A stand-in and a server pointed at it, connected when \a trusted.
struct Rig
{
    explicit Rig(const QHostAddress &trusted = kLocal)
    {
        standin.setAccount(QStringLiteral("bob"), QStringLiteral("s3cret"));
        setSetting("ingest-qrpc-port", standin.port());
        server.reset(new Server(kLocal, QUuid()));
        server->setTrustedAddress(trusted);
        spy.reset(new QSignalSpy(server.get(), &Server::connectionChanged));
    }
    // Turning monitoring on is what starts the connection. The wait ends at the first
    // connectionChanged whatever it says, hence the extra look at isConnected(): an announced loss
    // gives false.
    bool connect()
    {
        server->setMonitoringEnabled(true);
        return QTest::qWaitFor([this] { return spy->count() > 0; }, 10000) && server->isConnected();
    }
    //! Waits until the server has asked for its id, the step before the login.
    bool attempted() { return QTest::qWaitFor([this] { return standin.calls(4) > 0; }, 10000); }

    IngestStandIn standin;
    std::unique_ptr<Server> server;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

// Each test builds its own Rig and so starts with a new connection and empty caches. What the
// tests share is the settings and the current login from initTestCase().
class TestIngestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setSetting("qrpc-heartbeat", 0);
        setSetting("qrpc-timeout", 3000);
        // The same name and password as the account in Rig, so that a login succeeds by default.
        // The name also decides which jobs and mounts count as the user's own in the tests below.
        Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("s3cret"));
    }

    void connectsChecksAndLogsIn_data()
    {
        QTest::addColumn<Version>("version");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("3.3.3") << Version(3, 3, 3) << true;
        QTest::newRow("3.3.3.0") << Version(3, 3, 3, 0) << true;
        QTest::newRow("3.3.3.2") << Version(3, 3, 3, 2) << false;
        QTest::newRow("3.3.4") << Version(3, 3, 4) << false;
        QTest::newRow("3.4.3") << Version(3, 4, 3) << false;
    }

    void connectsChecksAndLogsIn()
    {
        QFETCH(Version, version);
        QFETCH(bool, accepted);
        Rig rig;
        const QUuid id = QUuid::createUuid();
        // Id, version and sources have to be in place before monitoring starts, because the
        // sign-in reads them all.
        rig.standin.setId(id);
        rig.standin.setVersion(version);
        rig.standin.setSources({source(1), source(2)});
        if (accepted) {
            QVERIFY(rig.connect());
            QCOMPARE(rig.spy->count(), 1);
            QCOMPARE(rig.server->id(), id);
            QCOMPARE(rig.standin.logins().size(), 1);
            QCOMPARE(rig.standin.logins().first().second, QStringLiteral("s3cret"));
            // The cache was filled at connection and carries this server's id.
            const QList<Ingest::Source> sources = rig.server->sources();
            QCOMPARE(sources.size(), 2);
            QCOMPARE(sources.first().serverId(), id);
            // Still one request for the sources, the sign-in's own: the call of sources() above
            // was served from the cache.
            QCOMPARE(rig.standin.calls(10), 1);
        } else {
            MessageLog log;
            rig.server->setMonitoringEnabled(true);
            // The id is asked for even when the version is wrong, so this wait works for a refused
            // server too. The warning is waited for next, so the checks after it do not merely
            // come too early.
            QVERIFY(rig.attempted());
            QTRY_VERIFY(log.contains(QtWarningMsg, "ingest server is incorrect version.  expected:"));
            QVERIFY(!rig.server->isConnected());
            // A refused version is not announced as a lost connection; the signal stays silent
            // altogether.
            QCOMPARE(rig.spy->count(), 0);
            QVERIFY(rig.standin.logins().isEmpty());
        }
    }

    // The password goes to the host the admin service or Consul vouched for, over a
    // connection to that very address; a host known only from a broadcast gets none.
    void passwordOnlyToVouchedHost_data()
    {
        QTest::addColumn<QString>("trusted");
        QTest::newRow("known only from a broadcast") << QString();
        // Also a loopback address, but not the one connected to. The row would fail if the server
        // compared anything looser than the exact address, for instance whether both are local.
        QTest::newRow("another host vouched for") << QStringLiteral("127.0.0.9");
    }

    void passwordOnlyToVouchedHost()
    {
        QFETCH(QString, trusted);
        MessageLog log;
        // The braces are needed: with parentheses, Rig rig(QHostAddress(trusted)) would declare a
        // function taking a parameter named trusted.
        Rig rig{QHostAddress(trusted)};
        rig.server->setMonitoringEnabled(true);
        QVERIFY(rig.attempted());
        // The warning marks that the decision about the password has been taken; only after it
        // does an empty list of logins prove anything.
        QTRY_VERIFY(log.contains(QtWarningMsg, "the password is not sent"));
        QVERIFY(rig.standin.logins().isEmpty());
        QCOMPARE(rig.spy->count(), 0);
        QVERIFY(!rig.server->isConnected());
        // The password must not turn up in the log either, where the refusal is reported.
        QVERIFY(!log.contains("s3cret"));
    }

    void refusedLoginLeavesServerUnconnected()
    {
        MessageLog log;
        Rig rig;
        // Replaces the password that Rig set, while the current login still holds "s3cret", so the
        // login is sent and refused.
        rig.standin.setAccount(QStringLiteral("bob"), QStringLiteral("other"));
        rig.server->setMonitoringEnabled(true);
        QTRY_VERIFY(log.contains(QtWarningMsg, "refused the login"));
        QCOMPARE(rig.standin.logins().size(), 1);
        QVERIFY(!rig.server->isConnected());
        QCOMPARE(rig.spy->count(), 0);
        // The sources are read after the login in the sequence, so a refused login must leave
        // operation 10 unasked.
        QCOMPARE(rig.standin.calls(10), 0);
        QVERIFY(rig.server->sources().isEmpty());
    }

    // A server that stops answering costs one time-out for the connection, not one
    // for each of the eight calls of the sequence.
    void silentServerCostsOneTimeout()
    {
        // Set before the Rig is made, so that the whole sign-in runs with the short time-out.
        setSetting("qrpc-timeout", 400);
        MessageLog log;
        Rig rig;
        rig.standin.setSilent(true);
        rig.server->setMonitoringEnabled(true);
        QTRY_VERIFY(log.contains(QtWarningMsg, "does not answer"));
        // Operation 1 opens the sequence. It is sent, gets no answer, and the later operations
        // checked below must then not be sent at all.
        QCOMPARE(rig.standin.calls(1), 1);
        for (int op : {2, 3, 4, 8, 10, 30})
            QCOMPARE(rig.standin.calls(op), 0);
        QVERIFY(!rig.server->isConnected());
        QCOMPARE(rig.spy->count(), 0);
        setSetting("qrpc-timeout", 3000);
    }

    // A call after the sign-in that gets no answer within the time-out ends the
    // connection as the sign-in's would: the server is shown gone, not empty.
    void silentAfterSignInEndsTheConnection()
    {
        Rig rig;
        rig.standin.setSources({source(1)});
        QVERIFY(rig.connect());
        // Shortened on the live client only now, so that the sign-in itself ran with the usual
        // 3000 and just the call under test ends early.
        rig.server->client()->setTimeout(400);
        MessageLog log;
        rig.standin.setSilent(true);
        rig.server->updateSourceCache();
        // The first signal was the connection, the second is its end.
        QTRY_COMPARE(rig.spy->count(), 2);
        QCOMPARE(rig.spy->last().first().toBool(), false);
        QVERIFY(log.contains(QtWarningMsg, "does not answer"));
        QVERIFY(!rig.server->isConnected());
        QVERIFY(rig.server->sources().isEmpty());
        // Unread and not Unanswered: with the connection gone, the cache is back in the state
        // before any reading. Unanswered is for a failed reading on a connection that still
        // stands, as in failedAnswersAreSaidSo().
        QCOMPARE(rig.server->sourcesReading(), Server::Reading::Unread);
    }

    // With the product's time-out, a server that answers slowly or not at all
    // never holds the window: the sign-in and the first reading of the caches
    // take their answers when they come, in the order they were always asked,
    // and the connection is announced once they are in.
    void signInNeverHoldsTheWindow_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("slow login") << false;
        QTest::newRow("silent server") << true;
    }

    void signInNeverHoldsTheWindow()
    {
        QFETCH(bool, silent);
        // An invalid value in place of the 3000 from initTestCase(), so that the default time-out
        // applies. A call that blocked the event loop would then hold it long enough to show in
        // the gap.
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        const QUuid id = QUuid::createUuid();
        rig.standin.setId(id);
        rig.standin.setSources({source(1)});
        rig.standin.setJobs({job(1, QStringLiteral("bob"), Ingest::UserJob, JobInProgress, {})});
        rig.standin.setSilent(silent);
        // Longer than a window may stand still, shorter than the time-out.
        rig.standin.setDelay(8, int(TestSupport::guiStallLimitMs) + 1000);
        // Started before monitoring goes on, so that it measures the whole sign-in.
        TestSupport::EventLoopGap gap;
        rig.server->setMonitoringEnabled(true);
        if (silent) {
            QVERIFY(QTest::qWaitFor([&] { return rig.standin.calls(1) > 0; }, 10000));
            // Waits 500 ms beyond the limit, so that a call holding the loop would have had time
            // to exceed it and fail the check below.
            QTest::qWait(int(TestSupport::guiStallLimitMs) + 500);
            QCOMPARE(rig.spy->count(), 0);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return rig.spy->count() > 0; }, 10000));
        }
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        // Put back here and not at the end, since the silent row returns early.
        setSetting("qrpc-timeout", 3000);
        if (silent) {
            // Quitting while the server is asked ends at once, and nothing is
            // announced after it.
            QElapsedTimer clock;
            clock.start();
            // Destroys the server while operation 1 still waits for its answer. The spy is an
            // object of its own and keeps its count, so it can be read afterwards.
            rig.server.reset();
            QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(rig.spy->count(), 0);
            return;
        }
        QList<qint32> asked;
        for (const TestSupport::QrpcStandIn::Request &request : rig.standin.rpc().requests()) {
            if (request.interfaceName == QLatin1String("IngestServer"))
                asked.append(request.operation());
        }
        // The full sign-in: 1, 3, 2 and 4 come before the login, 8, and the readings of sources
        // (10), source use (30) and jobs (31) after it. A call added, dropped or moved in the
        // sign-in has to be changed here too.
        QCOMPARE(asked, (QList<qint32>{1, 3, 2, 4, 8, 10, 30, 31}));
        // One announcement only, and by then the caches are filled: the checks below read them
        // without any further wait.
        QCOMPARE(rig.spy->count(), 1);
        QVERIFY(rig.spy->first().first().toBool());
        QVERIFY(rig.server->isConnected());
        QCOMPARE(rig.server->id(), id);
        QCOMPARE(rig.server->jobs().size(), 1);
        QCOMPARE(rig.server->sources().size(), 1);
        QCOMPARE(rig.server->sources().first().serverId(), id);
    }


    // After the sign-in too, a server that stops answering never holds the window:
    // each call is asked in the background, and the server may go while its
    // answer is outstanding, quickly and without the answer ever being taken.
    void callsNeverHoldTheWindow_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("operation");
        QTest::newRow("monitoring on") << 0 << 31;
        QTest::newRow("sources") << 1 << 10;
        QTest::newRow("output formats") << 2 << 11;
        QTest::newRow("acquire a source") << 3 << 28;
        QTest::newRow("release a source") << 4 << 29;
        QTest::newRow("streaming port") << 5 << 33;
        QTest::newRow("the channel's job") << 6 << 31;
        QTest::newRow("job ids") << 7 << 31;
        QTest::newRow("mounts") << 8 << 26;
        QTest::newRow("room to record") << 9 << 27;
        QTest::newRow("source use") << 10 << 30;
    }

    void callsNeverHoldTheWindow()
    {
        QFETCH(int, call);
        QFETCH(int, operation);
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        QVERIFY(rig.connect());
        if (call == 9) {
            rig.standin.push(IngestStandIn::MountedChanged, QStringList{"bob@news"});
            QTRY_COMPARE(rig.server->mountNames(), QStringList{"bob@news"});
        }
        // connect() has already turned monitoring on; it has to go off first for turning it on to
        // ask anything.
        if (call == 0)
            rig.server->setMonitoringEnabled(false);
        rig.standin.setSilent(true);
        // The sign-in has already used operations 10, 30 and 31, so the test looks for one call
        // more than this count and not for a first call.
        const int asked = rig.standin.calls(operation);
        int answers = 0;
        // Takes arguments of any number and type, so one counter fits callbacks with different
        // signatures.
        const auto count = [&answers](auto &&...) { ++answers; };
        TestSupport::EventLoopGap gap;
        // Calls that return a value give what is known at that moment, such as no formats, port 0
        // or not mounted, and ask in the background. The others take a callback, which must not
        // run here.
        switch (call) {
        case 0: rig.server->setMonitoringEnabled(true); break;
        case 1: rig.server->updateSourceCache(); break;
        case 2: QVERIFY(rig.server->outputFormats().isEmpty()); break;
        case 3: rig.server->acquireSource(source(1), 1, this, count); break;
        case 4: rig.server->releaseSource(source(1), 1, this, count); break;
        case 5: QCOMPARE(rig.server->streamingPort(), quint16(0)); break;
        case 6: rig.server->getCaptureJob(1, this, count); break;
        case 7: rig.server->captureJobIds(0, Ingest::JobTypes(Ingest::AnyJobType), 1, this, count); break;
        case 8: QVERIFY(!rig.server->mounted("bob@news")); break;
        case 9: {
            QString why;
            QVERIFY(!rig.server->hasRoomToRecord("bob@news", &why));
            QVERIFY(why.contains("not yet reported"));
            break;
        }
        case 10: rig.server->refreshSourceUse(); break;
        }
        // Makes sure that the request really went out; otherwise a call that asked nothing would
        // pass as one that does not block.
        QVERIFY(QTest::qWaitFor([&] { return rig.standin.calls(operation) > asked; }, 10000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        QElapsedTimer clock;
        clock.start();
        // The answer is still outstanding here. Destroying the server must neither wait for it nor
        // call the callback.
        rig.server.reset();
        QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
        // Ending the silence and turning the loop for 50 ms gives a late callback the chance to
        // run; the count must stay 0.
        rig.standin.setSilent(false);
        QTest::qWait(50);
        QCOMPARE(answers, 0);
        setSetting("qrpc-timeout", 3000);
    }

    // Answers that come late are taken in the order asked, each announced as it
    // comes, while the window goes on.
    void lateAnswersTakenInOrder()
    {
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        rig.standin.setSources({source(1), source(2)});
        rig.standin.setMounted({"bob@news"});
        rig.standin.setDiskInfo("bob@news", DiskInfo(100, 10));
        Ingest::OutputFormat format;
        format.name = QStringLiteral("dnxhd");
        rig.standin.setOutputFormats({format});
        QVERIFY(rig.connect());
        // Figures are asked only for a space known to be mounted, so the disk request further down
        // depends on this wait.
        QTRY_VERIFY(rig.server->mounted("bob@news"));
        // Set after the sign-in has read an empty list, so that the one job found at the end can
        // only come from refreshJobs().
        rig.standin.setJobs({job(1, QStringLiteral("bob"), Ingest::UserJob, JobInProgress, {})});
        // The delays begin after the connection, so they touch only the six requests below, and
        // each is longer than the window may stand still.
        const int late = int(TestSupport::guiStallLimitMs) + 500;
        for (int op : {10, 11, 27, 28, 31, 33})
            rig.standin.setDelay(op, late);
        QStringList order;
        // Makes a recorder that accepts any arguments and appends its name, so the same helper
        // serves signals and the acquire callback.
        const auto note = [&order](const char *what) { return [&order, what](auto &&...) { order << what; }; };
        connect(rig.server.get(), &Server::sourcesRead, this, note("sources"));
        connect(rig.server.get(), &Server::outputFormatsRead, this, note("formats"));
        connect(rig.server.get(), &Server::streamingPortRead, this, note("port"));
        connect(rig.server.get(), &Server::diskInfoChanged, this, note("disk"));
        connect(rig.server.get(), &Server::recordingJobsChanged, this, note("jobs"));
        TestSupport::EventLoopGap gap;
        // The order of these six calls is the order expected below. What they return is ignored,
        // as the answers are not in yet.
        rig.server->updateSourceCache();
        rig.server->outputFormats();
        rig.server->acquireSource(source(1), 1, this, note("acquire"));
        rig.server->streamingPort();
        rig.server->getMountDiskInfo("bob@news", 1);
        rig.server->refreshJobs();
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 6; }, 20000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        QCOMPARE(order, (QStringList{"sources", "formats", "acquire", "port", "disk", "jobs"}));
        QCOMPARE(rig.server->sources().size(), 2);
        QCOMPARE(rig.server->sourcesReading(), Server::Reading::Read);
        QCOMPARE(rig.server->outputFormats().size(), 1);
        QCOMPARE(rig.server->streamingPort(), quint16(9100));
        QCOMPARE(rig.server->getMountDiskInfo("bob@news", 0).total, quint64(100));
        QCOMPARE(rig.server->jobs().size(), 1);
        setSetting("qrpc-timeout", 3000);
    }

    // A call the server fails is said so: no empty list passes for its answer.
    void failedAnswersAreSaidSo_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("warning");
        QTest::newRow("sources") << 10 << "did not answer for its sources";
        QTest::newRow("jobs") << 31 << "did not answer; the job list is kept as it was";
        QTest::newRow("disk figures") << 27 << "[Ingest::Server::getMountDiskInfo()] caught exception:";
    }

    void failedAnswersAreSaidSo()
    {
        QFETCH(int, operation);
        QFETCH(QString, warning);
        MessageLog log;
        Rig rig;
        rig.standin.setSources({source(1)});
        rig.standin.setMounted({"bob@news"});
        rig.standin.setDiskInfo("bob@news", DiskInfo(100, 10));
        rig.standin.setJobs({job(1, QStringLiteral("bob"), Ingest::UserJob, JobInProgress, {})});
        QVERIFY(rig.connect());
        QTRY_VERIFY(rig.server->mounted("bob@news"));
        // Failing starts only after a good sign-in, so the caches hold something. That shows the
        // difference: the sources are emptied, the job list is kept, and the disk figures lead to
        // a refusal.
        rig.standin.setFailing(operation, true);
        QString why;
        switch (operation) {
        case 10:
            rig.server->updateSourceCache();
            QTRY_COMPARE(rig.server->sourcesReading(), Server::Reading::Unanswered);
            QVERIFY(rig.server->sources().isEmpty());
            // Looking again does not ask again: a notice or a new reading does.
            QCOMPARE(rig.standin.calls(10), 2);
            break;
        case 31:
            rig.server->refreshJobs();
            QTRY_VERIFY(log.contains(QtWarningMsg, warning));
            QCOMPARE(rig.server->jobs().size(), 1);
            break;
        case 27:
            // This first look only starts the reading, and its result is ignored. The look after
            // the warning gets the final reason, "did not answer", in place of "not yet reported".
            rig.server->hasRoomToRecord("bob@news", &why);
            QTRY_VERIFY(log.contains(QtWarningMsg, warning));
            QVERIFY(!rig.server->hasRoomToRecord("bob@news", &why));
            QVERIFY2(why.contains("did not answer"), qPrintable(why));
            break;
        }
        QTRY_VERIFY(log.contains(QtWarningMsg, warning));
        // A call that is answered with a failure leaves the connection up; one that gets no answer
        // at all ends it, as in silentAfterSignInEndsTheConnection().
        QVERIFY(rig.server->isConnected());
    }

    // A source list the server failed to give is asked for again by a look
    // after a pause; a look at once (a listener of the failure itself) does
    // not ask, so a failing server is not asked in a loop.
    void failedSourcesAskedAgainLater_data()
    {
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("asked");
        QTest::newRow("at once") << 0 << false;
        // The pause is 5000 on the server's clock and its end is included: 4999 after the failure
        // nothing is asked, at 5000 it is.
        QTest::newRow("just before the pause") << 4999 << false;
        QTest::newRow("after the pause") << 5000 << true;
        QTest::newRow("long after") << 3600000 << true;
    }

    void failedSourcesAskedAgainLater()
    {
        QFETCH(int, after);
        QFETCH(bool, asked);
        // Declared before the Rig so that it outlives the server, whose clock reads it by
        // reference. Moving it forward replaces a real wait.
        qint64 now = 1000000;
        Rig rig;
        rig.server->setClock([&now] { return now; });
        rig.standin.setSources({source(1)});
        QVERIFY(rig.connect());
        QTRY_COMPARE(rig.server->sourcesReading(), Server::Reading::Read);
        rig.standin.setFailing(10, true);
        rig.server->updateSourceCache();
        QTRY_COMPARE(rig.server->sourcesReading(), Server::Reading::Unanswered);
        QCOMPARE(rig.standin.calls(10), 2);
        rig.standin.setFailing(10, false);
        now += after;
        // The look under test. It returns an empty list in every row; once the pause is over it
        // also starts a new reading, which shows as Asking straight away.
        QVERIFY(rig.server->sources().isEmpty());
        if (!asked) {
            QCOMPARE(rig.server->sourcesReading(), Server::Reading::Unanswered);
            QCOMPARE(rig.standin.calls(10), 2);
            return;
        }
        QCOMPARE(rig.server->sourcesReading(), Server::Reading::Asking);
        QTRY_COMPARE(rig.server->sourcesReading(), Server::Reading::Read);
        QCOMPARE(rig.standin.calls(10), 3);
        QCOMPARE(rig.server->sources().size(), 1);
    }

    // A reading made old by a notice fails after the newer one was asked: its
    // failure must not empty the list nor hide the newer answer.
    void oldFailureLeavesNewerAnswer_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("expected");
        QTest::newRow("sources") << 10 << "[Ingest::Server::updateSourceCache()] - caught exception:" << 2;
        QTest::newRow("output formats") << 11 << "[getOutputFormats] - caught exception:" << 1;
    }

    void oldFailureLeavesNewerAnswer()
    {
        QFETCH(int, operation);
        QFETCH(QString, warning);
        QFETCH(int, expected);
        MessageLog log;
        Rig rig;
        rig.standin.setSources({source(1)});
        Ingest::OutputFormat format;
        format.name = QStringLiteral("dnxhd");
        rig.standin.setOutputFormats({format});
        QVERIFY(rig.connect());
        QTRY_COMPARE(rig.server->sourcesReading(), Server::Reading::Read);
        // Serves as trigger and as check: looking at an emptied cache starts a reading and returns
        // what is there so far.
        const auto read = [&] {
            return operation == 10 ? rig.server->sources().size() : rig.server->outputFormats().size();
        };
        // Both readings are answered late and in the order asked.
        rig.standin.setDelay(operation, 1500);
        rig.standin.setFailing(operation, true);
        const int before = rig.standin.calls(operation);
        // The sign-in has filled the source cache, so a mere look would ask nothing and a new
        // reading is forced. The formats are not part of the sign-in, so there the first look
        // asks.
        if (operation == 10)
            rig.server->updateSourceCache();
        else
            rig.server->outputFormats();
        // Failing is switched off only once the first request has arrived, so that this one fails
        // and the next succeeds.
        QTRY_COMPARE(rig.standin.calls(operation), before + 1);
        rig.standin.setFailing(operation, false);
        rig.standin.setSources({source(1), source(2)});
        QSignalSpy added(rig.server.get(), &Server::sourceAdded);
        rig.standin.push(IngestStandIn::SourceAdded, QUuid::createUuid());
        QTRY_COMPARE(added.count(), 1);
        // Guards the premise: had the first failure already come, there would be no old reading
        // left to arrive after the newer request.
        QVERIFY2(!log.contains(QtWarningMsg, warning), "the first reading was to be still under way");
        read();
        QTRY_COMPARE(rig.standin.calls(operation), before + 2);
        // The old failure has to be in before the result is judged; otherwise the test could pass
        // without it ever having had the chance to do harm.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, warning), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(read(), expected, 10000);
        QVERIFY(rig.server->isConnected());
    }

    void lostConnectionEmptiesCaches()
    {
        Rig rig;
        rig.standin.setSources({source(1)});
        rig.standin.setMounted({QStringLiteral("bob@news")});
        QVERIFY(rig.connect());
        QSignalSpy port(rig.server.get(), &Server::streamingPortRead);
        // The first look returns 0 and asks; streamingPortRead brings the value, and the next look
        // takes it from the cache, so operation 33 is counted once.
        QCOMPARE(rig.server->streamingPort(), quint16(0));
        QTRY_COMPARE(port.count(), 1);
        QCOMPARE(port.first().first().value<quint16>(), quint16(9100));
        QCOMPARE(rig.server->streamingPort(), quint16(9100));
        QCOMPARE(rig.standin.calls(33), 1);
        QTRY_VERIFY(rig.server->mounted(QStringLiteral("bob@news")));
        rig.standin.rpc().dropConnection();
        QTRY_COMPARE(rig.spy->count(), 2);
        QCOMPARE(rig.spy->at(1).at(0).toBool(), false);
        QVERIFY(rig.server->mountNames().isEmpty());
        // The port was 9100 a moment ago; it belongs to the connection and goes with it.
        QCOMPARE(rig.server->streamingPort(), quint16(0));
        QVERIFY(rig.server->sources().isEmpty());
        // Looking at the sources without a connection asks nothing, so the count stays at the
        // sign-in's single reading.
        QCOMPARE(rig.standin.calls(10), 1);
        // Without a connection the callback is still called, with false, and nothing is sent. A
        // caller may rely on getting an answer.
        QCOMPARE(acquired(*rig.server, source(1), this), std::optional<bool>(false));
        QCOMPARE(released(*rig.server, source(1), this), std::optional<bool>(false));
        QCOMPARE(rig.standin.calls(28), 0);
    }

    void streamingPortChecked_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("port");
        QTest::newRow("usable") << 9200 << 9200;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative") << -1 << 0;
        // Cut to 16 bits, 65616 would become 80, a port that looks usable. The range has to be
        // checked before the value is narrowed, and the same goes for -1, which would become
        // 65535.
        QTest::newRow("above 16 bits") << 65536 + 80 << 0;
    }

    void streamingPortChecked()
    {
        QFETCH(int, reported);
        QFETCH(int, port);
        MessageLog log;
        Rig rig;
        rig.standin.setStreamingPort(reported);
        QVERIFY(rig.connect());
        QSignalSpy told(rig.server.get(), &Server::streamingPortRead);
        rig.server->streamingPort();
        // The signal comes for an unusable port as well, carrying 0, so a listener is not left
        // waiting.
        QTRY_COMPARE(told.count(), 1);
        QCOMPARE(int(told.first().first().value<quint16>()), port);
        QCOMPARE(int(rig.server->streamingPort()), port);
    }

    void sourceNoticesEmptyTheCache()
    {
        Rig rig;
        rig.standin.setSources({source(1)});
        QVERIFY(rig.connect());
        rig.server->sources();
        rig.server->sources();
        // Neither look asked again; the one request is from the sign-in.
        QCOMPARE(rig.standin.calls(10), 1);
        QSignalSpy added(rig.server.get(), &Server::sourceAdded);
        const QUuid id = QUuid::createUuid();
        rig.standin.push(IngestStandIn::SourceAdded, id);
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.first().first().toUuid(), id);
        // Changed only after the notice has been taken, so the second source can be seen only
        // through a new reading.
        rig.standin.setSources({source(1), source(2)});
        // The first look after the notice starts that reading. The repeated looks while it runs do
        // not add requests, as the count of 2 confirms.
        QTRY_COMPARE(rig.server->sources().size(), 2);
        QCOMPARE(rig.standin.calls(10), 2);

        QSignalSpy inUse(rig.server.get(), &Server::sourcesInUseChanged);
        Ingest::AcquiredSource held;
        held.owner = QStringLiteral("alice");
        held.channel = 2;
        held.sourceId = id;
        held.use = Ingest::SourceUse(3);
        rig.standin.push(IngestStandIn::SourcesInUseChanged, Ingest::AcquiredSourceList{held});
        QTRY_COMPARE(inUse.count(), 1);
        QCOMPARE(rig.server->sourcesInUse(), Ingest::AcquiredSourceList{held});
    }

    void jobQueries()
    {
        Rig rig;
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        // Bob has a job waiting on channel 1 with source a. Source b is being recorded twice, by
        // alice on channel 2 and by bob on channel 3.
        const Ingest::JobDescription pending = job(1, "bob", Ingest::UserJob, JobPending, {a});
        const Ingest::JobDescription alices = job(2, "alice", Ingest::UserJob, JobInProgress, {b});
        const Ingest::JobDescription bobs = job(3, "bob", Ingest::UserJob, JobInProgress, {b});
        rig.standin.setJobs({pending, alices, bobs});
        QVERIFY(rig.connect());
        QCOMPARE(rig.server->jobs().size(), 3);
        // Pending counts as using the source, not as recording.
        QCOMPARE(rig.server->jobUsingSource(a, Ingest::JobTypes(Ingest::AnyJobType), 0), pending.id);
        QVERIFY(!rig.server->isSourceRecording(a));
        QVERIFY(!rig.server->isChannelRecording(1));
        QVERIFY(rig.server->isChannelRecording(2));
        // Channel 2 is recording, but for alice, while the current login is bob; channel 3 is his
        // own.
        QVERIFY(!rig.server->isChannelRecordingByUser(2));
        QVERIFY(rig.server->isChannelRecordingByUser(3));
        // Two jobs use b, and the last argument decides between them: 1 gives bob's job, 2 gives
        // alice's.
        QCOMPARE(rig.server->jobUsingSource(b, Ingest::JobTypes(Ingest::UserJob), 1), bobs.id);
        QCOMPARE(rig.server->jobUsingSource(b, Ingest::JobTypes(Ingest::UserJob), 2), alices.id);
        QCOMPARE(rig.server->sourceForJob(alices.id), QList<QUuid>{b});

        rig.standin.setJobs({pending, job(1, "bob", Ingest::UserJob, JobConfigured, {b})});
        MessageLog log;
        Answer<QUuid> found;
        // Folds the two callback arguments into one: an unanswered query becomes a null id, which
        // cannot equal pending.id below.
        rig.server->getCaptureJob(1, this, [take = found.take()](const QUuid &id, bool answered) {
            take(answered ? id : QUuid());
        });
        QVERIFY(found.came());
        // With two candidates the first in the list is taken, and the warning reports that there
        // were more.
        QCOMPARE(*found, pending.id);
        QVERIFY(log.contains(QtWarningMsg, "more than one user job on channel"));

        QSignalSpy changed(rig.server.get(), &Server::recordingJobsChanged);
        // The notice carries a full list that replaces the old one, so only alice's job is left.
        rig.standin.push(IngestStandIn::RecordingJobsChanged, Ingest::JobDescriptionList{alices});
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(rig.server->jobs().size(), 1);
        // A reading under way as monitoring goes off does not fill the list again.
        rig.standin.setDelay(31, 200);
        rig.server->refreshJobs();
        rig.server->setMonitoringEnabled(false);
        QVERIFY(rig.server->jobs().isEmpty());
        // Waits until no reply is outstanding. Only then does the second check show that the late
        // answer was not put into the emptied list.
        QTRY_COMPARE(rig.server->client()->callsAwaitingReply(), 0);
        QVERIFY(rig.server->jobs().isEmpty());
    }

    // Only the user's own mounts ("bob@...", not "bobby@...") are kept, and only
    // they are unmounted at shut-down.
    void ownMountsOnly()
    {
        Rig rig;
        QVERIFY(rig.connect());
        QSignalSpy spaces(rig.server.get(), &Server::mediaSpacesChanged);
        // Of these only "bob@news" is kept: "bobby@news" shares the first letters but not "bob@",
        // and plain "bob" has no "@".
        const QStringList mounted{"bob@news", "bobby@news", "alice@sport", "bob"};
        rig.standin.push(IngestStandIn::MountedChanged, mounted);
        QTRY_COMPARE(spaces.count(), 1);
        QCOMPARE(rig.server->mountNames(), QStringList{"bob@news"});
        // The same mounts again must not be announced again. The source notice pushed after it
        // serves as a marker: once that has come, the repeated mount notice has been handled too,
        // and the count can be checked.
        rig.standin.push(IngestStandIn::MountedChanged, mounted);
        rig.standin.push(IngestStandIn::SourceAdded, QUuid::createUuid());
        QSignalSpy added(rig.server.get(), &Server::sourceAdded);
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(spaces.count(), 1);
        rig.server->shutdown();
        QTRY_COMPARE(rig.standin.unmounted(), QStringList{"bob@news"});
        QTRY_COMPARE(rig.standin.calls(9), 1);
        QVERIFY(rig.server->hostAddress().isNull());
        // A second shut-down does nothing more: operation 9, the logout, stays at one call.
        rig.server->shutdown();
        QCOMPARE(rig.standin.calls(9), 1);
    }

    // A server that stopped answering does not hold the shut-down (the window's
    // thread, as the program quits) for a time-out per call: the unmounts and the
    // logout are sent in order and not waited for.
    void silentServerDoesNotHoldTheShutdown()
    {
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        QVERIFY(rig.connect());
        QSignalSpy spaces(rig.server.get(), &Server::mediaSpacesChanged);
        rig.standin.push(IngestStandIn::MountedChanged, QStringList{"bob@news", "bob@sport"});
        QTRY_COMPARE(spaces.count(), 1);
        rig.standin.setSilent(true);
        QElapsedTimer clock;
        clock.start();
        rig.server->shutdown();
        const qint64 took = clock.elapsed();
        // Put back before the checks, so that a failing one does not leave the default time-out to
        // the following tests.
        setSetting("qrpc-timeout", 3000);
        // Each call would wait for the default time-out of 10 s.
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("the shut-down took %1 ms").arg(took)));
        QTRY_COMPARE(rig.standin.calls(24), 2);
        QTRY_COMPARE(rig.standin.calls(9), 1);
    }

    // Disk figures age by elapsed time, so a read before midnight is not fresh
    // after it; with refresh 0 a read value is kept for the connection.
    void diskFiguresAge()
    {
        Rig rig;
        qint64 now = 86399000; // one second before midnight, as a time of day would count
        rig.server->setClock([&now] { return now; });
        rig.standin.setMounted({"bob@news"});
        rig.standin.setDiskInfo("bob@news", DiskInfo(100, 10));
        QVERIFY(rig.connect());
        QTRY_VERIFY(rig.server->mounted("bob@news"));
        // The first look finds no figures, returns a total of 0 and asks; the repeated looks wait
        // for the answer without asking again.
        QTRY_COMPARE(rig.server->getMountDiskInfo("bob@news", 0).total, quint64(100));
        QCOMPARE(rig.standin.calls(27), 1);
        // The clock passes midnight, 86400000, and stands at 86404000. By time of day the figures
        // would seem to lie in the future; by elapsed time they are 5 s old and still fresh.
        now += 5000;
        rig.server->getMountDiskInfo("bob@news", 1);
        rig.server->getMountDiskInfo("bob@news", 0);
        QCOMPARE(rig.standin.calls(27), 1);
        // The figures are now 11 s old, counted from the first reading, since the looks in between
        // did not renew them. That is too old for refresh 1.
        now += 6000;
        rig.standin.setDiskInfo("bob@news", DiskInfo(100, 50));
        QCOMPARE(rig.server->getMountDiskInfo("bob@news", 1).used, quint64(10)); // the cached figures meanwhile
        // The look above has already asked; these repeated ones find the new figures fresh, so the
        // count ends at 2.
        QTRY_COMPARE(rig.server->getMountDiskInfo("bob@news", 1).used, quint64(50));
        QCOMPARE(rig.standin.calls(27), 2);
        // A space that is not mounted gives zero figures and is not asked about.
        QCOMPARE(rig.server->getMountDiskInfo("bob@other", 1).total, quint64(0));
        QCOMPARE(rig.standin.calls(27), 2);
    }

    // A recording starts only onto a mounted space with fresh, believable figures
    // and room: a full disk is refused with a reason, never attempted.
    void roomToRecord_data()
    {
        const qint64 gib = 1073741824;
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("room");
        // The percentage is given on its own and not worked out from the other figures, so a row
        // can break one condition and leave the rest in order.
        const auto row = [](const char *name, qint64 total, qint64 used, qint64 free, int percent, bool room) {
            QTest::newRow(name) << total << used << free << percent << room;
        };
        row("plenty", 100 * gib, 10 * gib, 90 * gib, 10, true);
        // The two limits apart: exactly 1 GiB free at 98 % is enough, one byte less at the same 98
        // % is not, and 99 % used is refused even with 10 GiB free.
        row("1 GiB free, 98 %", 50 * gib, 49 * gib, gib, 98, true);
        row("one byte short of 1 GiB", 100 * gib, 99 * gib + 1, gib - 1, 98, false);
        row("99 percent used", 1000 * gib, 990 * gib, 10 * gib, 99, false);
        row("full", 100 * gib, 100 * gib, 0, 100, false);
        row("negative free", 100 * gib, 10 * gib, -1, 10, false);
        row("negative total", -1, 0, 90 * gib, 0, false);
        row("percent out of range", 100 * gib, 10 * gib, 90 * gib, -5, false);
        row("no figures", 0, 0, 0, 0, false);
    }

    void roomToRecord()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(qint64, free);
        QFETCH(int, percent);
        QFETCH(bool, room);
        MessageLog log;
        Rig rig;
        rig.standin.setMounted({"bob@news"});
        // Takes plain signed numbers, which the rows with negative or contradictory figures need.
        rig.standin.setDiskFigures("bob@news", total, used, free, percent);
        QVERIFY(rig.connect());
        QTRY_VERIFY(rig.server->mounted("bob@news"));
        QString why;
        QSignalSpy figures(rig.server.get(), &Server::diskInfoChanged);
        // Refused, with the reason, until the fresh figures are in.
        QVERIFY(!rig.server->hasRoomToRecord("bob@news", &why));
        QVERIFY(why.contains("not yet reported"));
        QTRY_COMPARE(figures.count(), 1);
        // Cleared because the first refusal filled it; the check below wants the reason empty
        // exactly when there is room.
        why.clear();
        QCOMPARE(rig.server->hasRoomToRecord("bob@news", &why), room);
        QCOMPARE(why.isEmpty(), room);
        QVERIFY(!rig.server->hasRoomToRecord("bob@sport", &why));
        QVERIFY(why.contains("not mounted"));
    }

    void acquireAndRelease()
    {
        Rig rig;
        QVERIFY(rig.connect());
        QCOMPARE(acquired(*rig.server, source(1), this), std::optional<bool>(true));
        rig.standin.setAcquireAnswer(false);
        // A refusal by the server reaches the callback as false, without any failure of the call.
        QCOMPARE(acquired(*rig.server, source(1), this), std::optional<bool>(false));
        QCOMPARE(released(*rig.server, source(1), this), std::optional<bool>(true));
        MessageLog log;
        rig.standin.setFailing(29, true);
        // A failed call also gives false, so the callback alone cannot tell it from a refusal; the
        // warning in the log does.
        QCOMPARE(released(*rig.server, source(1), this), std::optional<bool>(false));
        QVERIFY(log.contains(QtWarningMsg, "[Ingest::Server::releaseSource()] caught exception:"));
    }
};

// Runs the tests with a QCoreApplication: an event loop and sockets are needed, a display is not.
QTEST_GUILESS_MAIN(TestIngestServer)
#include "tst_server.moc"
