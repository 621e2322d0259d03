// Deleting through the real services: the metadata service played by the HTTP
// stand-in, the asset rows in the throwaway MariaDB, "asset:deleted" on the
// RabbitMQ node. Each step failing once: which requests follow, what the box
// says, which rows stay and whether the other clients hear of it.

#include "clients/json/kelmapi.h"
#include "clients/json/standinclients.h"
#include "database/databasetest.h"
#include "delete/archivelocks.h"
#include "delete/assetdeleteworker.h"
#include "delete/deleterules.h"
#include "delete/deleterun.h"
#include "delete/livedeleteservices.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "support/eventloopgap.h"
#include "support/rabbitmqnode.h"
#include "util/settings.h"
#include "util/usernotices.h"

#include <QSemaphore>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;
using TestSupport::RabbitMqNode;

namespace {

// Stands in for another client: m_listener hands it the messages that come back from the broker.
// Keys and values are appended in pairs, so a key's index in one list finds its value in the
// other; steps() relies on this, and init() empties both together.
class Receiver : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &key, const QVariant &value) override
    {
        keys << key;
        values << value;
        return true;
    }
    using SystemMessageHandlerInterface::handleMessage;
    QStringList keys;
    QVariantList values;
};

//! The live services with the box recorded instead of shown.
class RecordingServices : public LiveDeleteServices
{
public:
    using LiveDeleteServices::LiveDeleteServices;
    // A test reads from the number of entries whether a deletion failed in words, and how often:
    // none after a success, exactly one after a failed step.
    void showFailure(const QString &text) override { boxes << text; }
    QStringList boxes;
};

// The space "news" and the owner "ann" are the ones deleteAsAnn() puts into its context, so the
// rules see ann deleting her own copy in a space she has.
Kelm::LocationData copy(int fileId, int locationId)
{
    return Kelm::LocationData(fileId, locationId, QStringLiteral("news"), QUuid(), QStringLiteral("ann"),
                              QStringLiteral("/news/a.wav"), false, QDateTime(), QVariant());
}

// The ids must agree with the rows init() inserts: asset 1, file 10, location 100. The same ids
// come back in the request target, in the row counts and in the announcement, so a change here has
// to be made there too.
DeletableAsset fileAsset()
{
    DeletableAsset::Values v;
    v.kind = DeletableAsset::FileAsset;
    v.id = 10;
    v.assetId = 1;
    v.name = QStringLiteral("a.wav");
    v.valid = true;
    v.locations = {copy(10, 100)};
    v.fileRecord.setFileID(10);
    Kelm::AssetData header;
    header.setAssetID(1);
    v.fileRecord.setAsset(header);
    // Built from the file record, so the record's file and asset ids are filled in before this
    // point.
    Kelm::FileLocationData file(v.fileRecord);
    file.locations() = v.locations;
    v.fileLocations << file;
    return DeletableAsset(v);
}

//! The file's online copy and the given tape backups.
AssetDeleteRecord tapeRecord(const QList<int> &tapeIds)
{
    AssetDeleteRecord record;
    record.entry = fileAsset();
    record.onlineLocations = record.entry.locations();
    Kelm::BackupLocationData tape;
    tape.setBackupType(Kelm::BackupLocationData::Tape);
    tape.setTag(QStringLiteral("tape"));
    // One tape object serves the whole loop: the list takes a copy on each pass, and only the id
    // differs. {7, 8} gives two backups with the tag "tape", matching the two rows init() inserts.
    for (int id : tapeIds) {
        tape.setBackupLocationID(id);
        record.tapeBackups << tape;
    }
    return record;
}

int requestsTo(const HttpStandIn &http, const QByteArray &method, const QByteArray &prefix)
{
    int n = 0;
    for (const TestSupport::HttpStandInRequest &request : http.requests())
        n += request.method == method && request.target.startsWith(prefix) ? 1 : 0;
    return n;
}

//! The deletion of \a record by ann, who may delete in the "news" space.
bool deleteAsAnn(const AssetDeleteRecord &record, AssetDeleteServices &services)
{
    DeleteContext context;
    context.mediaSpaces << Kelm::MediaSpaceData();
    context.mediaSpaces.first().setName(QStringLiteral("news"));
    context.userName = QStringLiteral("ann");
    // The rules keep a pointer to the locks, so the locks are declared first and outlive them. The
    // deletion runs on the caller's thread and is over when the result is returned.
    ArchiveLocks locks;
    DeleteRules rules(context, &locks);
    return AssetDeleteWorker::deleteAsset(record, services, rules);
}

// Takes a table name, with a condition after it if wanted, and puts the schema in front: "files
// WHERE file_id=10" becomes SELECT COUNT(*) FROM quillmere.files WHERE file_id=10.
int count(const QString &where)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.") + where).toInt();
}

} // namespace

class TestLiveDeletion : public QObject
{
    Q_OBJECT

private:
    HttpStandIn m_http;
    TestSupport::RecordedPauses m_pauses;
    std::unique_ptr<SystemMessageHandler> m_listener;
    // Registered with m_listener by address, so cleanupTestCase() unregisters it before the
    // listener goes. As the later member it would otherwise be destroyed first.
    Receiver m_receiver;
    QString m_failAt;
    //! What the step named in m_failAt answers.
    std::atomic<int> m_failStatus{409};
    //! Called on the stand-in's thread before the online copy's deletion is answered.
    std::function<void()> m_holdOnline;

    //! The metadata service: the step named in m_failAt answers with an error
    //! whose detail is quoted, as the service words them.
    void playMetadataService()
    {
        // Makes one handler for each route. The step is kept as a bare pointer, which holds
        // because the callers pass string literals. The hold comes before the choice of answer, so
        // a held request can still be refused afterwards.
        const auto answer = [this](const char *step) {
            return [this, step](const TestSupport::HttpStandInRequest &) {
                if (m_holdOnline && QLatin1String(step) == QLatin1String("online"))
                    m_holdOnline();
                if (m_failAt == QLatin1String(step))
                    return HttpStandIn::json(QVariantMap{{"error", QStringLiteral("%1 refused by the service").arg(step)}},
                                             m_failStatus.load());
                return HttpStandIn::json(QVariantMap{});
            };
        };
        m_http.addRoute("DELETE", "/files/*", answer("online"));
        m_http.addRoute("DELETE", "/clips/*", answer("proxy"));
        m_http.addRoute("POST", "/assets/*", answer("event"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(DatabaseTest::connectToServer());
        QString why;
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        QVERIFY(m_http.start());
        Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_http.port(), 0);
        // With retries off, a refused step leaves one request, which is what steps() counts. Tests
        // that need the client's usual retries turn them on and must turn them off again.
        KelmAPI::instance()->setRetry(false);
        KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
        playMetadataService();

        const Util::Credentials broker(RabbitMqNode::user(), RabbitMqNode::password());
        // The sender is the shared handler the test also sends its marker through; m_listener is a
        // second one with its own connection, so what reaches m_receiver has really passed through
        // the broker.
        SystemMessageHandler *sender = SystemMessageHandler::systemMessages();
        sender->setTiming({20, 2000, 100});
        sender->setCredentials(broker);
        sender->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
        m_listener = std::make_unique<SystemMessageHandler>(QStringLiteral("kelm_system_messages"));
        m_listener->setTiming({20, 2000, 100});
        m_listener->setCredentials(broker);
        m_listener->registerHandler(&m_receiver);
        m_listener->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
        // Both ends have to be subscribed before the first test: the broker does not hand a
        // listener messages published before its queue was bound.
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->isSubscribed() && sender->isSubscribed(), 20000);
    }

    void cleanupTestCase()
    {
        // QtTest calls this even when initTestCase() stopped early, and then the listener may not
        // have been made yet.
        if (m_listener)
            m_listener->unregisterHandler(&m_receiver);
        m_listener.reset();
    }

    // Runs before each data row, so a row starts from the same five tables whatever the one before
    // it deleted, with no requests or messages carried over.
    void init()
    {
        QVERIFY(DatabaseTest::resetServer());
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets (asset_id, asset_type) VALUES (1, 3)"),
            QStringLiteral("INSERT INTO quillmere.files (file_id, asset_id, hash) VALUES (10, 1, 'abc')"),
            QStringLiteral("INSERT INTO quillmere.media_space_locations (media_space_location_id, media_space_id) "
                           "VALUES (100, 1)"),
            QStringLiteral("INSERT INTO quillmere.files_in_media_spaces VALUES (100, 10)"),
            QStringLiteral("INSERT INTO quillmere.zuv_backups (backup_id, tag) VALUES (7, 'tape'), (8, 'tape')")}));
        m_http.clearRequests();
        m_receiver.keys.clear();
        m_receiver.values.clear();
    }

    // Undoes both renames steps() may have made. Where nothing was renamed the statements fail,
    // which is expected, so their results are not looked at and a second call does no harm.
    void cleanup()
    {
        MariaDbServer::exec(QStringLiteral("RENAME TABLE quillmere.archive_gone TO quillmere.archive_file_locations"));
        MariaDbServer::exec(QStringLiteral("ALTER TABLE quillmere.zuv_backups RENAME COLUMN gone_id TO backup_id"));
    }

    // A run from the window with the metadata service or the database not
    // answering for longer than the window may stand still: the window keeps
    // running its events, and once they answer the records follow in order.
    void runNeverHoldsTheWindow_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("metadata service held") << QStringLiteral("metadata");
        QTest::newRow("database stopped") << QStringLiteral("database");
    }

    void runNeverHoldsTheWindow()
    {
        QFETCH(QString, held);
        // The product's defaults: the metadata client retries.
        KelmAPI::instance()->setRetry(true);
        // Starts with nothing to acquire, so the first taker waits until the timer below releases
        // it.
        QSemaphore gate;
        std::atomic<int> asked{0};
        if (held == QLatin1String("metadata")) {
            m_holdOnline = [&gate, &asked] {
                if (asked++ == 0)
                    gate.tryAcquire(1, int(3 * TestSupport::guiStallLimitMs));
            };
        }

        DeleteContext context;
        context.mediaSpaces << Kelm::MediaSpaceData();
        context.mediaSpaces.first().setName(QStringLiteral("news"));
        context.userName = QStringLiteral("ann");
        // Answers for any id with a row marked as queried and otherwise left at its defaults, so
        // no archive lock is reported.
        ArchiveLocks locks([](int) {
            ArchiveLocks::Row row;
            row.queried = true;
            return row;
        });
        DeleteRules rules(context, &locks);
        // The archive step handed in answers false. The records carry tape backups and no disk
        // backups, so a run that succeeds has not leaned on it.
        RecordingServices services([](const Zuv::BackupDetailList &, QString *) { return false; });
        AssetDeleteRecordList records;
        // Two records for the same file 10, one with tape 7 and one with tape 8. Only the last may
        // delete the metadata: the asset's rows are shared, and the first record still needs them.
        for (int tapeId : {7, 8})
            records << tapeRecord({tapeId});
        records.last().deleteMetadata = true;

        DeleteRun run;
        run.setEnvironment(&services, &rules);
        QList<int> done;
        // With the test object as context the numbers are appended on the test's own thread, so
        // the plain list needs no lock.
        connect(&run, &DeleteRun::recordDone, this, [&done](int n) { done << n; });
        if (held == QLatin1String("database"))
            QVERIFY(MariaDbServer::freeze());
        // Released by the window's own thread: a run that holds it is caught by
        // the gap, then by the stand-in's own bound.
        const int holdMs = int(TestSupport::guiStallLimitMs + 1000);
        QElapsedTimer clock;
        clock.start();
        // A precise timer, because Qt's coarse timers may fire up to five percent early, and the
        // run could then end before holdMs and fail the check on the clock.
        QTimer::singleShot(holdMs, Qt::PreciseTimer, this, [&gate, held] {
            if (held == QLatin1String("database"))
                MariaDbServer::thaw();
            gate.release();
        });
        // Made just before the start, so the time start() itself takes counts towards the gap as
        // well.
        TestSupport::EventLoopGap gap;
        run.start(records);
        QTRY_VERIFY_WITH_TIMEOUT(!run.isRunning(), 60000);
        // Covers a run that ended before the timer fired: the database must be running again for
        // whatever queries come next.
        if (held == QLatin1String("database"))
            MariaDbServer::thaw();
        // The function refers to gate and asked on this stack, so it is dropped before they go.
        m_holdOnline = {};
        KelmAPI::instance()->setRetry(false);

        qInfo() << "the window's thread stood still at most" << gap.longest() << "ms, the run took"
                << clock.elapsed() << "ms";
        // Shows that the hold took effect. Without it a run that never had to wait would pass the
        // gap check and prove nothing.
        QVERIFY2(clock.elapsed() >= holdMs, "the run ended before the service or the database answered");
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
        QVERIFY2(services.boxes.isEmpty(), qPrintable(services.boxes.join(QLatin1Char('|'))));
        QCOMPARE(run.failures(), 0);
        QCOMPARE(done, (QList<int>{1, 2}));
        // One request for each record, since both list the online copy.
        QCOMPARE(requestsTo(m_http, "DELETE", "/files/"), 2);
        QCOMPARE(count(QStringLiteral("zuv_backups")), 0);
        QCOMPARE(count(QStringLiteral("files WHERE file_id=10")), 0);
        // Both records' history, in the order they ran.
        QStringList history;
        for (const TestSupport::HttpStandInRequest &request : m_http.requests()) {
            if (request.method == "POST" && request.target.startsWith("/assets/"))
                history << QString::fromUtf8(request.body);
        }
        QCOMPARE(history.size(), 2);
        // The closing quote belongs to the pattern: it shows that the action list ends there, so
        // the first record deleted its tape backup and no metadata.
        QVERIFY2(history.at(0).contains(QStringLiteral("action:deleted_tape_backups\"")), qPrintable(history.at(0)));
        QVERIFY2(history.at(1).contains(QStringLiteral("action:deleted_tape_backups,action:deleted_metadata")),
                 qPrintable(history.at(1)));

        // The announcement reaches the other clients from a run off the window's thread too.
        QTRY_VERIFY_WITH_TIMEOUT(m_receiver.keys.contains(QStringLiteral("asset:deleted")), 10000);
    }

    // The rows left over show the order of the steps. A refused online copy leaves both tape rows;
    // a failure at the asset rows comes when the tape rows are already gone, and the history still
    // names the tape deletion that was done.
    void steps_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("tapeRowsLeft");
        QTest::addColumn<bool>("rowsGone");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("history");
        QTest::newRow("none") << QString() << QString() << 0 << true << true
                              << QStringLiteral("action:deleted_tape_backups,action:deleted_metadata");
        QTest::newRow("online") << QStringLiteral("online") << QStringLiteral("online refused by the service") << 2
                                << false << false << QString();
        QTest::newRow("tape rows") << QStringLiteral("tape") << QStringLiteral("backup 7 could not be removed") << 2
                                   << false << false << QString();
        QTest::newRow("asset rows") << QStringLiteral("rows") << QStringLiteral("could not be removed") << 0 << false
                                    << false << QStringLiteral("action:deleted_tape_backups");
    }

    void steps()
    {
        QFETCH(QString, failAt);
        QFETCH(QString, box);
        QFETCH(int, tapeRowsLeft);
        QFETCH(bool, rowsGone);
        QFETCH(bool, announced);
        QFETCH(QString, history);
        m_failAt = failAt;
        // Renaming the column makes the removal of tape rows fail while the rows themselves stay
        // and can be counted. The box names backup 7, the first of the two.
        if (failAt == QLatin1String("tape"))
            QVERIFY(MariaDbServer::exec(
                QStringLiteral("ALTER TABLE quillmere.zuv_backups RENAME COLUMN backup_id TO gone_id")));
        // With this table out of reach the removal of the asset's rows fails, and the checks below
        // expect the file and asset rows both to be still there.
        if (failAt == QLatin1String("rows"))
            QVERIFY(MariaDbServer::exec(
                QStringLiteral("RENAME TABLE quillmere.archive_file_locations TO quillmere.archive_gone")));

        AssetDeleteRecord record = tapeRecord({7, 8});
        record.deleteMetadata = true;

        RecordingServices services([](const Zuv::BackupDetailList &, QString *) { return false; });
        const bool ok = deleteAsAnn(record, services);
        // Called here as well as by QtTest, so that the schema is whole again before the first
        // check can end the test.
        cleanup();

        QCOMPARE(ok, failAt.isEmpty());
        QCOMPARE(services.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(services.boxes.first().contains(box), qPrintable(services.boxes.first()));
        // One request in each row, the failing ones included: the online copy is the first step,
        // so the first request recorded is its deletion.
        QCOMPARE(requestsTo(m_http, "DELETE", "/files/"), 1);
        const QByteArray target = m_http.requests().first().target;
        QVERIFY2(target.startsWith("/files/10?") && target.contains("location_id=100") && target.contains("online=true")
                     && target.contains("preserve=true"),
                 target.constData());
        QCOMPARE(count(QStringLiteral("zuv_backups")), tapeRowsLeft);
        QCOMPARE(count(QStringLiteral("files WHERE file_id=10")), rowsGone ? 0 : 1);
        QCOMPARE(count(QStringLiteral("assets WHERE asset_id=1")), rowsGone ? 0 : 1);
        // Both actions travel in a single event, so a full success posts once and not twice. The
        // event is also the last request, which is where its text is looked for.
        QCOMPARE(requestsTo(m_http, "POST", "/assets/"), history.isEmpty() ? 0 : 1);
        if (!history.isEmpty())
            QVERIFY(m_http.requests().last().body.contains(history.toUtf8()));

        // A marker sent after the run arrives after any announcement of it.
        SystemMessageHandler::systemMessages()->sendMessage(SystemMessage(QStringLiteral("test:marker"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(m_receiver.keys.contains(QStringLiteral("test:marker")), 10000);
        QCOMPARE(m_receiver.keys.contains(QStringLiteral("asset:deleted")), announced);
        if (announced) {
            const QVariantMap value = m_receiver.values.at(m_receiver.keys.indexOf(QStringLiteral("asset:deleted"))).toMap();
            QCOMPARE(value.value(QStringLiteral("asset_id")).toInt(), 1);
            QCOMPARE(value.value(QStringLiteral("file_id")).toInt(), 10);
        }
    }

    void aLapsedSignInIsAskedFor_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asked");
        QTest::newRow("401: the sign-in lapsed") << 401 << true;
        QTest::newRow("403: a right refused") << 403 << false;
    }

    // A deletion the service did not take for a lapsed sign-in fails as any
    // other, and the session is told to sign in again, as a write is.
    void aLapsedSignInIsAskedFor()
    {
        QFETCH(int, status);
        QFETCH(bool, asked);
        KelmAPI::instance()->setRetry(true);
        // A guard and not plain lines at the end, because a failed check returns at once and the
        // next row would otherwise start with the refusal still set.
        const auto restore = qScopeGuard([this] {
            KelmAPI::instance()->setRetry(false);
            m_failAt.clear();
            m_failStatus = 409;
        });
        m_failAt = QStringLiteral("online");
        m_failStatus = status;
        // Made before the deletion, since a spy records only what is emitted after it was
        // connected.
        QSignalSpy signInNeeded(Util::UserNotices::instance(), &Util::UserNotices::signInNeeded);
        RecordingServices services([](const Zuv::BackupDetailList &, QString *) { return false; });
        QVERIFY(!deleteAsAnn(tapeRecord({7, 8}), services));
        QCOMPARE(services.boxes.size(), 1);
        QCOMPARE(count(QStringLiteral("zuv_backups")), 2);
        // Only the 401 row has a signal to wait for. The pass through the events after it delivers
        // what is still queued, so a second signal, or one after a 403, would show in the count.
        if (asked)
            QTRY_COMPARE_WITH_TIMEOUT(signInNeeded.size(), 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(signInNeeded.size(), asked ? 1 : 0);
    }
};

// Runs without a GUI application, which works because failures are recorded instead of shown. The
// window's thread in these tests is the main thread with its event loop.
QTEST_GUILESS_MAIN(TestLiveDeletion)
#include "tst_livedeletion.moc"
