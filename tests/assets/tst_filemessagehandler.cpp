#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/filemessagehandler.h"
#include "assetsfixture.h"
#include "database/databasetest.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"

#include <QScopeGuard>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::Field;
using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

namespace {

// A spy hears the generator's threads directly: it is read, and goes out of
// scope, only once no pass is queued or running.
bool generatorIdle()
{
    const Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
    // Both counts are needed: a pass that has left the queue is no longer pending but may still
    // emit signals. Without a generator there is nothing to wait for.
    return !generator || (generator->pendingCount() == 0 && generator->runningCount() == 0);
}

// Lets the stopped database server go on from a thread of its own after \a ms, so
// that a window thread which waits on the server cannot hold the test forever.
class Thawer
{
public:
    // The timer is moved to the thread before the thread starts, because a timer has to be started
    // from the thread it lives in. The started signal then does that.
    explicit Thawer(int ms)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(ms);
        m_timer.moveToThread(&m_thread);
        // The lambda runs on the helper thread, so it also fires while the test's own thread is
        // blocked, which is the situation it exists for.
        QObject::connect(
            &m_timer, &QTimer::timeout, &m_timer,
            [this] {
                // Set before the call, since the server can answer a waiting query while thaw()
                // has not yet returned.
                m_thawing = true;
                m_thawed = TestSupport::MariaDbServer::thaw();
            },
            Qt::DirectConnection);
        QObject::connect(&m_thread, &QThread::started, &m_timer, qOverload<>(&QTimer::start));
        m_thread.start();
    }
    // The thread is stopped first, so m_thawed no longer changes when it is read. If the timer had
    // not fired, for example because a check failed early, the server is released here and not
    // left stopped for the next test.
    ~Thawer()
    {
        m_thread.quit();
        m_thread.wait();
        if (!m_thawed)
            TestSupport::MariaDbServer::thaw();
    }
    //! Whether the server was told to go on: it may answer from then on,
    //! before the helper that told it has returned.
    bool thawing() const { return m_thawing; }
    bool thawed() const { return m_thawed; }

private:
    // Declared before the timer and therefore destroyed after it; the destructor has already ended
    // the thread by then.
    QThread m_thread;
    QTimer m_timer;
    // Written on the helper thread and read on the test's thread, hence atomic.
    std::atomic<bool> m_thawing{ false };
    std::atomic<bool> m_thawed{ false };
};

} // namespace

class TestFileMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void messages_data();
    void messages();
    void pushedNameIsNotSentBack();
    void pushedThumbnailChangeIsApplied();
    void fileFlagsWaitOffTheWindowThread_data();
    void fileFlagsWaitOffTheWindowThread();
    void fileFlagsListIsBounded();

private:
    AssetsFixture m_fixture;
};

void TestFileMessageHandler::initTestCase()
{
    QVERIFY(m_fixture.start());
    KELM_DB_INIT_TESTCASE();
}

void TestFileMessageHandler::init()
{
    m_fixture.server.clearRoutes();
    m_fixture.server.clearRequests();
    // Answers for whatever clip id the path names. The name differs from the "clip 7" a test
    // starts with, which makes a reload visible.
    m_fixture.server.addRoute("GET", "/clips/*", [](const TestSupport::HttpStandInRequest &request) {
        const int id = request.target.mid(int(qstrlen("/clips/"))).toInt();
        return HttpStandIn::qvariant(clipRecord(id, "reloaded").toJSON());
    });
    m_fixture.server.addRoute("PUT", "/metadata/*", { HttpStandIn::json(QVariantMap()) });
}

// Each case runs against one live clip, 7 (metadata 1007, capture 2007, asset
// 3007), named "clip 7", without a proxy.
void TestFileMessageHandler::messages_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QList<int>>("fields");   // what the clip announced
    QTest::addColumn<bool>("reloaded");       // the clip was loaded again
    QTest::addColumn<QString>("name");        // the clip's name afterwards
    QTest::addColumn<QString>("warning");     // a warning that must be written
    // Wraps the pairs in a QVariant, so that rows with a map and rows with a plain id or a list
    // fit in the same column.
    const auto map = [](std::initializer_list<std::pair<QString, QVariant>> items) {
        QVariantMap m;
        for (const auto &item : items)
            m.insert(item.first, item.second);
        return QVariant(m);
    };
    const QList<int> none;
    QTest::newRow("refresh clip") << "refresh:clip" << QVariant(7) << true
                                  << QList<int>{ Kelm::ServerMessageField } << true << "reloaded" << "";
    // An id that cannot belong to a clip still counts as handled, but nothing is loaded or
    // announced. The negative id in the next row is treated alike.
    QTest::newRow("refresh clip 0") << "refresh:clip" << QVariant(0) << true << none << false << "clip 7" << "";
    QTest::newRow("refresh clip, negative") << "refresh:clip" << QVariant(-7) << true << none << false << "clip 7" << "";
    // Clip 8 is not live and "x" is no id; neither may keep clip 7, which comes last, from being
    // reloaded.
    QTest::newRow("refresh list") << "refresh:clip:list" << QVariant(QVariantList{ 8, "x", 7 }) << true
                                  << QList<int>{ Kelm::ServerMessageField } << true << "reloaded" << "";
    // A removal is announced as a change of validity; the clip keeps its name and is not requested
    // again.
    QTest::newRow("clip removed") << "clip:removed" << QVariant(7) << true << QList<int>{ Kelm::ValidityField } << false
                                  << "clip 7" << "";
    QTest::newRow("asset deleted") << "asset:deleted" << map({ { "clip_id", 7 } }) << true
                                   << QList<int>{ Kelm::ValidityField } << false << "clip 7" << "";
    QTest::newRow("metadata: name") << "clip:metadata:updated"
                                    << map({ { "metadata_id", 1007 }, { "field_name", "clipname" }, { "field_value", "new" } })
                                    << true << QList<int>{ Kelm::ClipNameField } << false << "new" << "";
    QTest::newRow("metadata: unknown field") << "clip:metadata:updated"
                                             << map({ { "metadata_id", 1007 }, { "field_name", "colour" }, { "field_value", "red" } })
                                             << true << none << false << "clip 7" << "";
    // 4294968303 is 2 to the power of 32 plus 1007. Cut to 32 bits it would become 1007 and rename
    // clip 7, so the id has to be checked at its full width.
    QTest::newRow("metadata: id too large") << "clip:metadata:updated"
                                            << map({ { "metadata_id", 4294968303LL }, { "field_name", "clipname" }, { "field_value", "x" } })
                                            << true << none << false << "clip 7" << "";
    QTest::newRow("asset comment") << "asset:metadata:updated"
                                   << map({ { "asset_id", 3007 }, { "field_name", "comments" }, { "field_value", "c" } })
                                   << true << QList<int>{ Kelm::CommentField } << false << "clip 7" << "";
    // Custom values have a message key of their own, used in the next row; under this key the
    // field changes nothing.
    QTest::newRow("asset custom ignored") << "asset:metadata:updated"
                                          << map({ { "asset_id", 3007 }, { "field_name", "custom" }, { "field_value", "c" } })
                                          << true << none << false << "clip 7" << "";
    QTest::newRow("custom value") << "asset:metadata:custom:updated"
                                  << map({ { "asset_id", 3007 }, { "field_name", "genre" }, { "field_value", "jazz" } })
                                  << true << QList<int>{ Kelm::CustomField } << false << "clip 7" << "";
    QTest::newRow("capture tape") << "clip:capture:updated"
                                  << map({ { "capture_id", 2007 }, { "field_name", "tape" }, { "field_value", "T" } })
                                  << true << QList<int>{ Kelm::TapeField } << false << "clip 7" << "";
    QTest::newRow("files: no files") << "files:archived:x" << QVariant(QVariantList()) << true << none << false
                                     << "clip 7" << "archived  - no files";
    // An unknown flag leaves the message unhandled, whereas a known flag with an empty list or a
    // key of only two parts is handled with a warning.
    QTest::newRow("files: unknown flag") << "files:melted:x" << QVariant(QVariantList{ 1 }) << false << none << false
                                         << "clip 7" << " - unknown message:";
    QTest::newRow("files: two parts") << "files:archived" << QVariant(QVariantList{ 1 }) << true << none << false
                                      << "clip 7" << "unexpected flags";
    QTest::newRow("restored, none") << "clips:restored:list" << QVariant(QVariantList()) << true << none << false
                                    << "clip 7" << "clips:restored:list - no clips";
    QTest::newRow("restored") << "clips:restored:list" << QVariant(QVariantList{ 7 }) << true << none << true
                              << "reloaded" << "";
    QTest::newRow("waypoint") << "recording:waypoint"
                              << map({ { "clips", QVariantList{ 7 } }, { "timecode", Media::Timecode(10, 0, 0, 0, pal).toString(Media::Timecode::FormatWithRate) } }) << true
                              << QList<int>{ Kelm::ServerMessageField } << true << "reloaded" << "";
    // A timecode that cannot be read does not stop the message: the clip is announced and loaded
    // again as with a good one.
    QTest::newRow("waypoint, bad timecode") << "recording:waypoint"
                                            << map({ { "clips", QVariantList{ 7 } }, { "timecode", "10:00" } }) << true
                                            << QList<int>{ Kelm::ServerMessageField } << true << "reloaded" << "";
    // The clip is loaded again without announcing ServerMessageField first, unlike in the refresh
    // rows.
    QTest::newRow("proxy created") << "proxy:created" << map({ { "clip_id", 7 } }) << true << none << true
                                   << "reloaded" << "";
    // The value is the asset's id, 3007, from which the handler has to find clip 7.
    QTest::newRow("refresh asset") << "refresh:asset" << QVariant(3007) << true << none << true << "reloaded" << "";
    QTest::newRow("unknown key") << "clip:exploded" << QVariant(7) << false << none << false << "clip 7" << "";
}

void TestFileMessageHandler::messages()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, handled);
    QFETCH(QList<int>, fields);
    QFETCH(bool, reloaded);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    FileMessageHandler handler;
    // The clip must be live before the message arrives, because the handler changes existing
    // clips. The spy and the log also have to be in place by then.
    ClipPtr clip = Clip::fromData(clipRecord(7));
    QSignalSpy spy(clip.data(), &Kelm::Asset::valueChanged);
    MessageLog log;
    QCOMPARE(handler.handleMessage(key, value), handled);
    // A reload happens in the background and is waited for. Without one the name must be right as
    // soon as handleMessage() has returned.
    if (reloaded)
        QTRY_COMPARE_WITH_TIMEOUT(clip->displayName(0), name, 5000);
    else
        QCOMPARE(clip->displayName(0), name);
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(generatorIdle(), 5000);
    QList<int> seen;
    for (const QList<QVariant> &args : spy) {
        const int field = args.at(0).value<Field>();
        // ValidityField is left out in reload rows only, so the rows for removed and deleted clips
        // still compare it.
        if (field != Kelm::ValidityField || !reloaded) // a reload announces 46 as well
            seen.append(field);
    }
    // Compares order and number too, so a field announced twice would fail.
    QCOMPARE(seen, fields);
    // A refresh may overlap the clip's own request after the message: one load at least.
    QCOMPARE(m_fixture.server.requests("GET", "/clips/7").isEmpty(), !reloaded);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    // Four colons mark the timecode written with its rate; the row with 10:00 has one colon and is
    // passed over.
    if (key == "recording:waypoint" && value.toMap().value("timecode").toString().count(QLatin1Char(':')) == 4)
        QCOMPARE(clip->clipData().video().size(), 0); // no video: no end to move
}

void TestFileMessageHandler::pushedNameIsNotSentBack()
{
    FileMessageHandler handler;
    ClipPtr clip = Clip::fromData(clipRecord(9));
    QVERIFY(handler.handleMessage("clip:metadata:updated",
                                  QVariantMap{ { "metadata_id", 1009 }, { "field_name", "clipname" }, { "field_value", "pushed" } }));
    QCOMPARE(clip->displayName(0), QString("pushed"));
    // The name came from the server, so it must not be marked as a local edit. updateNow() then
    // finds nothing to write, and the server gets no echo of its own message.
    QVERIFY(!clip->updateNow());
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), 0);
}

void TestFileMessageHandler::pushedThumbnailChangeIsApplied()
{
    FileMessageHandler handler;
    Kelm::ClipData record = clipRecord(11);
    record.asset().setThumbnail("old.png");
    QImage old(4, 4, QImage::Format_RGB32);
    old.fill(Qt::red);
    // The clip starts with a decoded picture as well as a name, so that the test can see the
    // picture being dropped.
    record.asset().setThumbnailImage(old);
    record.clearModified();
    ClipPtr clip = Clip::fromData(record);
    QCOMPARE(clip->clipData().asset().thumbnailImage(), old);
    Kelm::ClipData fresh = clipRecord(11);
    fresh.asset().setThumbnail("new.png");
    // The general clip route would answer without the new thumbnail name, so it gives way to one
    // for clip 11.
    m_fixture.server.clearRoutes();
    m_fixture.server.addRoute("GET", "/clips/11", { HttpStandIn::qvariant(fresh.toJSON()) });
    QSignalSpy spy(clip.data(), &Kelm::Asset::valueChanged);
    // The message carries an id and no picture name, so the clip can learn the name new.png only
    // by loading its record again.
    QVERIFY(handler.handleMessage("asset:metadata:updated",
                                  QVariantMap{ { "asset_id", 3011 }, { "field_name", "thumbnail_id" }, { "field_value", 5 } }));
    QVERIFY(clip->clipData().asset().thumbnailImage().isNull()); // the old picture is not shown any more
    QTRY_COMPARE_WITH_TIMEOUT(clip->clipData().asset().thumbnail(), QString("new.png"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(generatorIdle(), 5000);
    // Only the first announcement is fixed. It comes from the message itself; the reload may add
    // others after it.
    QCOMPARE(spy.first().at(0).value<Field>(), Kelm::ThumbnailField);
    QVERIFY(!clip->clipData().asset().isModified()); // nothing to send back
}

// Clips 21 (video on file 51) and 22 (audio on file 52) are live; the files'
// clips are looked up while the database server's process is stopped. The
// window goes on meanwhile, and both clips are loaded again once it answers.
void TestFileMessageHandler::fileFlagsWaitOffTheWindowThread_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("archived") << "files:archived:x";
    QTest::newRow("restored") << "files:restored:x";
    QTest::newRow("backup removed") << "files:backup_removed:x";
}

void TestFileMessageHandler::fileFlagsWaitOffTheWindowThread()
{
    QFETCH(QString, key);
    KELM_DB_INIT();
    // The essence rows tie the files to the clips: file 51 leads to clip 21 through its video,
    // file 52 to clip 22 through its audio. Both tables have to be searched to reload both clips.
    QVERIFY(TestSupport::MariaDbServer::exec(QStringList{
        "INSERT INTO quillmere.assets ( asset_id ) VALUES (3021), (3022)",
        "INSERT INTO quillmere.clips VALUES (21, 3021, NULL, NULL), (22, 3022, NULL, NULL)",
        "INSERT INTO quillmere.files ( file_id, asset_id ) VALUES (51, 3021), (52, 3022)",
        "INSERT INTO quillmere.video_essence VALUES (1, 21, 51, 0, NULL)",
        "INSERT INTO quillmere.audio_essence VALUES (2, 22, 52)" }));
    FileMessageHandler handler;
    ClipPtr video = Clip::fromData(clipRecord(21));
    ClipPtr audio = Clip::fromData(clipRecord(22));
    // From here on a database query gets no answer until the thawer acts. The clips are already in
    // place, so only the handler's lookup meets the stopped server.
    QVERIFY(TestSupport::MariaDbServer::freeze());
    TestSupport::EventLoopGap gap;
    // Longer than the window may stand still, shorter than the connect time-out.
    Thawer thawer(int(TestSupport::guiStallLimitMs) + 500);
    // The list contains a value that is no id and names file 51 twice, neither of which may
    // disturb the lookup. The call has to return while the server is still stopped.
    QVERIFY(handler.handleMessage(key, QVariantList{ 51, "x", 52, 51 }));
    QCOMPARE(video->displayName(0), QString("clip 21")); // nothing known before the server answers
    QTRY_COMPARE_WITH_TIMEOUT(video->displayName(0), QString("reloaded"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(audio->displayName(0), QString("reloaded"), 60000);
    // Read as soon as both clips are loaded, so the later waits do not enter into the figure.
    const qint64 stood = gap.longest();
    qInfo() << "longest stand-still of the window while the server was stopped:" << stood << "ms";
    // Asks for thawing() and not thawed(), because the clips may be reloaded before the helper has
    // noted that its call returned.
    QVERIFY(thawer.thawing()); // no answer came while the server was stopped
    QTRY_VERIFY_WITH_TIMEOUT(thawer.thawed(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(generatorIdle(), 5000);
    // The server stays stopped for 500 ms longer than the limit. A lookup on this thread would
    // have blocked it for about that long and so exceeded the limit.
    QVERIFY2(stood < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the window stood still %1 ms").arg(stood)));
}

// A message names more files than any archive run sends: the first ones are
// looked up, the rest are left with a warning.
void TestFileMessageHandler::fileFlagsListIsBounded()
{
    KELM_DB_INIT();
    QVERIFY(TestSupport::MariaDbServer::exec(QStringList{
        "INSERT INTO quillmere.assets ( asset_id ) VALUES (3023), (3024)",
        "INSERT INTO quillmere.clips VALUES (23, 3023, NULL, NULL), (24, 3024, NULL, NULL)",
        "INSERT INTO quillmere.files ( file_id, asset_id ) VALUES (53, 3023), (54, 3024)",
        "INSERT INTO quillmere.video_essence VALUES (3, 23, 53, 0, NULL), (4, 24, 54, 0, NULL)" }));
    FileMessageHandler handler;
    ClipPtr first = Clip::fromData(clipRecord(23));
    ClipPtr last = Clip::fromData(clipRecord(24));
    QVariantList files{ 53 };
    // The list holds file 53, then one filler fewer than the limit, then file 54, which makes one
    // more than the limit. With the 5001 files named in the warning the limit is 5000, and file 54
    // is the first one beyond it. The fillers are numbers without a row in the files inserted
    // here.
    for (int i = 1; i < FileMessageHandler::maxFilesPerMessage; ++i)
        files << 1000000 + i;
    files << 54;
    MessageLog log;
    QVERIFY(handler.handleMessage("files:archived:x", files));
    QTRY_COMPARE_WITH_TIMEOUT(first->displayName(0), QString("reloaded"), 60000);
    // Waits until nothing is queued or running, so that a load of clip 24, had one been started,
    // would show in the checks below.
    QTRY_VERIFY_WITH_TIMEOUT(generatorIdle(), 5000);
    QVERIFY2(log.contains(QtWarningMsg, "5001 files"), qPrintable(log.warningText()));
    QCOMPARE(last->displayName(0), QString("clip 24"));
    QVERIFY(m_fixture.server.requests("GET", "/clips/24").isEmpty());
}

// A core application is enough here: the thread that runs the tests and their event loop stands in
// for the window's thread.
QTEST_GUILESS_MAIN(TestFileMessageHandler)
#include "tst_filemessagehandler.moc"
