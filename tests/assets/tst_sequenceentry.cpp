#include "assets/assetregister.h"
#include "assets/sequenceentry.h"
#include "assets/unsentedits.h"
#include "assetsfixture.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "util/retrydelay.h"
#include "util/usernotices.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSet>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <ctime>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::SequenceEntry;
using TestSupport::HttpStandIn;
using TestSupport::MessageLog;

class TestSequenceEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesAreValidOnlyOnceKeyed();
    void openEndFollowsTheClip();
    void settersMarkAndSendByMode();
    void sendAtOnceNeverHoldsTheWindow();
    void sendAtOnceOutlastsFailures();
    void aFailingServiceWithTheProductsPausesNeverHoldsTheWindow();
    void aFailedSendWaitsOrIsGivenUp_data();
    void aFailedSendWaitsOrIsGivenUp();
    void anEarlierRunsChangeYieldsToThisRunsSends();
    void keysAreUniqueAcrossThreads();

private:
    AssetsFixture m_fixture;
};

void TestSequenceEntry::initTestCase()
{
    QVERIFY(m_fixture.start());
    m_fixture.server.addRoute("PUT", "/sequence_entries/*", { HttpStandIn::json(QVariantMap()) });
}

void TestSequenceEntry::entriesAreValidOnlyOnceKeyed()
{
    ClipPtr clip = Clip::fromData(clipWithVideo(1, "c", QString()));
    MessageLog log;
    SequenceEntry outside(clip, Media::Timecode(9, 0, 0, 0, pal), Media::Timecode(10, 0, 1, 0, pal));
    QVERIFY(log.contains(QtWarningMsg, "invalid start time for sequence entry"));
    QVERIFY(!log.contains(QtWarningMsg, "invalid end time for sequence entry"));
    QVERIFY(!SequenceEntry().isValid());
    QVERIFY(!outside.isValid());
    outside.setKey(SequenceEntry::nextKey());
    QVERIFY(outside.isValid());
    SequenceEntry copy = outside;
    copy.setInTimecode(Media::Timecode(10, 0, 0, 5, pal), 0);
    QVERIFY(copy == outside);
    QVERIFY(!(SequenceEntry(outside.key() + 1) == outside));
    QCOMPARE(outside.name(), QString("c"));
}

void TestSequenceEntry::openEndFollowsTheClip()
{
    ClipPtr clip = Clip::fromData(clipWithVideo(2, "c", QString()));
    SequenceEntry entry(clip, Media::Timecode(10, 0, 1, 0, pal), Media::Timecode());
    QCOMPARE(entry.outTimecode(), clip->endTimecode());
    clip->setTimecodeEnd(Media::Timecode(10, 0, 20, 0, pal));
    QCOMPARE(entry.outTimecode(), Media::Timecode(10, 0, 20, 0, pal));
    // Both ends are in the clip's own timecode.
    QCOMPARE(entry.period(), Media::TimecodePeriod(Media::Timecode(10, 0, 1, 0, pal), Media::Timecode(10, 0, 20, 0, pal)));
}

void TestSequenceEntry::settersMarkAndSendByMode()
{
    Kelm::SequenceEntryData record(3, Media::Timecode(10, 0, 0, 0, pal), Media::Timecode(10, 0, 5, 0, pal), "n",
                                   QString(), QString());
    record.setSequenceEntryID(50);
    record.clearModified();
    SequenceEntry entry(record);
    m_fixture.server.clearRequests();
    QVERIFY(entry.update()); // unchanged: no call
    entry.setOutTimecode(record.end(), 1);
    QVERIFY(!entry.isModified());
    entry.setName("later", 0);
    QVERIFY(entry.isModified());
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/sequence_entries/").size(), 0);
    entry.setOutTimecode(Media::Timecode(10, 0, 6, 0, pal), 1);
    QTRY_COMPARE(requestsUnder(m_fixture.server, "PUT", "/sequence_entries/").size(), 1);
    const auto puts = requestsUnder(m_fixture.server, "PUT", "/sequence_entries/");
    QCOMPARE(puts.first().target, QByteArray("/sequence_entries/50"));
    QVERIFY(!entry.isModified());
    SequenceEntry unsaved(ClipPtr(), Media::Timecode(), Media::Timecode(), "x", QImage(), QString());
    unsaved.setName("y", 0);
    MessageLog log;
    QVERIFY(!unsaved.update());
    QVERIFY(log.contains(QtWarningMsg, "SequenceEntry::update: can update when it hasn't been added"));
}

namespace {

Kelm::SequenceEntryData storedEntry(int id)
{
    Kelm::SequenceEntryData record(3, Media::Timecode(10, 0, 0, 0, pal), Media::Timecode(10, 0, 5, 0, pal), "n",
                                   QString(), QString());
    record.setSequenceEntryID(id);
    record.clearModified();
    return record;
}

QString sentEnd(const TestSupport::HttpStandInRequest &request)
{
    return requestJson(request).toMap().value("end").toString();
}

// The product's retries, with their pauses recorded instead of slept unless the
// product's own pauses are asked for. The service's routes are the test's own meanwhile.
struct ClientRetries
{
    enum Pauses { Skipped, Slept };
    explicit ClientRetries(HttpStandIn &server, Pauses pauses = Skipped)
        : server(server),
          previous(Util::setRetrySleeper(pauses == Skipped ? Util::RetrySleeper([](quint64) {}) : Util::RetrySleeper()))
    {
        KelmAPI::instance()->setRetry(true);
        server.clearRoutes();
    }
    ~ClientRetries()
    {
        KelmAPI::instance()->setRetry(false);
        Util::setRetrySleeper(previous);
        server.clearRoutes();
        server.addRoute("PUT", "/sequence_entries/*", { HttpStandIn::json(QVariantMap()) });
    }
    HttpStandIn &server;
    Util::RetrySleeper previous;
};

} // namespace

// A trim sent at once from the window goes out on the register's thread: the
// setter returns while the service still sits on its answer.
void TestSequenceEntry::sendAtOnceNeverHoldsTheWindow()
{
    ClientRetries retries(m_fixture.server);
    QSemaphore answer;
    m_fixture.server.addRoute("PUT", "/sequence_entries/61", [&answer](const TestSupport::HttpStandInRequest &) {
        answer.tryAcquire(1, 30000);
        return HttpStandIn::json(QVariantMap());
    });
    const auto release = qScopeGuard([&answer] { answer.release(100); });
    m_fixture.server.clearRequests();
    SequenceEntry entry(storedEntry(61));
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    entry.setOutTimecode(Media::Timecode(10, 0, 4, 0, pal), 1);
    QTRY_COMPARE(m_fixture.server.requests("PUT", "/sequence_entries/61").size(), 1);
    const qint64 took = clock.elapsed();
    QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the setter took %1 ms").arg(took)));
    QVERIFY(gap.longest() < TestSupport::guiStallLimitMs);
    // The change is the register thread's to send: this copy has nothing left to send.
    QVERIFY(!entry.isModified());
    answer.release();
    QVERIFY(registerThreadCaughtUp());
    const auto puts = m_fixture.server.requests("PUT", "/sequence_entries/61");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(sentEnd(puts.first()), Media::Timecode(10, 0, 4, 0, pal).toString(Media::Timecode::FormatWithRate));
}

// The service fails longer than the client's own retries: the trim is sent again
// until it is taken; a newer trim of the entry is never overwritten by an older
// one that failed; a refusal is given up with a warning.
void TestSequenceEntry::sendAtOnceOutlastsFailures()
{
    ClientRetries retries(m_fixture.server);
    QSemaphore firstHeld;
    std::atomic<int> attempts{ 0 };
    std::atomic<bool> refuse{ false };
    m_fixture.server.addRoute("PUT", "/sequence_entries/62", [&](const TestSupport::HttpStandInRequest &) {
        const int attempt = ++attempts;
        if (attempt == 1)
            firstHeld.tryAcquire(1, 30000);
        TestSupport::HttpStandInReply reply = HttpStandIn::json(QVariantMap());
        if (attempt <= 8 || refuse)
            reply.status = refuse ? 403 : 500;
        return reply;
    });
    const auto release = qScopeGuard([&firstHeld] { firstHeld.release(100); });
    m_fixture.server.clearRequests();
    SequenceEntry entry(storedEntry(62));
    const Media::Timecode older(10, 0, 3, 0, pal);
    const Media::Timecode newer(10, 0, 2, 0, pal);
    entry.setOutTimecode(older, 1);
    QTRY_COMPARE(int(attempts), 1);
    // The newer trim is asked for while the older one waits for its answer.
    entry.setOutTimecode(newer, 1);
    firstHeld.release();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture.server.requests("PUT", "/sequence_entries/62").isEmpty()
                                 && int(attempts) > 8,
                             30000);
    QVERIFY(registerThreadCaughtUp());
    QVERIFY(registerThreadCaughtUp());
    const auto puts = m_fixture.server.requests("PUT", "/sequence_entries/62");
    QVERIFY(puts.size() > 8);
    // What the service took last is the newer trim.
    QCOMPARE(sentEnd(puts.last()), newer.toString(Media::Timecode::FormatWithRate));
    const int settled = puts.size();
    QVERIFY(registerThreadCaughtUp());
    QCOMPARE(m_fixture.server.requests("PUT", "/sequence_entries/62").size(), settled);

    refuse = true;
    MessageLog log;
    entry.setOutTimecode(older, 1);
    QTRY_VERIFY(log.contains(QtWarningMsg, "SequenceEntry::update: the server did not take entry"));
    QVERIFY(registerThreadCaughtUp());
    QCOMPARE(m_fixture.server.requests("PUT", "/sequence_entries/62").size(), settled + 1);
}

// With the product's own retries and pauses (the first is 5 s), a service that
// fails once holds the register's thread for that pause, never the window, and
// the trim is taken when the service answers again.
void TestSequenceEntry::aFailingServiceWithTheProductsPausesNeverHoldsTheWindow()
{
    ClientRetries retries(m_fixture.server, ClientRetries::Slept);
    std::atomic<int> attempts{ 0 };
    m_fixture.server.addRoute("PUT", "/sequence_entries/63", [&attempts](const TestSupport::HttpStandInRequest &) {
        TestSupport::HttpStandInReply reply = HttpStandIn::json(QVariantMap());
        if (++attempts == 1)
            reply.status = 503;
        return reply;
    });
    m_fixture.server.clearRequests();
    SequenceEntry entry(storedEntry(63));
    TestSupport::EventLoopGap gap;
    const Media::Timecode trimmed(10, 0, 1, 0, pal);
    entry.setOutTimecode(trimmed, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(attempts), 2, 60000);
    QVERIFY(registerThreadCaughtUp());
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    const auto puts = m_fixture.server.requests("PUT", "/sequence_entries/63");
    QCOMPARE(puts.size(), 2);
    QCOMPARE(sentEnd(puts.last()), trimmed.toString(Media::Timecode::FormatWithRate));
}

namespace {

// The retry pauses of the register's thread on the test's own clock: each pause
// the product asks for is added to it, and lasts a millisecond of real time.
struct InjectedPauses
{
    InjectedPauses()
        : previous(Util::setRetryTimer([this](quint64 seconds, QObject *context, std::function<void()> then) {
              {
                  QMutexLocker lock(&mutex);
                  asked.append(seconds);
              }
              clockSeconds += seconds;
              QTimer::singleShot(1, context, std::move(then));
          }))
    {
    }
    ~InjectedPauses() { Util::setRetryTimer(previous); }
    QList<quint64> pauses()
    {
        QMutexLocker lock(&mutex);
        return asked;
    }
    QMutex mutex;
    QList<quint64> asked;
    std::atomic<quint64> clockSeconds{ 0 };
    Util::RetryTimer previous;
};

// Processor time the register's thread has used, read on that thread.
qint64 registerThreadCpuMs()
{
    std::atomic<qint64> used{ -1 };
    Kelm::AssetRegister::instance()->post([&used] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        used = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    });
    QTest::qWaitFor([&used] { return used.load() >= 0; }, 60000);
    return used.load();
}

bool listedUnsent(int entryId, const Media::Timecode &end)
{
    for (const QVariant &item : Kelm::UnsentEdits::collect({})) {
        Kelm::SequenceEntryData record;
        if (Kelm::UnsentEdits::isSequenceEntryItem(item.toMap())
            && Kelm::UnsentEdits::sequenceEntryFromItem(item.toMap(), &record) && record.sequenceEntryID() == entryId)
            return record.end() == end && record.isFieldModified(Kelm::SequenceEntryData::EndField);
    }
    return false;
}

} // namespace

void TestSequenceEntry::aFailedSendWaitsOrIsGivenUp_data()
{
    QTest::addColumn<int>("entryId");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("givenUp");
    QTest::newRow("not found") << 71 << 404 << true;
    QTest::newRow("bad request") << 72 << 400 << true;
    QTest::newRow("bad gateway") << 73 << 502 << false;
    QTest::newRow("too many requests") << 74 << 429 << false;
}

// A trim the service fails is tried again only after the product's retry pause,
// growing with each failure, while newer work goes through; a refusal for good
// is final: given up with one warning, told to the user and not kept among the
// unsent changes (a later run would only be refused again). Either way the
// register's thread does not spin.
void TestSequenceEntry::aFailedSendWaitsOrIsGivenUp()
{
    QFETCH(int, entryId);
    QFETCH(int, status);
    QFETCH(bool, givenUp);
    ClientRetries retries(m_fixture.server);
    InjectedPauses pauses;
    const QByteArray path = "/sequence_entries/" + QByteArray::number(entryId);
    std::atomic<bool> failing{ true };
    m_fixture.server.addRoute("PUT", path, [&failing, status](const TestSupport::HttpStandInRequest &) {
        TestSupport::HttpStandInReply reply = HttpStandIn::json(QVariantMap{ { "error", "no" } });
        if (failing)
            reply.status = status;
        return reply;
    });
    m_fixture.server.addRoute("PUT", "/sequence_entries/70", { HttpStandIn::json(QVariantMap()) });
    m_fixture.server.clearRequests();
    const qint64 cpuBefore = registerThreadCpuMs();
    MessageLog log;
    QSignalSpy refusals(Util::UserNotices::instance(), &Util::UserNotices::refused);
    SequenceEntry entry(storedEntry(entryId));
    const Media::Timecode trimmed(10, 0, 3, 0, pal);
    entry.setOutTimecode(trimmed, 1);
    // Newer work of another entry is taken while this one fails.
    SequenceEntry other(storedEntry(70));
    other.setOutTimecode(trimmed, 1);
    QTRY_COMPARE(m_fixture.server.requests("PUT", "/sequence_entries/70").size(), 1);
    const auto sends = [&] { return m_fixture.server.requests("PUT", path).size(); };
    if (givenUp) {
        QTRY_VERIFY(log.contains(QtWarningMsg, "SequenceEntry::update: the server did not take entry"));
        QVERIFY(registerThreadCaughtUp());
        QVERIFY(registerThreadCaughtUp());
        QCOMPARE(sends(), 1);
        const QStringList warned = log.warnings().filter("did not take entry");
        QCOMPARE(warned.size(), 1);
        QVERIFY2(warned.first().contains(QString::number(entryId)), qPrintable(warned.first()));
        QVERIFY(pauses.pauses().isEmpty());
        QVERIFY(!listedUnsent(entryId, trimmed));
        QTRY_COMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().at(1).toString().contains(QString::number(status)),
                 qPrintable(refusals.first().at(1).toString()));
    } else {
        // Ten minutes of the product's time.
        QTRY_VERIFY_WITH_TIMEOUT(pauses.clockSeconds.load() >= 600, 30000);
        const QList<quint64> asked = pauses.pauses();
        QCOMPARE(asked.mid(0, 6), (QList<quint64>{ 5, 10, 20, 40, 80, 80 }));
        QVERIFY2(sends() <= asked.size() + 1, qPrintable(QString::number(sends())));
        QVERIFY(listedUnsent(entryId, trimmed));
        // A newer change of the entry carries the trim still unsent, and once the
        // service answers again both are taken.
        entry.setName(QStringLiteral("renamed"), 1);
        failing = false;
        QTRY_VERIFY(!listedUnsent(entryId, trimmed));
        const QVariantMap last = requestJson(m_fixture.server.requests("PUT", path).last()).toMap();
        QCOMPARE(last.value("name").toString(), QStringLiteral("renamed"));
        QCOMPARE(last.value("end").toString(), trimmed.toString(Media::Timecode::FormatWithRate));
        QTRY_VERIFY(!listedUnsent(entryId, trimmed));
        QVERIFY(registerThreadCaughtUp());
        QVERIFY(log.warnings().filter("did not take entry").isEmpty());
    }
    const qint64 cpuUsed = registerThreadCpuMs() - cpuBefore;
    qInfo() << "the register's thread used" << cpuUsed << "ms of processor time for" << sends() << "sends";
    QVERIFY2(cpuUsed < 1000, qPrintable(QString::number(cpuUsed)));
}

// A send not taken yet is listed with its values (the run's end keeps it); an
// earlier run's change of the entry goes out with it, this run's values
// winning, and a field this run has sent is never sent again from the earlier
// change.
void TestSequenceEntry::anEarlierRunsChangeYieldsToThisRunsSends()
{
    ClientRetries retries(m_fixture.server);
    QSemaphore firstHeld;
    std::atomic<int> attempts{ 0 };
    m_fixture.server.addRoute("PUT", "/sequence_entries/64", [&](const TestSupport::HttpStandInRequest &) {
        if (++attempts == 1)
            firstHeld.tryAcquire(1, 30000);
        return HttpStandIn::json(QVariantMap());
    });
    const auto release = qScopeGuard([&firstHeld] { firstHeld.release(100); });
    m_fixture.server.clearRequests();
    SequenceEntry entry(storedEntry(64));
    const Media::Timecode mine(10, 0, 4, 0, pal);
    const Media::Timecode earlierEnd(10, 0, 1, 0, pal);
    entry.setOutTimecode(mine, 1);
    QTRY_COMPARE(int(attempts), 1);
    const auto listed = [] {
        for (const Kelm::SequenceEntryData &record : SequenceEntry::unsentSends()) {
            if (record.sequenceEntryID() == 64)
                return record;
        }
        return Kelm::SequenceEntryData();
    };
    QCOMPARE(listed().end(), mine);
    QVERIFY(listed().isFieldModified(Kelm::SequenceEntryData::EndField));

    Kelm::SequenceEntryData earlier = storedEntry(64);
    earlier.setEnd(earlierEnd);
    earlier.setName(QStringLiteral("named earlier"));
    SequenceEntry::sendEarlier(earlier);
    firstHeld.release();
    QVERIFY(registerThreadCaughtUp());
    QVERIFY(registerThreadCaughtUp());
    const auto puts = m_fixture.server.requests("PUT", "/sequence_entries/64");
    QCOMPARE(puts.size(), 2);
    QCOMPARE(sentEnd(puts.last()), mine.toString(Media::Timecode::FormatWithRate));
    QCOMPARE(requestJson(puts.last()).toMap().value("name").toString(), QStringLiteral("named earlier"));
    QCOMPARE(listed().sequenceEntryID(), -1);

    Kelm::SequenceEntryData endOnly = storedEntry(64);
    endOnly.setEnd(earlierEnd);
    SequenceEntry::sendEarlier(endOnly);
    QVERIFY(registerThreadCaughtUp());
    QCOMPARE(m_fixture.server.requests("PUT", "/sequence_entries/64").size(), 2);
}

void TestSequenceEntry::keysAreUniqueAcrossThreads()
{
    QList<QFuture<QList<int>>> futures;
    for (int round = 0; round < 8; ++round) {
        futures.append(QtConcurrent::run([] {
            QList<int> got;
            for (int i = 0; i < 2000; ++i)
                got.append(SequenceEntry::nextKey());
            return got;
        }));
    }
    QList<QList<int>> keys;
    for (QFuture<QList<int>> &future : futures)
        keys.append(future.result());
    QSet<int> all;
    for (const QList<int> &list : keys)
        all.unite(QSet<int>(list.begin(), list.end()));
    QCOMPARE(all.size(), 8 * 2000);
    QVERIFY(!all.contains(-1));
}

QTEST_GUILESS_MAIN(TestSequenceEntry)
#include "tst_sequenceentry.moc"
