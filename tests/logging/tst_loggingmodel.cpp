#include "journalrun.h"
#include "logstore.h"
#include "stillpreview.h"

#include "clients/json/kelmapi.h"
#include "logging/clipmark.h"
#include "logging/kelmcmdaddlog.h"
#include "logging/kelmcmdremovelog.h"
#include "logging/kelmcmdupdatelog.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/logentrymessages.h"
#include "logging/loggingmodel.h"
#include "logging/panel.h"
#include "logging/writejournal.h"
#include "assets/assetregister.h"
#include "assets/rangestatusfixture.h"
#include "assets/sequencefixture.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/itempainting.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "widgets/logdefaultvalueproviderinterface.h"
#include "widgets/promiseddragfiles.h"
#include "support/altheld.h"
#include "support/messagelog.h"
#include "support/peakmemory.h"
#include "support/serviceports.h"
#include "support/eventloopgap.h"
#include "util/backgroundwork.h"
#include "util/retrydelay.h"
#include "util/settings.h"
#include "util/usernotices.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>
#include <QSignalSpy>

#include <atomic>

using Logging::LogListEntry;
using Logging::LoggingModel;

//! Stands for the marker register: announces other clients' log changes.
class RemoteChanges : public QObject
{
    Q_OBJECT
signals:
    void clipLogEntryAdded(int captureId, int dbId);
    void clipLogEntryUpdated(int captureId, int dbId);
    void clipLogEntryDeleted(int captureId, int dbId);
};

namespace {

//! A time as the service stores it.
QString tcText(int hours, int minutes, int seconds)
{
    return Media::Timecode(hours, minutes, seconds, 0, Media::FrameRate(25, 1, false)).toString(3);
}

//! Waits until the model has no pass, load or read running or asked for.
bool settled(LoggingModel *model, int timeoutMs = 10000)
{
    return QTest::qWaitFor([model] { return model->isIdle(); }, timeoutMs);
}

//! A write pass, waited for.
bool written(LoggingModel *model, int timeoutMs = 10000)
{
    model->writeChanges();
    return settled(model, timeoutMs);
}

//! Makes \a files the files server, serving \a picture for every name asked.
bool serveEveryPicture(TestSupport::HttpStandIn &files, const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    files.addRoute("GET", "/*", { TestSupport::HttpStandInReply{ 200, {}, png, true, false } });
    if (!files.start())
        return false;
    TestSupport::setServicePorts({ { QStringLiteral("files_http"), files.port() } });
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost));
    return true;
}

//! A full-size frame of a playing clip, another at every second.
QImage frameAt(int seconds)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seconds * 37) % 360, 200, 200));
    QPainter painter(&image);
    painter.fillRect(seconds % 1000, 100, 200, 200, Qt::white);
    return image;
}

//! The window's logging panel on a provider of its own, with a player and
//! the undo history the window keeps, emptied at start and at the end.
struct WindowPanel
{
    WindowPanel()
    {
        KelmUndoStack::instance()->clear();
        Logging::LogList::setInstance(&panel);
        panel.setDataProvider(&provider);
        panel.setInterface(&player);
    }
    ~WindowPanel()
    {
        KelmUndoStack::instance()->clear();
        panel.setInterface(nullptr);
        Logging::LogList::setInstance(nullptr);
    }
    QWidget container;
    Logging::Panel panel{ &container };
    Logging::KelmLogDataProvider provider;
    StillPreview player;
};

//! The pictures that the steps of the undo history hold, by cache key, with their sizes.
QHash<qint64, qint64> historyPictures()
{
    QHash<qint64, qint64> pictures;
    const auto take = [&pictures](const LogListEntry &entry) {
        for (const Kelm::LogEntryData &record : entry.records()) {
            const QImage image = record.thumbnailImage();
            if (!image.isNull())
                pictures.insert(image.cacheKey(), image.sizeInBytes());
        }
    };
    const QUndoStack *stack = KelmUndoStack::instance();
    for (int i = 0; i < stack->count(); ++i) {
        const QUndoCommand *step = stack->command(i);
        if (const auto *add = dynamic_cast<const KelmCmdAddLog *>(step))
            take(add->entry());
        else if (const auto *remove = dynamic_cast<const KelmCmdRemoveLog *>(step))
            take(remove->entry());
        else if (const auto *update = dynamic_cast<const KelmCmdUpdateLog *>(step)) {
            for (const LogListEntry &snapshot : update->snapshots())
                take(snapshot);
        }
    }
    return pictures;
}

QSet<qint64> rowPictures(const LoggingModel *model)
{
    QSet<qint64> pictures;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const Kelm::LogEntryData &record : model->entryAt(model->index(row, 0))->records()) {
            if (!record.thumbnailImage().isNull())
                pictures.insert(record.thumbnailImage().cacheKey());
        }
    }
    return pictures;
}

// The longest the GUI thread may be held while the table talks to the server.
constexpr qint64 stallLimitMs = TestSupport::guiStallLimitMs;

enum Fault { Refused, Unavailable, Dropped, Slow };

} // namespace

class TestLoggingModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedEntriesSurviveAnOutage();
    void storedEntriesOnTheirWayAreSaidSo_data();
    void storedEntriesOnTheirWayAreSaidSo();
    void serviceFaultsNeverFreezeTheTable_data();
    void serviceFaultsNeverFreezeTheTable();
    void editsDuringAPassAreKept();
    void picturesNeverHoldTheTable();
    void anotherTargetKeepsUnsentEntries();
    void lostAnswerIsNotStoredTwice();
    void deletingAnEntryWhoseAnswerWasLost_data();
    void deletingAnEntryWhoseAnswerWasLost();
    void gangedEntryReachesEveryCaptureOnce_data();
    void gangedEntryReachesEveryCaptureOnce();
    void refusedDeletionIsRetried_data();
    void refusedDeletionIsRetried();
    void aDeletionTheUserMayNotMakeKeepsTheRow();
    void aChangeTheServerRefusesIsFinal_data();
    void aChangeTheServerRefusesIsFinal();
    void aChangeOfALapsedSignInWaitsForTheNextOne_data();
    void aChangeOfALapsedSignInWaitsForTheNextOne();
    void aDeletionOfALapsedSignInAsksAndWaits_data();
    void aDeletionOfALapsedSignInAsksAndWaits();
    void unsentChangesOutliveTheRun_data();
    void unsentChangesOutliveTheRun();
    void aCrashAfterTheFirstTryStoresTheEntryOnce();
    void aMarkerWhoseCreationAnswerWasLostIsDeleted();
    void remoteUpdateKeepsUnsentEdits();
    void remoteAddAndDelete();
    void pendingThumbnailWaitsForItsUpload();
    void anAnnouncedChangeKeepsTheRowsPicture();
    void aDayOfTypedEntriesKeepsNoPictureInTheHistory();
    void rowsOfAClipLoggedAllDayKeepTheirPicturesSmall();
    void markersGoThroughMarkerRoutes();
    void markersKeptByTheirEntryShowTheirTimelineTime_data();
    void markersKeptByTheirEntryShowTheirTimelineTime();
    void cells();
    void rowsShowWhetherTheirRangeIsOnline_data();
    void rowsShowWhetherTheirRangeIsOnline();
    void timesStayInTheCapture_data();
    void timesStayInTheCapture();
    void insertWithoutTargetIsRefused();
    void defaultsOfCustomFields();
    void drops();
    void altDragCarriesTheRowsAsAPage_data();
    void altDragCarriesTheRowsAsAPage();
    void rangeFilesOfAHeldServiceDoNotHoldTheDrag();
    void systemMessagesReachTheModel();
    void twoClientsOnOneStore();

private:
    //! A table on the store and its remote changes, as a run of the window makes it.
    void openModel();
    Kelm::SequencePtr logging(const QList<int> &captures, bool withEnd = true);
    LogListEntry typed(int seconds, const QString &comment);
    //! One logged range of a clip in the table, as a drag takes it.
    bool oneDraggableRange();

    LogStore *m_store = nullptr;
    Logging::KelmLogDataProvider *m_provider = nullptr;
    LoggingModel *m_model = nullptr;
    RemoteChanges m_remote;
    QAbstractItemModelTester *m_tester = nullptr;
    const Media::FrameRate m_rate{ 25, 1, false };
};

void TestLoggingModel::initTestCase()
{
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    // The failure paths run with the product's defaults: the client tries again.
    QVERIFY(KelmAPI::instance()->retry());
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    // No service of a site running on this machine is reached.
    TestSupport::setServicePorts();
}

void TestLoggingModel::init()
{
    m_store = new LogStore;
    QVERIFY(m_store->start());
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_store->server.port(), 0);
    m_provider = new Logging::KelmLogDataProvider;
    openModel();
    m_tester = new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_model);
}

void TestLoggingModel::openModel()
{
    m_model = new LoggingModel;
    m_model->setDataProvider(m_provider);
    m_model->connectRemoteChanges(&m_remote);
    // The tests run the passes themselves.
    m_model->setWriteInterval(24 * 3600 * 1000);
}

void TestLoggingModel::cleanup()
{
    // A case that opened the journal leaves it closed, whatever it asserted.
    Logging::WriteJournal::instance()->close(5000);
    delete m_model;
    delete m_provider;
    delete m_store;
    m_model = nullptr;
    m_tester = nullptr;
}

Kelm::SequencePtr TestLoggingModel::logging(const QList<int> &captures, bool withEnd)
{
    Kelm::SequencePtr sequence(new Kelm::Sequence(captures, Kelm::Sequence::SEQUENCE_LOGGING));
    sequence->setTimecodeStart(Media::Timecode(10, 0, 0, 0, m_rate));
    if (withEnd)
        sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, m_rate));
    return sequence;
}

LogListEntry TestLoggingModel::typed(int seconds, const QString &comment)
{
    LogListEntry entry;
    entry.setInTime(Media::Timecode(10, 0, seconds, 0, m_rate));
    entry.setComment(comment);
    return entry;
}

void TestLoggingModel::typedEntriesSurviveAnOutage()
{
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    m_store->setDown(true);
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_model->insertEntry(typed(i, QStringLiteral("down %1").arg(i)), -1) >= 0);
    m_model->writeChanges();
    // The pass waits for the service on its own thread; the table is there and
    // takes edits meanwhile.
    QTRY_VERIFY(m_store->requestCount("POST", "/log_entries") >= 1);
    QVERIFY(m_store->logs().isEmpty());
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("-"));
    QVERIFY(m_model->setData(m_model->index(2, LoggingModel::CommentColumn), QStringLiteral("down 2, edited")));
    m_model->writeChanges();
    QCOMPARE(m_model->unsentCount(), 3);

    // The client's next try, after its first pause, finds the service back.
    m_store->setDown(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 20000);
    QVERIFY(settled(m_model));
    const QList<QVariantMap> stored = m_store->logs();
    QCOMPARE(stored.size(), 3);
    QStringList comments;
    for (const QVariantMap &record : stored) {
        comments.append(record.value("comment").toString());
        QCOMPARE(record.value("capture_id").toInt(), 7);
    }
    comments.sort();
    QCOMPARE(comments, (QStringList{ "down 0", "down 1", "down 2, edited" }));
    for (int row = 0; row < 3; ++row)
        QVERIFY(m_model->entryAt(m_model->index(row, 0))->isStored());
    const int posts = m_store->requestCount("POST", "/log_entries");
    QVERIFY(written(m_model));
    QCOMPARE(m_store->requestCount("POST", "/log_entries"), posts);
}

void TestLoggingModel::storedEntriesOnTheirWayAreSaidSo_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("whileUnread");
    QTest::newRow("late answer") << int(Slow) << int(LoggingModel::Reading);
    QTest::newRow("service unavailable") << int(Unavailable) << int(LoggingModel::ReadFailed);
    QTest::newRow("connection dropped") << int(Dropped) << int(LoggingModel::ReadFailed);
}

void TestLoggingModel::storedEntriesOnTheirWayAreSaidSo()
{
    QFETCH(int, fault);
    QFETCH(int, whileUnread);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    for (int i = 0; i < 2; ++i)
        QVERIFY(m_model->insertEntry(typed(i, QStringLiteral("stored %1").arg(i)), -1) >= 0);
    m_model->writeChanges();
    QTRY_COMPARE(m_model->unsentCount(), 0);
    QVERIFY(settled(m_model));
    m_model->setSequences({});
    QCOMPARE(m_model->loadState(), LoggingModel::Loaded);
    QVERIFY(m_model->loadStateText().isEmpty());

    // The client tries each call again as it always does; its pauses are not waited here.
    std::atomic<int> pauses{ 0 };
    const Util::RetrySleeper sleeper = Util::setRetrySleeper([&pauses](quint64) { ++pauses; });
    const auto restoreSleeper = qScopeGuard([&sleeper] { Util::setRetrySleeper(sleeper); });
    if (fault == Slow)
        m_store->setLatency(1000);
    else if (fault == Unavailable)
        m_store->setUnavailable(true);
    else
        m_store->setDown(true);
    QSignalSpy changes(m_model, &LoggingModel::loadStateChanged);
    m_model->setSequences({ logging({ 7 }) });
    // The table is empty for now: it says why instead of passing for the whole list.
    QCOMPARE(m_model->loadState(), LoggingModel::Reading);
    QVERIFY(m_model->loadStateText().contains(QStringLiteral("Reading")));
    QCOMPARE(changes.size(), 1);
    QVERIFY(m_model->insertEntry(typed(5, QStringLiteral("typed meanwhile")), -1) >= 0);
    m_model->writeChanges();
    QCOMPARE(m_model->rowCount(), 1);
    // Unread, or read and failed: either way the table says its list is not whole.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_model->loadState()), whileUnread, 30000);
    if (whileUnread == LoggingModel::ReadFailed) {
        QVERIFY(m_model->loadStateText().contains(QStringLiteral("could not be read")));
        QVERIFY(pauses > 0);
        QCOMPARE(m_model->rowCount(), 1);
        // The typed entry is not lost to the failure; the read is tried again on
        // the write schedule, and stays failed while the service does.
        QTRY_VERIFY_WITH_TIMEOUT(m_model->isIdle(), 30000);
        QCOMPARE(m_model->unsentCount(), 1);
        const int reads = m_store->requestCount("GET", "/log_entries");
        m_model->setWriteInterval(20);
        QTRY_VERIFY_WITH_TIMEOUT(m_store->requestCount("GET", "/log_entries") > reads, 30000);
        QCOMPARE(m_model->loadState(), LoggingModel::ReadFailed);
        m_store->setUnavailable(false);
        m_store->setDown(false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_model->loadState(), LoggingModel::Loaded, 60000);
    QVERIFY(m_model->loadStateText().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 60000);
    QVERIFY(settled(m_model));
    // Merged: the stored ones and the new one, each once, here and on the server.
    QStringList comments;
    for (int row = 0; row < m_model->rowCount(); ++row)
        comments.append(m_model->index(row, LoggingModel::CommentColumn).data().toString());
    comments.sort();
    QCOMPARE(comments, (QStringList{ "stored 0", "stored 1", "typed meanwhile" }));
    QCOMPARE(m_store->logs().size(), 3);
    QCOMPARE(m_model->loadState(), LoggingModel::Loaded);
}

void TestLoggingModel::serviceFaultsNeverFreezeTheTable_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("connection refused") << int(Refused) << 5 << false;
    QTest::newRow("503 answers") << int(Unavailable) << 1 << false;
    QTest::newRow("slow answers") << int(Slow) << 3 << true;
    QTest::newRow("backlog sent when the service is back") << int(Dropped) << 20 << true;
}

void TestLoggingModel::serviceFaultsNeverFreezeTheTable()
{
    QFETCH(int, fault);
    QFETCH(int, entries);
    QFETCH(bool, comesBack);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    switch (fault) {
    case Refused:
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), TestSupport::HttpStandIn::closedPort(), 0);
        break;
    case Unavailable:
        m_store->setUnavailable(true);
        break;
    case Dropped:
        m_store->setDown(true);
        break;
    case Slow:
        // Longer than the bound: a table that waited for an answer is seen.
        m_store->setLatency(int(stallLimitMs + 1000));
        break;
    }
    TestSupport::EventLoopGap probe;
    // Typed as a logger types: an entry, a pass, its name.
    for (int i = 0; i < entries; ++i) {
        const int id = m_model->insertEntry(typed(i, QStringLiteral("typed %1").arg(i)), -1);
        QVERIFY(id >= 0);
        m_model->writeChanges();
        QVERIFY(m_model->setData(m_model->indexOfEntry(id, LoggingModel::NameColumn), QStringLiteral("name %1").arg(i)));
        QCoreApplication::processEvents();
    }
    if (comesBack) {
        if (fault == Dropped) {
            QTRY_VERIFY(m_store->requestCount("POST", "/log_entries") >= 1);
            m_store->setDown(false);
        }
        // Each answer takes its latency: a few seconds for each entry.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 60000);
        QVERIFY(settled(m_model));
        QStringList names;
        for (const QVariantMap &record : m_store->logs())
            names.append(record.value("name").toString());
        names.sort();
        QStringList typedNames;
        for (int i = 0; i < entries; ++i)
            typedNames.append(QStringLiteral("name %1").arg(i));
        typedNames.sort();
        QCOMPARE(names, typedNames);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_model->isWaitingForService(), 10000);
        QCOMPARE(m_model->unsentCount(), entries);
        QVERIFY(m_model->setData(m_model->index(0, LoggingModel::CommentColumn), QStringLiteral("still typing")));
        // Its end does not wait for the service either; what it could not store is told.
        TestSupport::MessageLog log;
        QElapsedTimer ending;
        ending.start();
        delete m_model;
        m_model = nullptr;
        QVERIFY2(ending.elapsed() < 2500, qPrintable(QStringLiteral("the model took %1 ms to end").arg(ending.elapsed())));
        QCOMPARE(log.warnings().filter("Entry was still to be updated").size(), entries);
    }
    QVERIFY2(probe.longest() < stallLimitMs,
             qPrintable(QStringLiteral("the GUI thread was held %1 ms").arg(probe.longest())));
}

void TestLoggingModel::editsDuringAPassAreKept()
{
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    m_store->setLatency(300);
    const int id = m_model->insertEntry(typed(4, QStringLiteral("first")), -1);
    m_model->writeChanges();
    // Edited while its creation is on the way (the colour went with it, the
    // comment did not): the answer must not clear either edit.
    QTRY_COMPARE(m_store->requestCount("POST", "/log_entries"), 1);
    QVERIFY(m_model->entryById(id)->record(-1).isFieldModified(Kelm::LogEntryData::ColorField));
    QVERIFY(m_model->setData(m_model->indexOfEntry(id, LoggingModel::CommentColumn), QStringLiteral("second")));
    QVERIFY(m_model->setData(m_model->indexOfEntry(id, LoggingModel::ColorColumn), QColor(Qt::blue)));
    QVERIFY(settled(m_model));
    QVERIFY(m_model->entryById(id)->isStored());
    QCOMPARE(m_model->entryById(id)->modifiedFields(),
             (QSet<int>{ Kelm::LogEntryData::CommentField, Kelm::LogEntryData::ColorField }));
    QVERIFY(written(m_model));
    QCOMPARE(m_store->logs().size(), 1);
    QCOMPARE(m_store->logs().first().value("comment").toString(), QStringLiteral("second"));
    QCOMPARE(QColor(m_store->logs().first().value("color").toString()), QColor(Qt::blue));
    QVERIFY(!m_model->entryById(id)->isModified());
}

void TestLoggingModel::picturesNeverHoldTheTable()
{
    // The file service takes the request for a row's picture and never answers.
    TestSupport::HttpStandIn files;
    files.setNeverAnswer(true);
    QVERIFY(files.start());
    TestSupport::setServicePorts({ { QStringLiteral("files_http"), files.port() } });
    ServiceMonitor::instance()->addStaticHost(ServiceKind::FilesHttp, QHostAddress(QHostAddress::LocalHost), true);
    QCOMPARE(ServiceMonitor::instance()->provider(ServiceKind::FilesHttp).address, QHostAddress(QHostAddress::LocalHost));
    m_store->addLog({ { "capture_id", 7 }, { "thumbnail", "picture.png" }, { "in_time", tcText(10, 0, 1) } });
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    TestSupport::EventLoopGap probe;
    // Painted while the picture is on its way: nothing yet, and nothing to write back.
    const QModelIndex thumb = m_model->index(0, LoggingModel::ThumbColumn);
    QVERIFY(thumb.data(Qt::DecorationRole).value<QImage>().isNull());
    QVERIFY(thumb.data(Qt::DecorationRole).value<QImage>().isNull());
    QTRY_COMPARE(files.requests().size(), 1);
    QVERIFY(!m_model->entryAt(thumb)->isModified());
    QVERIFY2(probe.longest() < stallLimitMs,
             qPrintable(QStringLiteral("the GUI thread was held %1 ms").arg(probe.longest())));
    ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
}

void TestLoggingModel::anotherTargetKeepsUnsentEntries()
{
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    m_store->setDown(true);
    QVERIFY(m_model->insertEntry(typed(6, QStringLiteral("kept")), -1) >= 0);
    // Another clip is chosen while the service is away: the entry leaves the
    // table, not the road to the server.
    m_model->setSequences({ logging({ 8 }) });
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->unsentCount(), 1);
    QTRY_VERIFY(m_store->requestCount("POST", "/log_entries") >= 1);
    m_store->setDown(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_store->logs().size(), 1, 20000);
    QCOMPARE(m_store->logs().first().value("comment").toString(), QStringLiteral("kept"));
    QCOMPARE(m_store->logs().first().value("capture_id").toInt(), 7);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->unsentCount(), 0);
    // Back on its clip, it is there once.
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    QVERIFY(m_model->entryAt(m_model->index(0, 0))->isStored());
}

void TestLoggingModel::lostAnswerIsNotStoredTwice()
{
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    m_store->losePostAnswers(1);
    const int id = m_model->insertEntry(typed(5, QStringLiteral("once")), -1);
    QVERIFY(written(m_model));
    QVERIFY(!m_model->entryById(id)->isStored());
    QCOMPARE(m_store->logs().size(), 1);
    QVERIFY(written(m_model));
    QCOMPARE(m_store->logs().size(), 1);
    const int dbId = m_store->logs().first().value("log_entry_id").toInt();
    QCOMPARE(m_model->entryById(id)->logEntryId(), dbId);
    // The server's announcement of the entry finds the row.
    m_remote.clipLogEntryAdded(7, dbId);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
}

void TestLoggingModel::deletingAnEntryWhoseAnswerWasLost_data()
{
    QTest::addColumn<bool>("announcedBeforeDeletion");
    QTest::newRow("deleted, then announced") << false;
    QTest::newRow("announced before its deletion went out") << true;
}

void TestLoggingModel::deletingAnEntryWhoseAnswerWasLost()
{
    QFETCH(bool, announcedBeforeDeletion);
    delete m_tester; // the removal renumbers the rows
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    m_store->losePostAnswers(1);
    const int id = m_model->insertEntry(typed(5, QStringLiteral("unwanted")), -1);
    QVERIFY(written(m_model));
    // Stored on the server, but the row never heard its id.
    QVERIFY(!m_model->entryById(id)->isStored());
    QCOMPARE(m_store->logs().size(), 1);
    const int dbId = m_store->logs().first().value("log_entry_id").toInt();
    QVERIFY(m_model->removeEntry(id));
    if (announcedBeforeDeletion) {
        m_remote.clipLogEntryAdded(7, dbId);
        QVERIFY(settled(m_model));
        QCOMPARE(m_model->rowCount(), 0);
    }
    QVERIFY(written(m_model));
    QVERIFY(m_store->logs().isEmpty());
    QVERIFY(m_model->pendingDeletions().isEmpty());
    QCOMPARE(m_model->unsentCount(), 0);
    // A late announcement of it brings no row back.
    m_remote.clipLogEntryAdded(7, dbId);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 0);
}

void TestLoggingModel::gangedEntryReachesEveryCaptureOnce()
{
    QFETCH(int, status);
    QFETCH(int, passes);
    m_model->setSequences({ logging({ 3, 4, 5 }) });
    QVERIFY(settled(m_model));
    const int id = m_model->insertEntry(typed(1, QStringLiteral("ganged")), -1);
    QCOMPARE(m_model->entryById(id)->captureIds(), (QList<int>{ 3, 4, 5 }));
    m_store->failPosts(1, { 4 }, status);
    QVERIFY(written(m_model, 20000));
    const bool refused = passes == 0;
    if (refused)
        QVERIFY(written(m_model));
    QList<int> captures;
    for (const QVariantMap &record : m_store->logs())
        captures.append(record.value("capture_id").toInt());
    std::sort(captures.begin(), captures.end());
    QCOMPARE(captures, refused ? (QList<int>{ 3, 5 }) : (QList<int>{ 3, 4, 5 }));
    QVERIFY(m_model->entryById(id));
    QVERIFY(m_model->entryById(id)->isStored());
    QCOMPARE(m_model->entryById(id)->captureIds(), refused ? (QList<int>{ 3, 5 }) : (QList<int>{ 3, 4, 5 }));
    QCOMPARE(m_model->unsentCount(), 0);
    QCOMPARE(m_store->requestCount("POST", "/log_entries"), 4 - (refused ? 1 : 0));
    // The echo of a second capture's record is the same row, not a new one.
    m_remote.clipLogEntryAdded(5, m_model->entryById(id)->logEntryId(5));
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
}

void TestLoggingModel::gangedEntryReachesEveryCaptureOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("passes");
    QTest::newRow("server error: the client tries again") << 500 << 1;
    // A refusal is final: the other captures keep the entry, the refused one
    // is not asked again.
    QTest::newRow("refused: final for that capture") << 409 << 0;
}

void TestLoggingModel::refusedDeletionIsRetried_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("passes");
    QTest::newRow("server error: the client tries again") << 500 << 1;
    // A conflict is the server's last word, as a missing right is.
    QTest::newRow("refused: final, the row comes back") << 409 << 0;
}

void TestLoggingModel::refusedDeletionIsRetried()
{
    QFETCH(int, status);
    QFETCH(int, passes);
    // The "No." column numbers rows, so a removal renumbers the rows below it,
    // which the model tester takes for changed data.
    delete m_tester;
    QVariantMap a{ { "capture_id", 7 }, { "comment", "a" }, { "in_time", tcText(10, 0, 1) } };
    QVariantMap b{ { "capture_id", 7 }, { "comment", "b" }, { "in_time", tcText(10, 0, 2) } };
    const int idA = m_store->addLog(a);
    const int idB = m_store->addLog(b);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 2);
    QVERIFY(m_model->removeEntry(m_model->entryAt(m_model->indexOfDbEntry(idA))->id()));
    QVERIFY(m_model->removeEntry(m_model->entryAt(m_model->indexOfDbEntry(idB))->id()));
    m_store->failDeletes(1, status);
    QVERIFY(written(m_model, 20000));
    if (passes == 0) {
        QVERIFY(written(m_model));
        QCOMPARE(m_store->logs().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(), 1, 10000);
        QVERIFY(m_model->pendingDeletions().isEmpty());
        QCOMPARE(m_store->requestCount("DELETE", "/log_entries/"), 2);
        return;
    }
    QVERIFY(m_store->logs().isEmpty());
    QVERIFY(m_model->pendingDeletions().isEmpty());
    QCOMPARE(m_store->requestCount("DELETE", "/log_entries/"), 3);
}

// A user without the right to delete another's entry: the server keeps it, so the
// row comes back and the model says so once, instead of asking for ever while the
// table shows the entry gone.
void TestLoggingModel::aDeletionTheUserMayNotMakeKeepsTheRow()
{
    delete m_tester;
    QVariantMap theirs{ { "capture_id", 7 }, { "comment", "someone else's" }, { "in_time", tcText(10, 0, 1) } };
    const int id = m_store->addLog(theirs);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    QSignalSpy refused(m_model, &LoggingModel::deletionRefused);
    m_store->failDeletes(1000, 403);
    QVERIFY(m_model->removeEntry(m_model->entryAt(m_model->indexOfDbEntry(id))->id()));
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(written(m_model, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(), 1, 20000);
    QVERIFY(m_model->indexOfDbEntry(id).isValid());
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toInt(), 1);
    QVERIFY(m_model->pendingDeletions().isEmpty());
    QCOMPARE(m_model->unsentCount(), 0);
    QCOMPARE(m_store->logs().size(), 1);
    // Further passes do not ask again.
    const int asked = m_store->requestCount("DELETE", "/log_entries/");
    QVERIFY(written(m_model));
    QCOMPARE(m_store->requestCount("DELETE", "/log_entries/"), asked);
    QCOMPARE(refused.size(), 1);
}

void TestLoggingModel::aChangeTheServerRefusesIsFinal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another user's log entry") << "entry";
    QTest::newRow("a marker of a read-only sequence") << "marker";
    QTest::newRow("a new entry the user may not make") << "new";
}

// A refusal (403) is the server's last word: the change is not sent again, the
// row shows what the server keeps, the user is told why, and nothing waits in
// the journal for a later run to send again.
void TestLoggingModel::aChangeTheServerRefusesIsFinal()
{
    QFETCH(QString, kind);
    delete m_tester; // a refused new row goes
    QVERIFY(openJournal(QStringLiteral("cluster:test"), QStringLiteral("ann"), true));
    m_model->takeJournal();
    QSignalSpy refusals(Util::UserNotices::instance(), &Util::UserNotices::refused);
    QByteArray route = "/log_entries";
    QByteArray verb = "PUT";
    int dbId = -1;
    if (kind == QLatin1String("marker")) {
        dbId = m_store->addMarker({ { "sequence_id", 40 }, { "comment", "theirs" }, { "in_time", tcText(10, 0, 1) } });
        m_store->setReadOnlySequence(40);
        m_model->setSequences({ Kelm::SequencePtr(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40)) });
        route = "/sequence_markers";
    } else {
        dbId = m_store->addLog({ { "capture_id", 7 }, { "comment", "theirs" }, { "in_time", tcText(10, 0, 1) } });
        m_store->setForeign(dbId);
        m_model->setSequences({ logging({ 7 }) });
    }
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    if (kind == QLatin1String("new")) {
        m_store->refuseCreations(7);
        m_model->insertEntry(typed(3, QStringLiteral("not allowed")), -1);
        QCOMPARE(m_model->rowCount(), 2);
        verb = "POST";
    } else {
        QVERIFY(m_model->setData(m_model->indexOfDbEntry(dbId, LoggingModel::CommentColumn), QStringLiteral("mine")));
    }
    QVERIFY(written(m_model, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(refusals.size(), 1, 20000);
    QVERIFY2(refusals.first().at(1).toString().contains(QStringLiteral("Forbidden: ann may not do this")),
             qPrintable(refusals.first().at(1).toString()));
    QVERIFY(settled(m_model));
    // The row shows what the server keeps.
    QCOMPARE(m_model->rowCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->indexOfDbEntry(dbId, LoggingModel::CommentColumn).data().toString(),
                              QStringLiteral("theirs"), 10000);
    QCOMPARE(m_model->unsentCount(), 0);
    QVERIFY(!m_model->isWaitingForService());
    QVERIFY(Logging::WriteJournal::instance()->flush(5000));
    QCOMPARE(Logging::WriteJournal::instance()->pendingCount(), 0);
    // Further passes do not ask again.
    const int asked = m_store->requestCount(verb, route);
    QVERIFY(written(m_model));
    QVERIFY(written(m_model));
    QCOMPARE(m_store->requestCount(verb, route), asked);
    QCOMPARE(refusals.size(), 1);
}

void TestLoggingModel::aChangeOfALapsedSignInWaitsForTheNextOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("an edit of a log entry") << "entry";
    QTest::newRow("an edit of a marker") << "marker";
    QTest::newRow("a new entry") << "new";
}

// A 401 says the service no longer holds the sign-in (the password was changed
// meanwhile), not that the user may not make the change: the change is kept,
// in the row and in the journal, the sign-in is asked for again, and the change
// is stored once the client signs in with what the service takes.
void TestLoggingModel::aChangeOfALapsedSignInWaitsForTheNextOne()
{
    QFETCH(QString, kind);
    delete m_tester;
    const auto signBackIn = qScopeGuard([] { KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw")); });
    QVERIFY(openJournal(QStringLiteral("cluster:test"), QStringLiteral("ann"), true));
    m_model->takeJournal();
    QSignalSpy refusals(Util::UserNotices::instance(), &Util::UserNotices::refused);
    QSignalSpy signInAsked(Util::UserNotices::instance(), &Util::UserNotices::signInNeeded);
    int dbId = -1;
    const bool marker = kind == QLatin1String("marker");
    if (marker) {
        dbId = m_store->addMarker({ { "sequence_id", 40 }, { "comment", "before" }, { "in_time", tcText(10, 0, 1) } });
        m_model->setSequences({ Kelm::SequencePtr(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40)) });
    } else {
        dbId = m_store->addLog({ { "capture_id", 7 }, { "comment", "before" }, { "in_time", tcText(10, 0, 1) } });
        m_model->setSequences({ logging({ 7 }) });
    }
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    // The password was changed elsewhere: the service takes only the new one.
    m_store->requirePassword(QStringLiteral("new-pw"));
    if (kind == QLatin1String("new"))
        m_model->insertEntry(typed(3, QStringLiteral("typed")), -1);
    else
        QVERIFY(m_model->setData(m_model->indexOfDbEntry(dbId, LoggingModel::CommentColumn), QStringLiteral("mine")));
    QVERIFY(written(m_model, 20000));
    QVERIFY(written(m_model, 20000));
    // Kept as typed, counted among the unsent ones, and in the journal.
    QCOMPARE(m_model->rowCount(), kind == QLatin1String("new") ? 2 : 1);
    if (kind != QLatin1String("new"))
        QCOMPARE(m_model->indexOfDbEntry(dbId, LoggingModel::CommentColumn).data().toString(), QStringLiteral("mine"));
    QCOMPARE(m_model->unsentCount(), 1);
    QCOMPARE(refusals.size(), 0);
    QTRY_VERIFY(signInAsked.size() >= 1);
    QVERIFY(Logging::WriteJournal::instance()->flush(5000));
    QCOMPARE(Logging::WriteJournal::instance()->pendingCount(), 1);

    // Signed in again, with the new password: the change is stored.
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("new-pw"));
    QVERIFY(written(m_model, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 20000);
    if (kind == QLatin1String("new")) {
        QCOMPARE(m_store->logs().size(), 2);
        bool found = false;
        for (const QVariantMap &record : m_store->logs())
            found = found || record.value("comment").toString() == QLatin1String("typed");
        QVERIFY(found);
    } else {
        const QString idKey = marker ? QStringLiteral("sequence_marker_id") : QStringLiteral("log_entry_id");
        QString comment;
        for (const QVariantMap &record : marker ? m_store->markers() : m_store->logs()) {
            if (record.value(idKey).toInt() == dbId)
                comment = record.value("comment").toString();
        }
        QCOMPARE(comment, QStringLiteral("mine"));
    }
    QVERIFY(Logging::WriteJournal::instance()->flush(5000));
    QCOMPARE(Logging::WriteJournal::instance()->pendingCount(), 0);
    QCOMPARE(refusals.size(), 0);
}

void TestLoggingModel::aDeletionOfALapsedSignInAsksAndWaits_data()
{
    QTest::addColumn<bool>("marker");
    QTest::newRow("a log entry") << false;
    QTest::newRow("a marker") << true;
}

// A deletion the service answers with 401 is neither made nor refused: the
// sign-in is asked for again, and the deletion goes once signed in.
void TestLoggingModel::aDeletionOfALapsedSignInAsksAndWaits()
{
    QFETCH(bool, marker);
    delete m_tester;
    const auto signBackIn = qScopeGuard([] { KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw")); });
    int dbId = -1;
    if (marker) {
        dbId = m_store->addMarker({ { "sequence_id", 40 }, { "comment", "gone" }, { "in_time", tcText(10, 0, 1) } });
        m_model->setSequences({ Kelm::SequencePtr(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40)) });
    } else {
        dbId = m_store->addLog({ { "capture_id", 7 }, { "comment", "gone" }, { "in_time", tcText(10, 0, 1) } });
        m_model->setSequences({ logging({ 7 }) });
    }
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    QSignalSpy refused(m_model, &LoggingModel::deletionRefused);
    QSignalSpy signInAsked(Util::UserNotices::instance(), &Util::UserNotices::signInNeeded);
    m_store->requirePassword(QStringLiteral("new-pw"));
    QVERIFY(m_model->removeEntry(m_model->entryAt(m_model->indexOfDbEntry(dbId))->id()));
    QVERIFY(written(m_model, 20000));
    QTRY_VERIFY(signInAsked.size() >= 1);
    QCOMPARE(refused.size(), 0);
    QCOMPARE(marker ? m_store->markers().size() : m_store->logs().size(), 1);

    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("new-pw"));
    QVERIFY(written(m_model, 20000));
    QTRY_VERIFY_WITH_TIMEOUT((marker ? m_store->markers() : m_store->logs()).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->pendingDeletions().isEmpty(), 20000);
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(refused.size(), 0);
}

void TestLoggingModel::unsentChangesOutliveTheRun_data()
{
    QTest::addColumn<bool>("answerLost");
    QTest::newRow("service away all along") << false;
    QTest::newRow("created, but the answer was lost") << true;
}

void TestLoggingModel::unsentChangesOutliveTheRun()
{
    QFETCH(bool, answerLost);
    delete m_tester; // the removal renumbers the rows
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    QVERIFY(openJournal(QStringLiteral("cluster:test"), QStringLiteral("ann"), true));
    m_model->takeJournal();
    const int kept = m_store->addLog({ { "capture_id", 7 }, { "comment", "kept" }, { "in_time", tcText(10, 0, 1) } });
    const int gone = m_store->addLog({ { "capture_id", 7 }, { "comment", "gone" }, { "in_time", tcText(10, 0, 2) } });
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 2);

    if (answerLost)
        m_store->losePostAnswers(1);
    else
        m_store->setDown(true);
    const int typedId = m_model->insertEntry(typed(3, QStringLiteral("typed while away")), -1);
    QVERIFY(m_model->setData(m_model->indexOfDbEntry(kept, LoggingModel::CommentColumn), QStringLiteral("kept, edited")));
    QVERIFY(m_model->indexOfDbEntry(gone).isValid());
    QVERIFY(m_model->removeEntry(m_model->entryAt(m_model->indexOfDbEntry(gone))->id()));
    if (answerLost) {
        // The entry is on the server, its row does not know; then the service goes.
        QVERIFY(written(m_model));
        QVERIFY(!m_model->entryById(typedId)->isStored());
        m_store->setDown(true);
    } else {
        m_model->writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(m_model->isWaitingForService(), 10000);
    }
    QVERIFY(m_model->unsentCount() >= 1);

    // The run ends while the service is away: nothing is waited for, nothing is lost.
    QElapsedTimer ending;
    ending.start();
    delete m_model;
    m_model = nullptr;
    QVERIFY2(ending.elapsed() < 2500, qPrintable(QStringLiteral("the end took %1 ms").arg(ending.elapsed())));
    const QString fileName = journal->fileName();

    // The next run on this site, the service back (restarted meanwhile).
    QVERIFY(nextRun(*m_store, QStringLiteral("cluster:test"), QStringLiteral("ann")));
    const int postsBefore = m_store->requestCount("POST", "/log_entries");
    openModel();
    m_model->takeJournal();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 10000);
    QVERIFY(settled(m_model));
    QStringList comments;
    for (const QVariantMap &record : m_store->logs())
        comments.append(record.value("comment").toString());
    comments.sort();
    QCOMPARE(comments, (QStringList{ "kept, edited", "typed while away" }));
    if (answerLost)
        QCOMPARE(m_store->requestCount("POST", "/log_entries"), postsBefore);
    QVERIFY(journal->flush(5000));
    QVERIFY(!QFile::exists(fileName));
    journal->close(5000);
}

// The process may die the moment a new entry's first try goes out: what the
// journal holds on disk then is all the next run has, and must name the record
// the server may have stored.
void TestLoggingModel::aCrashAfterTheFirstTryStoresTheEntryOnce()
{
    delete m_tester; // the model is made again below
    const QString site = QStringLiteral("cluster:test");
    const QString user = QStringLiteral("ann");
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    QVERIFY(openJournal(site, user, true));
    m_model->takeJournal();
    m_model->setWriteInterval(24 * 3600 * 1000);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    const int id = m_model->insertEntry(typed(3, QStringLiteral("typed once")), -1);
    QTRY_VERIFY_WITH_TIMEOUT(journal->pendingCount() >= 1, 10000);
    QVERIFY(journal->flush(5000));
    QFile file(journal->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    file.close();
    QVERIFY(onDisk.contains("typed once"));

    // The first try is stored, its answer lost; then the process dies.
    m_store->losePostAnswers(1);
    QVERIFY(written(m_model));
    QCOMPARE(m_store->logs().size(), 1);
    QVERIFY(!m_model->entryById(id)->isStored());
    delete m_model;
    m_model = nullptr;
    journal->close(5000);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(onDisk), qint64(onDisk.size()));
    file.close();

    // The next run, against a service restarted meanwhile.
    m_store->server.setHonourIdempotencyKeys(false);
    QVERIFY(openJournal(site, user));
    openModel();
    m_model->takeJournal();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 10000);
    QVERIFY(settled(m_model));
    QCOMPARE(m_store->logs().size(), 1);
    QCOMPARE(m_store->logs().first().value("comment").toString(), QStringLiteral("typed once"));
}

// A marker an earlier run deleted without ever hearing its id (its creation's
// answer was lost) is found by its uuid among its sequence's markers.
void TestLoggingModel::aMarkerWhoseCreationAnswerWasLostIsDeleted()
{
    delete m_tester;
    const QString site = QStringLiteral("cluster:test");
    const QString user = QStringLiteral("ann");
    QVERIFY(openJournal(site, user, true));
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariantMap marker{ { "sequence_id", 40 }, { "sequence_marker_uuid", uuid }, { "comment", "unwanted" },
                        { "in_time", tcText(10, 0, 1) } };
    m_store->addMarker(marker);
    m_store->addMarker({ { "sequence_id", 40 }, { "comment", "kept" }, { "in_time", tcText(10, 0, 2) } });

    // The earlier run: the marker sequence shown, the unwanted marker's row
    // removed before its id arrived, the service away until the end.
    {
        Logging::KelmLogDataProvider provider;
        LoggingModel earlier;
        earlier.setDataProvider(&provider);
        earlier.setWriteInterval(24 * 3600 * 1000);
        earlier.takeJournal();
        earlier.setSequences({ Kelm::SequencePtr(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40)) });
        QVERIFY(settled(&earlier));
        QCOMPARE(earlier.rowCount(), 2);
        LogListEntry *unwanted = nullptr;
        for (int row = 0; row < earlier.rowCount(); ++row) {
            LogListEntry *entry = earlier.entryAt(earlier.index(row, 0));
            if (entry->records().first().uuid() == QUuid(uuid))
                unwanted = entry;
        }
        QVERIFY(unwanted);
        QVERIFY(unwanted->isMarker());
        // As a row whose creation went out and whose answer never came.
        for (Kelm::LogEntryData &record : unwanted->records())
            record.setLogEntryID(-1);
        QVERIFY(written(&earlier));
        m_store->setDown(true);
        QVERIFY(earlier.removeEntry(unwanted->id()));
        earlier.writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(earlier.isWaitingForService(), 10000);
    }
    QCOMPARE(m_store->markers().size(), 2);

    // The next run sends the deletion: the marker goes, the other stays.
    QVERIFY(nextRun(*m_store, site, user));
    m_model->setWriteInterval(24 * 3600 * 1000);
    m_model->takeJournal();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->unsentCount(), 0, 10000);
    QVERIFY(settled(m_model));
    QCOMPARE(m_store->markers().size(), 1);
    QCOMPARE(m_store->markers().first().value("comment").toString(), QStringLiteral("kept"));
    QCOMPARE(m_store->requestCount("DELETE", "/log_entries"), 0);
}

void TestLoggingModel::remoteUpdateKeepsUnsentEdits()
{
    QVariantMap record{ { "capture_id", 7 }, { "comment", "old" }, { "name", "old name" }, { "in_time", tcText(10, 0, 1) } };
    const int dbId = m_store->addLog(record);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    const QModelIndex comment = m_model->indexOfDbEntry(dbId, LoggingModel::CommentColumn);
    QVERIFY(m_model->setData(comment, QStringLiteral("mine")));
    // Another client changes the name and the comment at the same moment.
    m_store->changeLog(dbId, { { "comment", "theirs" }, { "name", "their name" } });
    m_remote.clipLogEntryUpdated(7, dbId);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->index(comment.row(), LoggingModel::CommentColumn).data().toString(), QStringLiteral("mine"));
    QCOMPARE(m_model->index(comment.row(), LoggingModel::NameColumn).data().toString(), QStringLiteral("their name"));
    QVERIFY(written(m_model));
    const QVariantMap stored = m_store->logs().first();
    QCOMPARE(stored.value("comment").toString(), QStringLiteral("mine"));
    QCOMPARE(stored.value("name").toString(), QStringLiteral("their name"));
    QVERIFY(!m_model->entryAt(comment)->isModified());
    // An update for a row the model does not hold changes nothing.
    m_remote.clipLogEntryUpdated(7, 999);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
}

void TestLoggingModel::remoteAddAndDelete()
{
    // The "No." column numbers rows, so a removal renumbers the rows below it,
    // which the model tester takes for changed data.
    delete m_tester;
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QSignalSpy start(m_model, &LoggingModel::remoteLogEntryChangeStart);
    QSignalSpy end(m_model, &LoggingModel::remoteLogEntryChangeEnd);
    QVariantMap other{ { "capture_id", 7 }, { "comment", "from elsewhere" }, { "in_time", tcText(10, 0, 3) } };
    const int dbId = m_store->addLog(other);
    m_remote.clipLogEntryAdded(7, dbId);
    m_remote.clipLogEntryAdded(7, dbId);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(start.size(), 2);
    QCOMPARE(end.size(), 2);
    // Another capture's entries are not shown.
    QVariantMap foreign{ { "capture_id", 8 }, { "comment", "x" } };
    m_remote.clipLogEntryAdded(8, m_store->addLog(foreign));
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    m_remote.clipLogEntryDeleted(7, dbId);
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(m_model->pendingDeletions().isEmpty());
}

void TestLoggingModel::pendingThumbnailWaitsForItsUpload()
{
    // The files server, which serves every picture it is asked for.
    QImage uploaded(16, 9, QImage::Format_ARGB32);
    uploaded.fill(Qt::yellow);
    TestSupport::HttpStandIn files;
    QVERIFY(serveEveryPicture(files, uploaded));
    const auto restore = qScopeGuard(
        [] { ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress()); });

    // Another client's new entry, announced before its picture reached the server.
    m_model->setSequences({ logging({ 7 }) });
    const QVariantMap record{ { "capture_id", 7 }, { "comment", "new elsewhere" }, { "in_time", tcText(10, 0, 4) },
                              { "thumbnail", Kelm::LogEntryData::pendingThumbnailName() } };
    const int dbId = m_store->addLog(record);
    m_remote.clipLogEntryAdded(7, dbId);
    QTRY_VERIFY(m_model->indexOfDbEntry(dbId, LoggingModel::ThumbColumn).isValid());
    const QModelIndex thumb = m_model->indexOfDbEntry(dbId, LoggingModel::ThumbColumn);
    QCOMPARE(thumb.data(Qt::DecorationRole).value<QImage>(), ItemPainting::pendingThumbnail());
    QVERIFY(settled(m_model));
    QVERIFY(files.requests().isEmpty());

    // The picture arrives; the update message brings its name.
    m_store->changeLog(dbId, { { "thumbnail", "4e2a-thumb.png" } });
    m_remote.clipLogEntryUpdated(7, dbId);
    const auto shownImage = [&] {
        return m_model->index(thumb.row(), LoggingModel::ThumbColumn).data(Qt::DecorationRole).value<QImage>();
    };
    QTRY_COMPARE(shownImage().size(), uploaded.size());
    const QImage shown = shownImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::yellow));
    QCOMPARE(files.requests().size(), 1);
    QVERIFY2(files.requests().first().target.endsWith("4e2a-thumb.png"), files.requests().first().target.constData());
}

// Every change the service stores is announced, this client's own too. A row
// that holds the picture of the name announced keeps it: a fresh copy each
// time would leave the one it replaced to the undo steps that share it, a
// picture's worth of memory for every entry typed.
void TestLoggingModel::anAnnouncedChangeKeepsTheRowsPicture()
{
    QImage served(16, 9, QImage::Format_ARGB32);
    served.fill(Qt::blue);
    TestSupport::HttpStandIn files;
    QVERIFY(serveEveryPicture(files, served));
    const auto restore = qScopeGuard(
        [] { ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress()); });
    m_store->namePictures();

    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QImage grabbed(240, 180, QImage::Format_ARGB32);
    grabbed.fill(Qt::red);
    const int id = m_model->insertEntry(typed(1, QStringLiteral("typed")), -1);
    QVERIFY(id >= 0);
    QVERIFY(m_model->setData(m_model->indexOfEntry(id, LoggingModel::ThumbColumn), grabbed));
    QVERIFY(written(m_model));
    QCOMPARE(m_store->logs().size(), 1);
    const int dbId = m_store->logs().first().value("log_entry_id").toInt();
    QCOMPARE(m_store->logs().first().value("thumbnail").toString(), QStringLiteral("picture-%1.png").arg(dbId));
    const auto shown = [&] {
        return m_model->indexOfDbEntry(dbId, LoggingModel::ThumbColumn).data(Qt::DecorationRole).value<QImage>();
    };
    const qint64 kept = shown().cacheKey();
    QCOMPARE(shown().size(), grabbed.size());

    // The announcement of this client's own entry, then another's comment.
    m_remote.clipLogEntryUpdated(7, dbId);
    QVERIFY(settled(m_model));
    m_store->changeLog(dbId, { { "comment", "theirs" } });
    m_remote.clipLogEntryUpdated(7, dbId);
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->indexOfDbEntry(dbId, LoggingModel::CommentColumn).data().toString(), QStringLiteral("theirs"));
    QCOMPARE(shown().cacheKey(), kept);
    QCOMPARE(files.requests().size(), 0);

    // A picture under another name is another's: it is fetched and shown.
    m_store->changeLog(dbId, { { "thumbnail", "elsewhere.png" } });
    m_remote.clipLogEntryUpdated(7, dbId);
    QTRY_COMPARE(shown().size(), served.size());
    QCOMPARE(shown().pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(files.requests().size(), 1);
}

// Entries typed as the logging text types them (the entry at the first key with
// the player's picture; at Enter its comment and its out point), each stored,
// its picture uploaded and the change announced back; another clip opened every
// few entries and the first one opened again, its rows' pictures read from the
// files server. The window keeps every step until another template is chosen:
// no step here changes a picture, so the history holds none of its own.
void TestLoggingModel::aDayOfTypedEntriesKeepsNoPictureInTheHistory()
{
    m_store->namePictures();
    TestSupport::HttpStandIn files;
    QVERIFY(serveEveryPicture(files, frameAt(0).scaledToWidth(300)));
    const auto forgetFiles = qScopeGuard(
        [] { ServiceMonitor::instance()->setStaticHost(ServiceKind::FilesHttp, QHostAddress()); });
    WindowPanel window;
    Logging::Panel &panel = window.panel;
    StillPreview &player = window.player;
    LoggingModel *model = panel.model();
    model->connectRemoteChanges(&m_remote);

    constexpr int clips = 3;
    constexpr int entriesPerClip = 4;
    int seconds = 0;
    for (int capture = 7; capture < 7 + clips; ++capture) {
        panel.setSequence(logging({ capture }));
        QVERIFY(settled(model));
        for (int i = 0; i < entriesPerClip; ++i) {
            seconds += 10;
            player.now = Media::Timecode::fromFrames((10 * 3600 + seconds) * 25, m_rate);
            player.image = frameAt(seconds);
            QVERIFY(KelmUndoStack::instance()->push(new KelmCmdAddLog(player.now)));
            const int id = panel.currentEntry().id();
            QVERIFY(id > 0);
            QVERIFY(!panel.entry(id).record(-1).thumbnailImage().isNull());
            player.now = Media::Timecode::fromFrames((10 * 3600 + seconds + 4) * 25, m_rate);
            const LogListEntry entry = panel.entry(id);
            QVERIFY(KelmUndoStack::instance()->push(
                new KelmCmdUpdateLog(id, entry.name(), entry.event(), QStringLiteral("typed %1").arg(seconds))));
            QVERIFY(KelmUndoStack::instance()->push(
                new KelmCmdUpdateLog(id, entry.inTime(), player.now, entry.record(-1).thumbnailImage())));
            QVERIFY(written(model));
            const int dbId = panel.entry(id).logEntryId();
            QVERIFY(dbId > 0);
            QCOMPARE(panel.entry(id).thumbnailName(), QStringLiteral("picture-%1.png").arg(dbId));
            m_remote.clipLogEntryAdded(capture, dbId);
            m_remote.clipLogEntryUpdated(capture, dbId);
            QVERIFY(settled(model));
        }
    }
    QCOMPARE(m_store->logs().size(), clips * entriesPerClip);

    // The first clip again: its rows' pictures come from the files server.
    panel.setSequence(logging({ 7 }));
    QVERIFY(settled(model));
    QCOMPARE(model->rowCount(), entriesPerClip);
    for (int row = 0; row < model->rowCount(); ++row)
        model->index(row, LoggingModel::ThumbColumn).data(Qt::DecorationRole);
    QTRY_COMPARE(rowPictures(model).size(), entriesPerClip);

    const QHash<qint64, qint64> held = historyPictures();
    const QSet<qint64> shown = rowPictures(model);
    int own = 0;
    qint64 ownBytes = 0;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!shown.contains(it.key())) {
            ++own;
            ownBytes += it.value();
        }
    }
    qInfo() << "undo steps" << KelmUndoStack::instance()->count() << "hold" << held.size() << "pictures," << own
            << "of them no row's:" << ownBytes << "bytes";
    QCOMPARE(KelmUndoStack::instance()->count(), clips * entriesPerClip * 3);
    QCOMPARE(own, 0);
    QCOMPARE(ownBytes, qint64(0));

    // The history still works on the rows shown: the last entry of this clip
    // gets its comment back and keeps the picture it shows, unmarked.
    const LogListEntry last = *model->entryAt(model->index(entriesPerClip - 1, 0));
    const qint64 picture = last.record(-1).thumbnailImage().cacheKey();
    QVERIFY(KelmUndoStack::instance()->push(new KelmCmdUpdateLog(last.id(), QStringLiteral("changed again"))));
    QCOMPARE(panel.entry(last.id()).comment(), QStringLiteral("changed again"));
    KelmUndoStack::instance()->undo();
    QCOMPARE(panel.entry(last.id()).comment(), last.comment());
    QCOMPARE(panel.entry(last.id()).record(-1).thumbnailImage().cacheKey(), picture);
    QVERIFY(!panel.entry(last.id()).record(-1).isFieldModified(Kelm::LogEntryData::ThumbnailField));
}

void TestLoggingModel::rowsOfAClipLoggedAllDayKeepTheirPicturesSmall()
{
    m_store->namePictures();
    WindowPanel window;
    Logging::Panel &panel = window.panel;
    StillPreview &player = window.player;
    LoggingModel *model = panel.model();
    panel.setSequence(logging({ 7 }));
    QVERIFY(settled(model));
    // What the stand-in keeps of the requests is not the client's.
    m_store->server.setKeepRequests(false);

    // Enough rows that the pictures the window keeps decoded for the rows it
    // shows are small beside what the rows keep (a decoded picture: 200 KB).
    constexpr int entries = 300;
    const qint64 before = TestSupport::PeakMemory::restart();
    QList<int> ids;
    for (int i = 0; i < entries; ++i) {
        player.now = Media::Timecode::fromFrames((10 * 3600 + 10 * i) * 25, m_rate);
        player.image = frameAt(10 * i);
        QVERIFY(KelmUndoStack::instance()->push(new KelmCmdAddLog(player.now)));
        ids.append(panel.currentEntry().id());
        QVERIFY(written(model));
    }
    KelmUndoStack::instance()->clear();
    const qint64 perRow = (TestSupport::PeakMemory::restart() - before) / entries;
    qInfo() << "resident memory per row of one clip:" << perRow << "bytes;" << "a picture decoded"
            << frameAt(0).scaledToWidth(300, Qt::SmoothTransformation).sizeInBytes() << "bytes";
    QCOMPARE(model->rowCount(), entries);
    QVERIFY2(perRow < 96 * 1024, QByteArray::number(perRow));

    // Each row still shows the picture it was given, and the service got it unchanged.
    for (int i : { 0, entries / 2, entries - 1 }) {
        const QImage given = frameAt(10 * i).scaledToWidth(300, Qt::SmoothTransformation);
        const LogListEntry entry = panel.entry(ids.at(i));
        QCOMPARE(entry.record(-1).thumbnailImage(), given);
        const QModelIndex cell = model->indexOfEntry(entry.id(), LoggingModel::ThumbColumn);
        QCOMPARE(cell.data(Qt::DecorationRole).value<QImage>(), given);
        QCOMPARE(QImage::fromData(m_store->picture(entry.logEntryId()), "PNG").convertToFormat(given.format()),
                 given);
    }
}

void TestLoggingModel::markersGoThroughMarkerRoutes()
{
    // The "No." column numbers rows, so a removal renumbers the rows below it,
    // which the model tester takes for changed data.
    delete m_tester;
    QVariantMap marker{ { "sequence_id", 40 }, { "comment", "marker" }, { "in_time", tcText(10, 0, 1) } };
    const int dbId = m_store->addMarker(marker);
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40));
    m_model->setSequences({ sequence });
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    const QModelIndex comment = m_model->index(0, LoggingModel::CommentColumn);
    QVERIFY(m_model->setData(comment, QStringLiteral("edited")));
    QVERIFY(written(m_model));
    QCOMPARE(m_store->markers().first().value("comment").toString(), QStringLiteral("edited"));
    QVERIFY(m_model->removeEntry(m_model->entryAt(comment)->id()));
    QVERIFY(written(m_model));
    QVERIFY(m_store->markers().isEmpty());
    QCOMPARE(m_store->requestCount("PUT", "/log_entries"), 0);
    QCOMPARE(m_store->requestCount("DELETE", "/log_entries"), 0);
    QCOMPARE(m_store->requestCount("DELETE", "/sequence_markers/" + QByteArray::number(dbId)), 1);
}

// A database sequence of two stored entries of one clip: entry 101 plays clip
// frames 0-49 (timeline 0-49), entry 102 is trimmed to clip frames 110-149
// (timeline 50-89). A marker stored by its entry and its clip time there shows
// at its timeline time, In and Out alike, and moves when the entries change.
void TestLoggingModel::markersKeptByTheirEntryShowTheirTimelineTime_data()
{
    QTest::addColumn<int>("entryId");
    QTest::addColumn<int>("clipFrame");
    QTest::addColumn<int>("shownAt");        // timeline frame; -1 for no time
    QTest::addColumn<int>("afterTrim");      // once entry 101 starts 10 frames later
    QTest::addColumn<bool>("announced");     // added by another client after the load
    QTest::addColumn<bool>("entriesLater");  // the sequence's entries read after its markers
    QTest::newRow("first entry") << 101 << 25 << 25 << 15 << false << false;
    QTest::newRow("frame the trim takes away") << 101 << 5 << 5 << -1 << false << false;
    QTest::newRow("trimmed entry at its in point") << 102 << 110 << 50 << 40 << false << false;
    QTest::newRow("trimmed entry") << 102 << 130 << 70 << 60 << false << false;
    QTest::newRow("before the trimmed entry's in point") << 102 << 105 << -1 << -1 << false << false;
    QTest::newRow("entry the sequence does not have") << 999 << 10 << -1 << -1 << false << false;
    QTest::newRow("announced by another client") << 102 << 130 << 70 << 60 << true << false;
    QTest::newRow("entries read after the markers") << 102 << 130 << 70 << 60 << false << true;
}

void TestLoggingModel::markersKeptByTheirEntryShowTheirTimelineTime()
{
    QFETCH(int, entryId);
    QFETCH(int, clipFrame);
    QFETCH(int, shownAt);
    QFETCH(int, afterTrim);
    QFETCH(bool, announced);
    QFETCH(bool, entriesLater);
    constexpr int sequenceId = 40;
    const Kelm::ClipPtr clip(new Kelm::Clip(clipOf(7, QStringLiteral("clip"), Util::FileType::mov()), false));
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, sequenceId));
    // The marked entry comes first, then the other goes before it: a marker's
    // entry is known from the moment the sequence's entries change.
    const auto addEntries = [&] {
        const int ranges[][4] = { { 102, 110, 149, -1 }, { 101, 0, 49, 0 } };
        for (const auto &range : ranges) {
            Kelm::SequenceEntry entry(clip, clipTime(range[1]), clipTime(range[2]));
            entry.record().setSequenceEntryID(range[0]);
            sequence->insertEntry(entry, range[3]);
        }
    };
    if (!entriesLater)
        addEntries();
    const QVariantMap marker{ { "sequence_id", sequenceId },
                              { "sequence_entry_id", entryId },
                              { "time_in_sequence_entry", clipTime(clipFrame).toString(3) },
                              { "comment", "kept by its entry" } };
    const auto shown = [](int frame) {
        return frame < 0 ? Media::Timecode().toString(4) : seqTime(frame).toString(4);
    };
    const auto cell = [this](int column) { return m_model->index(0, column).data().toString(); };

    TestSupport::MessageLog log;
    int dbId = -1;
    if (!announced)
        dbId = m_store->addMarker(QVariantMap(marker));
    m_model->setSequences({ sequence });
    QVERIFY(settled(m_model));
    if (announced) {
        QCOMPARE(m_model->rowCount(), 0);
        dbId = m_store->addMarker(QVariantMap(marker));
        m_remote.clipLogEntryAdded(sequenceId, dbId);
        QVERIFY(settled(m_model));
    }
    QCOMPARE(m_model->rowCount(), 1);
    if (entriesLater) {
        // Nothing to place it by yet: no time, and nothing to warn of.
        QCOMPARE(cell(LoggingModel::InColumn), shown(-1));
        QVERIFY2(!log.contains(QtWarningMsg, "lies in no entry"), qPrintable(log.warningText()));
        addEntries();
    }
    QCOMPARE(cell(LoggingModel::InColumn), shown(shownAt));
    QCOMPARE(cell(LoggingModel::OutColumn), shown(shownAt));
    QCOMPARE(log.contains(QtWarningMsg, { "marker", QString::number(dbId), "lies in no entry" }), shownAt < 0);
    QVERIFY(!m_model->entryAt(m_model->index(0, 0))->isModified());

    // The first entry now starts ten clip frames later: the markers move with
    // the entries, and the timeline hears of each row that moved.
    QSignalSpy updated(KelmSignals::instance(), &KelmSignals::signalLogUpdated);
    sequence->setEntryStart(sequence->entryById(101), clipTime(10), false);
    QCOMPARE(cell(LoggingModel::InColumn), shown(afterTrim));
    QCOMPARE(cell(LoggingModel::OutColumn), shown(afterTrim));
    QCOMPARE(updated.size(), afterTrim == shownAt ? 0 : 1);
    // Where a marker lies is the server's to say: nothing is written back.
    QVERIFY(written(m_model));
    QCOMPARE(m_store->requestCount("PUT", "/"), 0);
    QCOMPARE(m_store->markers().first().value("time_in_sequence_entry").toString(), clipTime(clipFrame).toString(3));
}

void TestLoggingModel::cells()
{
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QVariantMap record{ { "capture_id", 7 }, { "rating", 4 }, { "in_time", tcText(10, 0, 1) } };
    const int dbId = m_store->addLog(record);
    m_remote.clipLogEntryAdded(7, dbId);
    QVERIFY(settled(m_model));
    LogListEntry open = typed(2, QStringLiteral("open"));
    m_model->insertEntry(open, -1);
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("001"));
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("%1").arg(dbId, 4, 10, QLatin1Char('0')));
    QCOMPARE(m_model->index(1, 1).data().toString(), QStringLiteral("-"));
    QCOMPARE(m_model->index(0, 0).data(LoggingModel::RatingColorRole).value<QColor>(), QColor(226, 255, 0));
    QCOMPARE(m_model->index(0, 5).data().toString(), QStringLiteral("10:00:01:00"));
    QCOMPARE(m_model->index(0, 8).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(m_model->index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(m_model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 128, 20));
    QCOMPARE(m_model->index(1, 8).data(Qt::ToolTipRole).toString(), QStringLiteral("<qt>open</qt>"));
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("In"));
    QCOMPARE(m_model->flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsDropEnabled));
    QVERIFY(!m_model->setData(m_model->index(0, 0), QStringLiteral("x")));
    // An unset out time edits as 00:00:00:00 at the target's rate.
    QCOMPARE(m_model->index(1, 6).data(Qt::EditRole).value<Media::Timecode>(), Media::Timecode(0, 0, 0, 0, m_rate));
}

void TestLoggingModel::rowsShowWhetherTheirRangeIsOnline_data()
{
    rangeStatusRows();
}

void TestLoggingModel::rowsShowWhetherTheirRangeIsOnline()
{
    QFETCH(bool, clipOnline);
    QFETCH(int, child);
    QFETCH(int, status);
    const RangeStatusClip clip(clipOnline, child);
    QVERIFY(clip.registered(child));
    Kelm::SequencePtr sequence = logging({ 7 });
    sequence->addEntry(clip.clip(), clipTime(0), clipTime(249), -1);
    m_model->setSequences({ sequence });
    QVERIFY(settled(m_model));
    LogListEntry entry = typed(1, QStringLiteral("range"));
    entry.setOutTime(Media::Timecode(10, 0, 3, 0, m_rate));
    const int id = m_model->insertEntry(entry, -1);
    QCOMPARE(m_model->indexOfEntry(id, LoggingModel::ThumbColumn).data(LoggingModel::StatusRole).toInt(), status);
}

void TestLoggingModel::timesStayInTheCapture_data()
{
    QTest::addColumn<bool>("withEnd");
    QTest::addColumn<int>("column");
    QTest::addColumn<Media::Timecode>("time");
    QTest::addColumn<bool>("accepted");
    const Media::FrameRate rate(25, 1, false);
    QTest::newRow("in inside") << true << 5 << Media::Timecode(10, 0, 1, 0, rate) << true;
    QTest::newRow("in before start") << true << 5 << Media::Timecode(9, 59, 0, 0, rate) << false;
    QTest::newRow("in after out") << true << 5 << Media::Timecode(10, 0, 30, 0, rate) << false;
    QTest::newRow("out after in") << true << 6 << Media::Timecode(10, 0, 30, 0, rate) << true;
    QTest::newRow("out before in") << true << 6 << Media::Timecode(10, 0, 5, 0, rate) << false;
    QTest::newRow("out past end") << true << 6 << Media::Timecode(11, 0, 1, 0, rate) << false;
    QTest::newRow("recording: in hours later") << false << 5 << Media::Timecode(15, 0, 0, 0, rate) << false;
    QTest::newRow("recording: out hours later") << false << 6 << Media::Timecode(15, 0, 0, 0, rate) << true;
    // A time without a rate clears the point, wherever the capture lies.
    QTest::newRow("in cleared") << true << 5 << Media::Timecode() << true;
    QTest::newRow("out cleared") << true << 6 << Media::Timecode() << true;
    QTest::newRow("recording: out cleared") << false << 6 << Media::Timecode() << true;
    QTest::newRow("mark outside") << true << 7 << Media::Timecode(12, 0, 0, 0, rate) << false;
}

void TestLoggingModel::timesStayInTheCapture()
{
    QFETCH(bool, withEnd);
    QFETCH(int, column);
    QFETCH(Media::Timecode, time);
    QFETCH(bool, accepted);
    m_model->setSequences({ logging({ 7 }, withEnd) });
    LogListEntry entry = typed(10, QStringLiteral("range"));
    entry.setOutTime(Media::Timecode(10, 0, 20, 0, m_rate));
    const int id = m_model->insertEntry(entry, -1);
    m_model->entryById(id)->clearModified();
    TestSupport::MessageLog log;
    QCOMPARE(m_model->setData(m_model->indexOfEntry(id, column), QVariant::fromValue(time)), accepted);
    QCOMPARE(m_model->entryById(id)->isModified(), accepted);
}

void TestLoggingModel::insertWithoutTargetIsRefused()
{
    TestSupport::MessageLog log;
    QCOMPARE(m_model->insertEntry(typed(1, QStringLiteral("nowhere")), -1), -1);
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(!log.warnings().filter("no logging target").isEmpty());
}

void TestLoggingModel::defaultsOfCustomFields()
{
    struct Defaults : Logging::LogDefaultValueProviderInterface
    {
        QVariant defaultValue(const QString &field, int captureId) override
        {
            if (field == QLatin1String("Count"))
                return captureId == 3 ? QVariant(QStringLiteral("12")) : QVariant(QStringLiteral("lots"));
            if (field == QLatin1String("Camera"))
                return QStringLiteral("cam %1").arg(captureId);
            return {};
        }
    } defaults;
    Kelm::CustomMetaDataFieldData count;
    count.setDbKey(QStringLiteral("count"));
    count.setName(QStringLiteral("Count"));
    count.setType(QMetaType::Int);
    count.setExtends(Kelm::CustomMetaDataField::Logs);
    Kelm::CustomMetaDataFieldData camera = count;
    camera.setDbKey(QStringLiteral("camera"));
    camera.setName(QStringLiteral("Camera"));
    camera.setType(QMetaType::QString);
    m_model->setFieldSource([=] { return QList<Kelm::CustomMetaDataFieldData>{ count, camera }; });
    m_model->setDefaultValueProvider(&defaults);
    m_model->setSequences({ logging({ 3, 4 }) });
    QCOMPARE(m_model->columnCount(), 14);
    QCOMPARE(m_model->headerData(12, Qt::Horizontal).toString(), QStringLiteral("Count"));
    TestSupport::MessageLog log;
    const int id = m_model->insertEntry(typed(1, QString()), -1);
    LogListEntry *entry = m_model->entryById(id);
    QCOMPARE(entry->customValues(3).value("count"), QVariant(12));
    QVERIFY(!entry->customValues(4).contains("count"));
    QCOMPARE(entry->customValues(4).value("camera").toString(), QStringLiteral("cam 4"));
    QCOMPARE(log.warnings().filter("was wrong type").size(), 1);
}

void TestLoggingModel::drops()
{
    auto mark = [this](const Media::Timecode &in, const Media::Timecode &out, Qt::GlobalColor colour) {
        QImage image(64, 36, QImage::Format_ARGB32);
        image.fill(colour);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("application/clip.mark.in.out"), Logging::ClipMark{ in, out, image }.write());
        return data;
    };
    const Media::Timecode in(10, 0, 1, 0, m_rate);
    const Media::Timecode out(10, 0, 4, 0, m_rate);
    QScopedPointer<QMimeData> first(mark(in, out, Qt::red));
    QVERIFY(!m_model->dropMimeData(first.data(), Qt::CopyAction, -1, -1, QModelIndex()));
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(m_model->dropMimeData(first.data(), Qt::CopyAction, -1, -1, QModelIndex()));
    QCOMPARE(m_model->rowCount(), 1);
    LogListEntry *entry = m_model->entryAt(m_model->index(0, 0));
    QCOMPARE(entry->inTime(), in);
    QCOMPARE(entry->record(-1).thumbnailImage().pixelColor(0, 0), QColor(Qt::red));
    // The same range again only changes the picture.
    QScopedPointer<QMimeData> again(mark(in, out, Qt::blue));
    QVERIFY(m_model->dropMimeData(again.data(), Qt::CopyAction, -1, -1, QModelIndex()));
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(entry->record(-1).thumbnailImage().pixelColor(0, 0), QColor(Qt::blue));
    // Files are handed on; a broken mark and a bare entry list are refused.
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a.mxf")) });
    QSignalSpy dropped(m_model, &LoggingModel::filesDropped);
    QVERIFY(m_model->dropMimeData(&files, Qt::CopyAction, -1, -1, QModelIndex()));
    QCOMPARE(dropped.size(), 1);
    QMimeData broken;
    broken.setData(QStringLiteral("application/clip.mark.in.out"), QByteArray("\0\0", 2));
    TestSupport::MessageLog log;
    QVERIFY(!m_model->dropMimeData(&broken, Qt::CopyAction, -1, -1, QModelIndex()));
    QMimeData list;
    list.setData(QStringLiteral("application/log.entry.list"), QByteArray(4, '\0'));
    QVERIFY(!m_model->dropMimeData(&list, Qt::CopyAction, -1, -1, QModelIndex()));
    QCOMPARE(m_model->rowCount(), 1);
    // Rows that lie in no clip of the target give no drag data.
    QVERIFY(!m_model->mimeData({ m_model->index(0, 0), m_model->index(0, 1) }));
    QCOMPARE(m_model->mimeTypes().first(), QStringLiteral("application/clip.mark.in.out"));
}

bool TestLoggingModel::oneDraggableRange()
{
    Kelm::SequencePtr sequence = logging({ 7 });
    sequence->addEntry(Kelm::ClipPtr(new Kelm::Clip(clipOf(7, QStringLiteral("clip"), Util::FileType::mov()), false)),
                       clipTime(0), clipTime(249), -1);
    m_model->setSequences({ sequence });
    if (!settled(m_model))
        return false;
    LogListEntry entry = typed(1, QStringLiteral("goal"));
    entry.setOutTime(Media::Timecode(10, 0, 3, 0, m_rate));
    return m_model->insertEntry(entry, -1) >= 0;
}

void TestLoggingModel::altDragCarriesTheRowsAsAPage_data()
{
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("pageMade");
    QTest::newRow("plain drag: the range's clip file") << false << true;
    QTest::newRow("alt: the page instead of clip files") << true << true;
    QTest::newRow("alt, no page made: no file") << true << false;
}

void TestLoggingModel::altDragCarriesTheRowsAsAPage()
{
    QFETCH(bool, alt);
    QFETCH(bool, pageMade);
    QVERIFY(oneDraggableRange());

    QTemporaryDir dir;
    const QString clipFile = dir.filePath(QStringLiteral("range.xml"));
    const QString page = dir.filePath(QStringLiteral("rows.html"));
    for (const QString &path : { clipFile, page }) {
        if (path == page && !pageMade)
            continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    int rangesAsked = 0;
    QList<QModelIndexList> pagesAsked;
    EditingSystemDrag::setRangeFile([&](int, int, const Media::Timecode &, const Media::Timecode &, const QString &,
                                        const QString &) {
        ++rangesAsked;
        return clipFile;
    });
    // The rows are read at the drag's start; the page is written off the
    // window's thread, so that the drag starts at once.
    std::atomic<QThread *> pageWriter{ nullptr };
    EditingSystemDrag::setHtmlPage([&](const QAbstractItemModel *from, const QModelIndexList &indexes) {
        if (from == m_model)
            pagesAsked.append(indexes);
        return [page, &pageWriter] {
            pageWriter = QThread::currentThread();
            return page;
        };
    });
    EditingSystemDrag::setPlainText([&](const QAbstractItemModel *from, const QModelIndexList &indexes) {
        return from == m_model && indexes.size() == 3 ? QStringLiteral("rows as text") : QString();
    });
    const auto unregister = qScopeGuard([] {
        EditingSystemDrag::setRangeFile({});
        EditingSystemDrag::setHtmlPage({});
        EditingSystemDrag::setPlainText({});
    });
    const QModelIndexList row{ m_model->index(0, 0), m_model->index(0, 1), m_model->index(0, 8) };
    TestSupport::MessageLog log;
    QScopedPointer<QMimeData> data;
    if (alt) {
        TestSupport::AltHeld held;
        data.reset(m_model->mimeData(row));
    } else {
        data.reset(m_model->mimeData(row));
    }
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("application/log.entry.list")));
    QList<QUrl> urls;
    if (!alt)
        urls.append(QUrl::fromLocalFile(clipFile));
    else if (pageMade)
        urls.append(QUrl::fromLocalFile(page));
    QCOMPARE(data->urls(), urls);
    QCOMPARE(rangesAsked, alt ? 0 : 1);
    QCOMPARE(pagesAsked, alt ? QList<QModelIndexList>{ row } : QList<QModelIndexList>{});
    if (alt)
        QVERIFY(pageWriter.load() && pageWriter.load() != QThread::currentThread());
    QCOMPARE(log.contains(QtWarningMsg, "Failed to create a html file:"), alt && !pageMade);
    // Only the Alt drag carries the rows as text, page or no page.
    QCOMPARE(data->formats().contains(QStringLiteral("text/plain")), alt);
    if (alt)
        QCOMPARE(data->text(), QStringLiteral("rows as text"));
}

// The range's interchange file waits for the servers (its clip, markers and
// fields): the drag starts at once with what the rows hold, a drop waits a
// bounded time and goes without the file, and the file travels once written.
void TestLoggingModel::rangeFilesOfAHeldServiceDoNotHoldTheDrag()
{
    QVERIFY(oneDraggableRange());

    QTemporaryDir dir;
    const QString clipFile = dir.filePath(QStringLiteral("range.xml"));
    QSemaphore asked;
    QSemaphore held;
    EditingSystemDrag::setRangeFile([&](int, int, const Media::Timecode &, const Media::Timecode &, const QString &,
                                        const QString &) {
        asked.release();
        held.acquire(); // the servers answer only when the test lets them
        QFile file(clipFile);
        return file.open(QIODevice::WriteOnly) ? clipFile : QString();
    });
    const auto unregister = qScopeGuard([&] {
        held.release(100);
        Util::BackgroundWork::endAllRuns(10000);
        EditingSystemDrag::setRangeFile({});
    });
    const QModelIndexList row{ m_model->index(0, 0), m_model->index(0, 1) };
    TestSupport::EventLoopGap gap;
    QScopedPointer<QMimeData> data(m_model->mimeData(row));
    QVERIFY(data);
    QVERIFY(asked.tryAcquire(1, 10000));
    QVERIFY(data->hasFormat(QStringLiteral("application/log.entry.list")));
    // Offered while on its way, so that the target takes the drop.
    QVERIFY(data->hasUrls());
    {
        TestSupport::MessageLog log;
        QCOMPARE(data->urls(), QList<QUrl>());
        QVERIFY(log.contains(QtWarningMsg, "dropped without them"));
    }
    QVERIFY(!data->hasUrls());
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));

    held.release();
    auto *promised = qobject_cast<PromisedDragFiles *>(data.data());
    QVERIFY(promised);
    QVERIFY(promised->waitForFiles(10000));
    QCOMPARE(data->urls(), QList<QUrl>{ QUrl::fromLocalFile(clipFile) });
}

void TestLoggingModel::systemMessagesReachTheModel()
{
    delete m_tester; // the removal below renumbers the rows
    Logging::LogEntryMessages messages;
    m_model->connectRemoteChanges(&messages);
    m_model->setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model));
    QVariantMap other{ { "capture_id", 7 }, { "comment", "elsewhere" }, { "in_time", tcText(10, 0, 3) } };
    const int dbId = m_store->addLog(other);
    TestSupport::MessageLog log;
    for (const QVariant &bad : { QVariant(QStringLiteral("seven")), QVariant(-7), QVariant(qint64(1) << 40), QVariant() })
        QVERIFY(!messages.handleMessage(QStringLiteral("capture:logging:added"),
                                        QVariantMap{ { "capture_id", bad }, { "log_entry_id", dbId } }));
    QVERIFY(!messages.handleMessage(QStringLiteral("capture:logging:renamed"),
                                    QVariantMap{ { "capture_id", 7 }, { "log_entry_id", dbId } }));
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(messages.handleMessage(QStringLiteral("capture:logging:added"),
                                   QVariantMap{ { "capture_id", 7 }, { "log_entry_id", dbId } }));
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->rowCount(), 1);
    m_store->changeLog(dbId, { { "comment", "changed" } });
    QVERIFY(messages.handleMessage(QStringLiteral("capture:logging:updated"),
                                   QVariantMap{ { "capture_id", 7.0 }, { "log_entry_id", double(dbId) } }));
    QVERIFY(settled(m_model));
    QCOMPARE(m_model->index(0, LoggingModel::CommentColumn).data().toString(), QStringLiteral("changed"));
    QVERIFY(messages.handleMessage(QStringLiteral("capture:logging:deleted"),
                                   QVariantMap{ { "capture_id", 7 }, { "log_entry_id", dbId } }));
    QCOMPARE(m_model->rowCount(), 0);
}

void TestLoggingModel::twoClientsOnOneStore()
{
    delete m_tester;
    // A second client on the same service; the announcements reach both, as the
    // servers' messages do.
    Logging::LogEntryMessages here;
    Logging::LogEntryMessages there;
    m_model->connectRemoteChanges(&here);
    Logging::KelmLogDataProvider otherProvider;
    LoggingModel other;
    other.setDataProvider(&otherProvider);
    other.connectRemoteChanges(&there);
    other.setWriteInterval(24 * 3600 * 1000);
    auto deliver = [&] {
        for (const auto &message : m_store->takeAnnouncements()) {
            here.handleMessage(message.first, message.second);
            there.handleMessage(message.first, message.second);
        }
        return settled(m_model) && settled(&other);
    };
    m_model->setSequences({ logging({ 7 }) });
    other.setSequences({ logging({ 7 }) });
    QVERIFY(settled(m_model) && settled(&other));
    const int id = m_model->insertEntry(typed(3, QStringLiteral("from here")), -1);
    QVERIFY(written(m_model));
    QVERIFY(deliver());
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(other.rowCount(), 1);
    QCOMPARE(other.index(0, LoggingModel::CommentColumn).data().toString(), QStringLiteral("from here"));
    // Both change the entry before either writes: each keeps its own unsent field
    // and takes the other's once it is announced.
    const int dbId = m_model->entryById(id)->logEntryId();
    QVERIFY(m_model->setData(m_model->indexOfDbEntry(dbId, LoggingModel::NameColumn), QStringLiteral("name here")));
    QVERIFY(other.setData(other.indexOfDbEntry(dbId, LoggingModel::CommentColumn), QStringLiteral("comment there")));
    QVERIFY(written(&other));
    QVERIFY(deliver());
    QVERIFY(written(m_model));
    QVERIFY(deliver());
    for (LoggingModel *model : { m_model, &other }) {
        QCOMPARE(model->index(0, LoggingModel::NameColumn).data().toString(), QStringLiteral("name here"));
        QCOMPARE(model->index(0, LoggingModel::CommentColumn).data().toString(), QStringLiteral("comment there"));
    }
    QCOMPARE(m_store->logs().size(), 1);
    QCOMPARE(m_store->logs().first().value("name").toString(), QStringLiteral("name here"));
    QCOMPARE(m_store->logs().first().value("comment").toString(), QStringLiteral("comment there"));
    // A removal there is announced and leaves this table too.
    QVERIFY(other.removeEntry(other.entryAt(other.index(0, 0))->id()));
    QVERIFY(written(&other));
    QVERIFY(deliver());
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(m_store->logs().isEmpty());
}

QTEST_MAIN(TestLoggingModel)
#include "tst_loggingmodel.moc"
