// A restore job against the archive played by the QRPC stand-in: created,
// filled and started; followed through the server's signal packets; its
// progress weighed over its entries; its password never in the log.

#include "archive/archiveserver.h"
#include "archive/zuvjob.h"
#include "archive/zuvjobmodel.h"

#include <QAbstractItemModelTester>
#include "assets/assetsystemholder.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "data/userdata.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "support/qrpcstandin.h"
#include "support/serviceports.h"
#include "zuvfixture.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>

#include <QSignalSpy>
#include <QtTest>

using TestSupport::QrpcStandIn;
using ZuvTest::body;
using ZuvTest::clipOf200Frames;

namespace {

// A file record with nothing but its id, enough for an entry in a job.
Kelm::FileLocationData fileRecord(int id)
{
    Kelm::FileData file;
    file.setFileID(id);
    return Kelm::FileLocationData(file);
}

//! What the server answered to one of a job's calls, once it has.
struct Answer
{
    // Kept apart from ok, so that a refusal (came, not ok) differs from an answer still on its
    // way.
    bool came = false;
    bool ok = false;
    // The returned callback writes into this very object, so the Answer must stay where it is
    // until the call is answered or its job is gone.
    Zuv::ZuvJob::Answered hear()
    {
        return [this](bool answer) {
            came = true;
            ok = answer;
        };
    }
};

// Far above a loaded machine's delays, far below a server that never answers.
constexpr int answerWaitMs = 30000;

} // namespace

class TestZuvJob : public QObject
{
    Q_OBJECT

private:
    QrpcStandIn m_rpc;
    std::unique_ptr<Kelm::AssetSystemHolder> m_assets;
    std::unique_ptr<Zuv::Server> m_server;
    // The restore call the server sits on before answering, and whether it then refuses it.
    std::atomic<int> m_heldOperation{0};
    // Read just for the held operation, so it has no effect while m_heldOperation is 0.
    std::atomic<bool> m_refuseHeld{false};
    // Has to stay above the stall limit, or a call that blocked the window would go unnoticed, and
    // well below answerWaitMs, or waiting for the held answer would time out.
    static constexpr int holdMs = 4000;

private slots:
    void initTestCase()
    {
        // runAndFollow looks for this password in the update's payload and in the log, so the text
        // must stay the same in both places.
        Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("s3cret-pw"));
        m_assets = std::make_unique<Kelm::AssetSystemHolder>(3600 * 1000);
        // Plays the archive. A held call is delayed first; unless it is to be refused, it then
        // gets the same answer as any other call of its kind.
        m_rpc.setHandler([this](const QrpcStandIn::Request &request) {
            QrpcStandIn::Answer answer;
            const bool held = request.operation() == m_heldOperation;
            if (held) {
                answer.delayMs = holdMs;
                if (m_refuseHeld) {
                    // A refusal has the form of the operation's normal reply: creation answers
                    // with a job id, so its refusal is -1, while the others answer with a bool.
                    answer.bytes = QrpcStandIn::reply(request.id, body([&](QDataStream &s) {
                        if (request.operation() == 5)
                            s << qint32(-1);
                        else
                            s << false;
                    }));
                    return answer;
                }
            }
            // Creation hands out 42 for any job, the id that the signals in runAndFollow are
            // addressed to. Operations not listed get an empty body, so that no caller waits for a
            // reply in vain.
            switch (request.operation()) {
            case 1:
            case 3:
                answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << Version(3, 0, 1, 0); }));
                break;
            case 2:
                answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << QStringLiteral("b"); }));
                break;
            case 5:
                answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << qint32(42); }));
                break;
            case 6:
            case 7:
            case 9:
                answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << true; }));
                break;
            default:
                answer.bytes = QrpcStandIn::reply(request.id, {});
            }
            return answer;
        });
        m_server = std::make_unique<Zuv::Server>(QHostAddress(m_rpc.host()), m_rpc.port());
        // Set up before connecting, so that the signal cannot slip by. The state is checked first
        // because the connection may already stand when the wait would begin.
        QSignalSpy connected(m_server.get(), &ManagedServer::connectionChanged);
        m_server->connectToServer();
        QVERIFY(m_server->isConnected() || connected.wait(10000));
    }

    void cleanupTestCase()
    {
        // The server is shut down and deleted while the asset system still exists, the reverse of
        // the order in which they were made.
        m_server->shutdown();
        m_server.reset();
        m_assets.reset();
    }

    // A picture the service keeps failing (not 404) is asked for once for the job's row: not again on every repaint, and never
    // while the window waits.
    void failingThumbnailIsFetchedOnceOffTheWindowThread()
    {
        // Pictures come from the files service of the host found for it, here on a
        // free port: a site running on this machine keeps the usual one.
        TestSupport::HttpStandIn http;
        QVERIFY(http.start());
        TestSupport::setServicePorts({ { ServiceKind::toKey(ServiceKind::FilesHttp), http.port() } });
        // Makes sure the free port is really in force before a picture is asked for.
        QCOMPARE(ServiceKind::port(ServiceKind::FilesHttp, 0), http.port());
        ServiceMonitorInterface *monitor = ServiceMonitor::instance()->primaryMonitor();
        QVERIFY(monitor);
        monitor->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
        // Holds the picture request inside the handler until released, for 5 seconds at most. A
        // fetch made on the window's thread would stand there and show in the time measured below.
        QSemaphore gate;
        std::atomic<int> fetches{0};
        http.setHandler([&](const TestSupport::HttpStandInRequest &request) {
            if (request.target.contains("broken-picture")) {
                ++fetches;
                gate.tryAcquire(1, 5000);
            }
            return TestSupport::HttpStandIn::json(QStringLiteral("thumbnail store failed"), 500);
        });
        // The handler and the fetches use gate, fetches and http, all locals. The guard is
        // declared after them and so runs first: it frees a waiting handler, lets the pool finish
        // and then takes the host away again, on early returns too.
        const auto restore = qScopeGuard([&] {
            gate.release(1000);
            QThreadPool::globalInstance()->waitForDone(60000);
            monitor->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
        });

        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        Kelm::ClipData record = clipOf200Frames(801);
        record.asset().setThumbnail(QStringLiteral("broken-picture.png"));
        record.clearModified();
        job->addEntry(Kelm::Clip::fromData(record), Media::Timecode(), Media::Timecode());
        ZuvJobModel model;
        model.setJob(job);
        const QModelIndex picture = model.index(0, ZuvJobModel::PictureColumn);
        QElapsedTimer asked;
        asked.start();
        // The first look at the cell starts the fetch and gets an empty image straight away.
        QVERIFY(picture.data(Qt::DecorationRole).value<QImage>().isNull());
        const qint64 stood = asked.elapsed();
        qInfo() << "the window waited" << stood << "ms for the picture";
        QVERIFY2(stood < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the window waited %1 ms").arg(stood)));

        // Many permits at once, so that repeated requests for the picture pass without a wait.
        gate.release(1000);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // Lets results that the pool posted to this thread arrive, so the model knows of the
        // failure before the cell is read again.
        QCoreApplication::processEvents();
        // At least 1, not exactly 1: a single fetch may ask several times when the service fails.
        const int afterFirst = fetches;
        QVERIFY(afterFirst >= 1);
        // Waiting for the pool on each round means that a fetch started by this repaint would be
        // counted before the comparison.
        for (int repaint = 0; repaint < 5; ++repaint) {
            QVERIFY(picture.data(Qt::DecorationRole).value<QImage>().isNull());
            QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
            QCoreApplication::processEvents();
        }
        QCOMPARE(int(fetches), afterFirst);
    }

    // An empty result stands for a refused location. In " a/./b/../c " the blanks and "." drop out
    // and ".." takes b away, leaving a/c; in "a/../../etc" the first ".." uses up a and the second
    // would leave the target.
    void locations_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << QStringLiteral("restores/today") << QStringLiteral("restores/today");
        QTest::newRow("dots inside") << QStringLiteral(" a/./b/../c ") << QStringLiteral("a/c");
        QTest::newRow("up") << QStringLiteral("../etc") << QString();
        QTest::newRow("up inside") << QStringLiteral("a/../../etc") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc") << QString();
        QTest::newRow("windows absolute") << QStringLiteral("\\\\server\\share") << QString();
    }

    // cleanLocation needs neither a job nor a server, so the rules are checked on the bare text.
    void locations()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(Zuv::ZuvJob::cleanLocation(typed), kept);
    }

    // The limits at 25 frames a second: 200 frames from 10:00:00:00 end at 10:00:08:00.
    void movesInAndOutPoints_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("moved");
        const auto row = [](const char *name, bool in, const char *time, bool moved) {
            QTest::newRow(name) << in << QString::fromLatin1(time) << moved;
        };
        // The entry runs from 10:00:01:00 to 10:00:05:00 of a clip from 10:00:00:00 to 10:00:08:00.
        row("in inside", true, "10:00:02:00", true);
        // The clip's first frame is allowed as in point; 09:59:59:24 in the next row is one frame
        // too early.
        row("in at the clip's start", true, "10:00:00:00", true);
        row("in before the clip", true, "09:59:59:24", false);
        // An in point on the out point would leave an entry without length, so the two may not
        // meet; the out rows below hold the same rule from the other side.
        row("in at the out point", true, "10:00:05:00", false);
        row("in after the out point", true, "10:00:06:00", false);
        // Setting the value it already has counts as no move and must announce nothing.
        row("in unchanged", true, "10:00:01:00", false);
        row("out inside", false, "10:00:07:00", true);
        // The out point may stand at the clip's end, 10:00:08:00, and no further: 10:00:08:01 is
        // refused.
        row("out at the clip's end", false, "10:00:08:00", true);
        row("out past the clip", false, "10:00:08:01", false);
        row("out at the in point", false, "10:00:01:00", false);
        row("out before the in point", false, "10:00:00:10", false);
    }

    void movesInAndOutPoints()
    {
        QFETCH(bool, in);
        QFETCH(QString, time);
        QFETCH(bool, moved);
        const Media::Timecode start(10, 0, 1, 0, ZuvTest::pal);
        const Media::Timecode end(10, 0, 5, 0, ZuvTest::pal);
        const Media::Timecode to = Media::Timecode::fromColonString(time, ZuvTest::pal);
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        job->addEntry(Kelm::Clip::fromData(clipOf200Frames(720)), start, end);
        // A second entry without points, for the refusal at the end.
        const int file = job->addEntry(Kelm::File::fromData(fileRecord(721)));
        const Zuv::ZuvJobEntry entry = job->entry(0);
        ZuvJobModel model;
        model.setJob(job);
        // The spy stores signal arguments as QVariant, which needs the entry type registered.
        qRegisterMetaType<Zuv::ZuvJobEntry>();
        QSignalSpy changed(job.data(), &Zuv::ZuvJob::entryChanged);
        QSignalSpy shown(&model, &QAbstractItemModel::dataChanged);

        // The return value, the stored points, the job's signal and the table must agree: a
        // refused move leaves all four as if it had not been asked for.
        QCOMPARE(in ? job->setEntryStart(entry, to) : job->setEntryEnd(entry, to), moved);
        QCOMPARE(job->entry(0).startTime(), moved && in ? to : start);
        QCOMPARE(job->entry(0).endTime(), moved && !in ? to : end);
        QCOMPARE(changed.count(), moved ? 1 : 0);
        // The job's table shows the point where it now is.
        QCOMPARE(shown.isEmpty(), !moved);
        const int column = in ? ZuvJobModel::InColumn : ZuvJobModel::OutColumn;
        // Expected is the new time after a move, otherwise the old value of the point this row is
        // about.
        QCOMPARE(model.index(0, column).data().toString(), (moved ? to : in ? start : end).toString());
        // With no move the spy is empty and has no first signal to look into.
        if (moved)
            QCOMPARE(changed.first().first().value<Zuv::ZuvJobEntry>().id(), entry.id());
        // Only clip entries have points.
        QVERIFY(!job->setEntryStart(job->entry(1), to));
        QCOMPARE(job->entry(1).id(), file);
    }

    // The whole life of one job: created, filled, started, followed by signals, failed. The steps
    // build on each other, so their order matters; the ids of the restore items, for instance, are
    // read before the signals naming them are sent.
    void runAndFollow()
    {
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        Answer created;
        job->create(created.hear());
        QTRY_VERIFY_WITH_TIMEOUT(created.came, answerWaitMs);
        QVERIFY(created.ok);
        QCOMPARE(job->id(), 42);
        job->setName(QStringLiteral("evening news"), false);
        job->setRestoreTarget(QStringLiteral("raid"), false);
        // The refused location reports false; the valid one that follows is accepted as if nothing
        // had happened.
        QVERIFY(!job->setRestoreLocation(QStringLiteral("../../etc"), false));
        QVERIFY(job->setRestoreLocation(QStringLiteral("restores"), false));
        const int a = job->addEntry(Kelm::File::fromData(fileRecord(701)));
        const int b = job->addEntry(Kelm::File::fromData(fileRecord(702)));
        job->addEntry(Kelm::Clip::fromData(clipOf200Frames(703)), Media::Timecode(), Media::Timecode());
        // Entry ids count upwards by one within a job; they are not row numbers.
        QCOMPARE(b, a + 1);
        QCOMPARE(job->itemCount(), 3);
        ZuvJobModel model;
        // Attached before the job is set, so that the filling of the model and every later change
        // are checked for consistency.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setJob(job);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2, ZuvJobModel::NameColumn).data().toString(), QStringLiteral("clip 703"));
        // The clip was added with empty timecodes, which stand for the whole clip: the in column
        // shows the clip's own start.
        QCOMPARE(model.index(2, ZuvJobModel::InColumn).data().toString(), QStringLiteral("10:00:00:00"));
        QVERIFY(!model.isReadOnly());

        // Created before start(), so that it catches whatever is logged while the password is on
        // its way.
        TestSupport::MessageLog log;
        QSignalSpy states(job.data(), &Zuv::ZuvJob::stateChanged);
        Answer started;
        job->start(started.hear());
        QTRY_VERIFY_WITH_TIMEOUT(started.came, answerWaitMs);
        QVERIFY(started.ok);
        // An accepted start makes the job configured and locks it; it is in progress only once the
        // server's signal says so.
        QCOMPARE(job->state(), JobConfigured);
        QVERIFY(job->isReadOnly());
        QVERIFY2(!log.texts().join('\n').contains(QStringLiteral("s3cret-pw")), "the password reached the log");
        // The update carried the password to the server, and the start the job's id.
        const QList<QrpcStandIn::Request> requests = m_rpc.requests();
        auto update = std::find_if(requests.cbegin(), requests.cend(),
                                   [](const QrpcStandIn::Request &r) { return r.operation() == 6; });
        QVERIFY(update != requests.cend());
        // The password is searched for in the form QDataStream gives a string, a length and two
        // bytes a character; a search for the plain text would find nothing.
        QVERIFY(update->payload.contains(body([](QDataStream &s) { s << QStringLiteral("s3cret-pw"); })));
        // Start is the last request, so the update with the entries and the target went out before
        // it.
        QCOMPARE(requests.last().operation(), 7);

        // The server's notifications, for this job and for another.
        QSignalSpy progressed(job.data(), &Zuv::ZuvJob::progressChanged);
        // A signal begins with its kind and the id of the job it is for. This one names job 41 and
        // is not meant for the job under test, whose id is 42.
        m_rpc.send(QrpcStandIn::signal(body([](QDataStream &s) { s << qint32(2) << qint32(41); })));
        m_rpc.send(QrpcStandIn::signal(body([](QDataStream &s) { s << qint32(2) << qint32(42); })));
        QTRY_COMPARE(job->state(), JobInProgress);
        // The server names entries by these ids, not by the job's own entry ids, so they are
        // needed to address the signals below.
        const QUuid first = job->entry(0).restoreItemId();
        const QUuid second = job->entry(1).restoreItemId();
        QVERIFY(!first.isNull());
        // Kind 5 carries an entry's percentage: 50 for the first file, 100 for the second.
        m_rpc.send(QrpcStandIn::signal(body([&](QDataStream &s) { s << qint32(5) << qint32(42) << first << qint32(50); })));
        m_rpc.send(QrpcStandIn::signal(body([&](QDataStream &s) { s << qint32(5) << qint32(42) << second << qint32(100); })));
        // Kind 6 carries an entry's state. Reaching 100 % does not by itself make an entry
        // complete.
        m_rpc.send(QrpcStandIn::signal(
            body([&](QDataStream &s) { s << qint32(6) << qint32(42) << second << qint32(JobComplete); })));
        QTRY_COMPARE(job->completeCount(), 1);
        QVERIFY(model.isReadOnly());
        QVERIFY(model.index(1, ZuvJobModel::StateColumn).data().toString().startsWith(QStringLiteral("complete")));
        // State and percentage come in separate signals, so both are awaited before the total is
        // read. A plain mean of 50, 100 and 0 would be 50; the 37 expected below shows that the
        // clip weighs more than a file.
        QTRY_COMPARE(job->entry(1).progress(), 100);
        // Two files at 50 % and 100 %, a clip of 200 frames at 0 %.
        QCOMPARE(job->progress(), 37);
        m_rpc.send(QrpcStandIn::signal(body([](QDataStream &s) {
            s << qint32(4) << qint32(42) << true << QStringList{QStringLiteral("tape missing")};
        })));
        // Kind 4 ends the job and brings the messages. With its flag set the job has failed,
        // although one entry is complete.
        QTRY_COMPARE(job->state(), JobFailed);
        QCOMPARE(job->errors(), QStringList{QStringLiteral("tape missing")});
        // A failed job is open for changes again.
        QVERIFY(!job->isReadOnly());
    }
    // The server sits on each of a job's calls: the window goes on meanwhile, and
    // the job shows the answer once it comes; a refusal leaves it as it was.
    void serverCallsLeaveTheWindowFree_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("warning");
        // The four calls with their operation numbers, as the handler above knows them, and the
        // warning a refusal has to leave in the log.
        const struct
        {
            const char *name;
            int operation;
            const char *warning;
        } calls[] = {
            {"create", 5, "ZuvJob::create: the archive server made no job"},
            {"update", 6, "ZuvJob::update: failed to update job"},
            {"start", 7, "ZuvJob::start: failed to start job"},
            {"remove", 9, "ZuvJob::remove: failed to remove job"},
        };
        // Two rows for each call; in the answered one the empty warning text is not looked at.
        for (const auto &call : calls) {
            QTest::addRow("%s answered", call.name) << call.operation << false << QString();
            QTest::addRow("%s refused", call.name) << call.operation << true << QString::fromLatin1(call.warning);
        }
    }

    void serverCallsLeaveTheWindowFree()
    {
        QFETCH(int, operation);
        QFETCH(bool, refused);
        QFETCH(QString, warning);
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        // All calls but creation need a job the server knows. It is made here, before anything is
        // held, so this answer comes without delay.
        if (operation != 5) {
            Answer created;
            job->create(created.hear());
            QTRY_VERIFY_WITH_TIMEOUT(created.came, answerWaitMs);
            QVERIFY(created.ok);
        }
        const int idBefore = job->id();
        job->setRestoreTarget(QStringLiteral("raid"), false);
        QVERIFY(job->setRestoreLocation(QStringLiteral("restores"), false));
        job->addEntry(Kelm::File::fromData(fileRecord(731)));

        // Set at the last moment, so that the call under test is the one to meet the delay.
        m_heldOperation = operation;
        m_refuseHeld = refused;
        const auto release = qScopeGuard([this] {
            m_heldOperation = 0;
            m_refuseHeld = false;
        });
        TestSupport::MessageLog log;
        QSignalSpy states(job.data(), &Zuv::ZuvJob::stateChanged);
        // Running from before the call until the answer, it records the longest time the event
        // loop did not turn.
        TestSupport::EventLoopGap gap;
        QElapsedTimer asked;
        asked.start();
        Answer answer;
        Answer updated;
        switch (operation) {
        case 5:
            job->create(answer.hear());
            // Asked at once: sent only once the creation has given the job its id.
            job->update(updated.hear());
            break;
        case 6:
            job->update(answer.hear());
            break;
        case 7:
            job->start(answer.hear());
            break;
        default:
            job->remove(answer.hear());
        }
        // Taken before the event loop runs again, so this is the time the call itself kept the
        // window.
        const qint64 stood = asked.elapsed();
        QVERIFY2(stood < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the window waited %1 ms").arg(stood)));
        // Until the server has answered, the job neither reports back nor locks itself, a start
        // included.
        QVERIFY(!answer.came);
        QVERIFY(!job->isReadOnly());

        QTRY_VERIFY_WITH_TIMEOUT(answer.came, answerWaitMs);
        // Half of the hold, 2000 of 4000 ms, leaves room for timer differences and still proves
        // that the answer was delayed.
        QVERIFY2(asked.elapsed() >= holdMs / 2, "the server did not hold the call");
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the window stood still for %1 ms").arg(gap.longest())));
        // The callback's value is the server's verdict. A refusal has its own warning, and an
        // accepted call must leave no ZuvJob warning at all.
        QCOMPARE(answer.ok, !refused);
        if (refused)
            QVERIFY2(log.warningText().contains(warning), qPrintable(log.warningText()));
        else
            QVERIFY2(!log.warningText().contains(QStringLiteral("ZuvJob::")), qPrintable(log.warningText()));

        // An accepted start is the one case here that changes the state and locks the job.
        const bool started = operation == 7 && !refused;
        QCOMPARE(job->state(), started ? JobConfigured : JobConfiguring);
        QCOMPARE(job->isReadOnly(), started);
        // The entries follow the job's state: configured together with it, or left as they were.
        if (operation == 7)
            QCOMPARE(job->entry(0).state(), started ? JobConfigured : JobConfiguring);
        // The update asked for right after the creation depends on it: it succeeds once the job is
        // 42 and fails with it when the id stays -1.
        if (operation == 5) {
            QCOMPARE(job->id(), refused ? -1 : 42);
            QTRY_VERIFY_WITH_TIMEOUT(updated.came, answerWaitMs);
            QCOMPARE(updated.ok, !refused);
        } else {
            QCOMPARE(job->id(), idBefore);
        }
        // An accepted update emits stateChanged once although the state keeps its value; a refused
        // one stays silent.
        if (operation == 6)
            QCOMPARE(states.count(), refused ? 0 : 1);
        // The count is tested first because an empty spy has no last signal. What matters is the
        // final state announced, not how often the signal came.
        if (operation == 7)
            QCOMPARE(states.count() && states.last().first().value<JobState>() == JobConfigured, started);
    }

    // A job gone before its answer came hears nothing of it.
    void answerForAJobGoneIsDropped()
    {
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        Answer created;
        job->create(created.hear());
        QTRY_VERIFY_WITH_TIMEOUT(created.came, answerWaitMs);
        const auto updatesSent = [this] {
            const QList<QrpcStandIn::Request> requests = m_rpc.requests();
            return std::count_if(requests.cbegin(), requests.cend(),
                                 [](const QrpcStandIn::Request &r) { return r.operation() == 6; });
        };
        const auto before = updatesSent();
        m_heldOperation = 6;
        const auto release = qScopeGuard([this] { m_heldOperation = 0; });
        Answer updated;
        job->update(updated.hear());
        // The job must not go before its update has reached the server, or there would be no
        // answer left to drop.
        QTRY_VERIFY_WITH_TIMEOUT(updatesSent() > before, answerWaitMs);
        job.reset();
        // Answers come in the order asked: once the next job's creation is answered,
        // the gone job's has come too.
        Zuv::ZuvJobPtr next(new Zuv::ZuvJob(m_server.get()));
        Answer nextCreated;
        next->create(nextCreated.hear());
        QTRY_VERIFY_WITH_TIMEOUT(nextCreated.came, answerWaitMs);
        QVERIFY(nextCreated.ok);
        // updated is still alive here, so a late callback would be seen as came being true.
        QVERIFY(!updated.came);
    }
};

// No window system is needed: the pictures are QImage and the models run on a core application.
QTEST_GUILESS_MAIN(TestZuvJob)
#include "tst_zuvjob.moc"
