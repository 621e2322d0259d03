// Live logging through the logging table: the captures chosen in the capture
// view become one logging sequence; an entry typed against several captures is
// stored once for each of them on the metadata service stand-in, also when the
// server took some of them only; the same captures again keep the target;
// the start the database holds for the first capture wins over the reported one.

#include "logstore.h"
#include "stillpreview.h"

#include "clients/json/kelmapi.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/loggingmodel.h"
#include "logging/panel.h"
#include "util/settings.h"
#include "widgets/kelmundostack.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

using Logging::Panel;

namespace {

const Media::FrameRate rate(25, 1, false);

CaptureDescription capture(int id, const QString &clip, int startHour)
{
    CaptureDescription description;
    description.captureId = id;
    description.clipName = clip;
    description.sourceNames = QStringList{ QStringLiteral("cam %1").arg(id) };
    description.start = Media::Timecode(startHour, 0, 0, 0, rate);
    return description;
}

//! A write pass of the panel's table, waited for.
bool written(Panel *panel)
{
    panel->model()->writeChanges();
    return QTest::qWaitFor([panel] { return panel->model()->isIdle(); }, 10000);
}

QList<int> storedCaptures(LogStore &store)
{
    QList<int> captures;
    for (const QVariantMap &record : store.logs())
        captures.append(record.value("capture_id").toInt());
    std::sort(captures.begin(), captures.end());
    return captures;
}

} // namespace

class TestPanelLiveCaptures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
        KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
        Logging::LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    }

    void init()
    {
        m_store.reset(new LogStore);
        QVERIFY(m_store->start());
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_store->server.port(), 0);
        m_container.reset(new QWidget);
        m_panel.reset(new Panel(m_container.data()));
        Logging::LogList::setInstance(m_panel.data());
        m_panel->setDataProvider(&m_provider);
        m_panel->model()->setWriteInterval(24 * 3600 * 1000);
        m_panel->setInterface(&m_player);
    }

    void cleanup()
    {
        Panel::setCaptureStartSource(nullptr);
        KelmUndoStack::instance()->clear();
        Logging::LogList::setInstance(nullptr);
        m_panel.reset();
        m_container.reset();
        m_store.reset();
    }

    void chosenCapturesBecomeTheTarget_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("one capture") << QList<int>{ 7 };
        QTest::newRow("ganged") << QList<int>{ 3, 4, 5 };
    }

    void chosenCapturesBecomeTheTarget()
    {
        QFETCH(QList<int>, ids);
        QList<CaptureDescription> captures;
        for (int id : ids)
            captures.append(capture(id, QStringLiteral("clip %1").arg(id), 10 + captures.size()));
        const Kelm::SequencePtr sequence = m_panel->setLiveCaptures(captures);
        QVERIFY(sequence);
        QCOMPARE(m_panel->sequence(), sequence);
        QCOMPARE(sequence->type(), int(Kelm::Sequence::SEQUENCE_LOGGING));
        QCOMPARE(ids.size() == 1 ? QList<int>{ sequence->logID() } : sequence->logIDs(), ids);
        // Named after the last capture and starting where it starts.
        QCOMPARE(sequence->sequenceName(), captures.last().clipName);
        QCOMPARE(sequence->startTimecode(), captures.last().start);

        // An entry typed now is stored once for every capture.
        m_player.now = captures.last().start + 25;
        m_panel->addLogAtCurrentTime(false);
        QCOMPARE(m_panel->entryCount(), 1);
        QVERIFY(written(m_panel.data()));
        QCOMPARE(storedCaptures(*m_store), ids);

        // The same captures again keep the target and its rows.
        QCOMPARE(m_panel->setLiveCaptures(captures), sequence);
        QCOMPARE(m_panel->entryCount(), 1);
        // No captures: no target.
        QVERIFY(!m_panel->setLiveCaptures({}));
        QVERIFY(!m_panel->sequence());
        QVERIFY(m_panel->liveCaptures().isEmpty());
    }

    void theDatabaseStartWins_data()
    {
        QTest::addColumn<Media::Timecode>("stored");
        QTest::addColumn<bool>("otherTargetFirst");
        QTest::addColumn<Media::Timecode>("expected");
        const Media::Timecode reported(10, 0, 0, 0, rate);
        const Media::Timecode database(9, 59, 58, 12, rate);
        QTest::newRow("none stored") << Media::Timecode() << false << reported;
        QTest::newRow("same as reported") << reported << false << reported;
        QTest::newRow("database differs") << database << false << database;
        QTest::newRow("answer for a former target") << database << true << reported;
    }

    void theDatabaseStartWins()
    {
        QFETCH(Media::Timecode, stored);
        QFETCH(bool, otherTargetFirst);
        QFETCH(Media::Timecode, expected);
        QSemaphore answer;
        std::atomic<int> askedFor{ 0 };
        Panel::setCaptureStartSource([&](int captureId) {
            askedFor = captureId;
            answer.acquire();
            return captureId == 3 ? stored : Media::Timecode();
        });
        const Media::Timecode reported = capture(4, "b", 10).start;
        if (stored.isValid() && stored == reported)
            QTest::ignoreMessage(QtDebugMsg, "start timecode for capture matches that in the database");
        // The first capture's start is asked for; the name and reported start are the last one's.
        const Kelm::SequencePtr sequence = m_panel->setLiveCaptures({ capture(3, "a", 10), capture(4, "b", 10) });
        QVERIFY(sequence);
        QCOMPARE(sequence->startTimecode(), reported);
        QTRY_COMPARE_WITH_TIMEOUT(askedFor.load(), 3, 30000);
        if (otherTargetFirst)
            m_panel->setLiveCaptures({ capture(5, "c", 11) });
        answer.release(2);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(sequence->startTimecode(), expected);
        if (otherTargetFirst)
            QCOMPARE(m_panel->sequence()->startTimecode(), capture(5, "c", 11).start);
    }

    void partialFailureRepostsOnlyTheFailedCaptures()
    {
        m_panel->setLiveCaptures({ capture(3, "a", 10), capture(4, "b", 10), capture(5, "c", 10) });
        m_player.now = Media::Timecode(10, 0, 2, 0, rate);
        m_panel->addLogAtCurrentTime(false);
        // Not taken (a status the client does not repeat by itself, and no
        // refusal, which would be final): the next pass posts that capture's
        // record again, and only that one.
        m_store->failPosts(1, { 4 }, 502);
        QVERIFY(written(m_panel.data()));
        QCOMPARE(storedCaptures(*m_store), (QList<int>{ 3, 5 }));
        QVERIFY(written(m_panel.data()));
        QVERIFY(written(m_panel.data()));
        QCOMPARE(storedCaptures(*m_store), (QList<int>{ 3, 4, 5 }));
        QCOMPARE(m_store->requestCount("POST", "/log_entries"), 4);
    }

    void anotherTargetEndsLiveLogging()
    {
        const QList<CaptureDescription> captures{ capture(3, "a", 10), capture(4, "b", 10) };
        const Kelm::SequencePtr live = m_panel->setLiveCaptures(captures);
        Kelm::SequencePtr file(new Kelm::Sequence(QList<int>{ 9 }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
        m_panel->setSequence(file);
        QVERIFY(m_panel->liveCaptures().isEmpty());
        // Choosing the former captures again is a change: they get a target of their own.
        const Kelm::SequencePtr again = m_panel->setLiveCaptures(captures);
        QVERIFY(again && again != live && again != file);
        QCOMPARE(m_panel->sequence(), again);
        QCOMPARE(again->logIDs(), (QList<int>{ 3, 4 }));
    }

private:
    Logging::KelmLogDataProvider m_provider;
    StillPreview m_player;
    QScopedPointer<LogStore> m_store;
    QScopedPointer<QWidget> m_container;
    QScopedPointer<Panel> m_panel;
};

QTEST_MAIN(TestPanelLiveCaptures)
#include "tst_panellivecaptures.moc"
