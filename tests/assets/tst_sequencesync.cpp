#include "assets/assetregister.h"
#include "assets/sequence.h"
#include "data/projectdata.h"
#include "data/sequencedata.h"
#include "data/userdata.h"
#include "sequencefixture.h"
#include "support/countedpauses.h"
#include "support/eventloopgap.h"
#include "support/heldpictures.h"
#include "support/messagelog.h"
#include "util/usernotices.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <memory>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::ClipPtrList;
using Kelm::Sequence;
using Kelm::SequencePtr;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::MessageLog;

namespace {

QByteArray path(const char *pattern, int id)
{
    return QByteArray(pattern).replace("%1", QByteArray::number(id));
}

//! The service's copy of sequence \a id, named "Edit", with two entries of ten
//! frames of clips 11 and 12; entry i has the id 100 id + i.
HttpStandInReply storedSequence(int id, const QString &thumbnail = QString())
{
    Kelm::SequenceData record;
    record.setSequenceID(id);
    record.setName(QStringLiteral("Edit"));
    if (!thumbnail.isEmpty())
        record.asset().setThumbnail(thumbnail);
    QList<Kelm::SequenceEntryData> entries;
    for (int i = 0; i < 2; ++i) {
        Kelm::SequenceEntryData entry(11 + i, clipTime(i * 10), clipTime(i * 10 + 9), QStringLiteral("e%1").arg(i),
                                      QString(), QString());
        entry.setSequenceEntryID(id * 100 + i);
        entry.setSequence(id, i);
        entries << entry;
    }
    record.setEntries(entries);
    return HttpStandIn::json(record.toJSON(0));
}

//! The fields a sequence's write-back changes: the asset header the body always
//! carries only names the asset's kind.
QStringList sequenceFields(const TestSupport::HttpStandInRequest &request)
{
    QStringList fields = sentFields(request);
    const QVariantMap asset = requestJson(request).toMap().value("asset").toMap();
    const bool kindOnly = std::all_of(asset.keyBegin(), asset.keyEnd(),
                                      [](const QString &key) { return key.startsWith("asset_type"); });
    if (kindOnly)
        fields.removeAll("asset");
    return fields;
}

HttpStandInReply status(int code)
{
    HttpStandInReply reply;
    reply.status = code;
    reply.body = "{\"error\":\"no\"}";
    return reply;
}

//! A route that answers its first request only when the test lets it go (or after
//! three times the GUI thread's limit), and the others at once.
struct HeldRoute
{
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

    TestSupport::HttpStandIn::Handler handler(const HttpStandInReply &answer) const
    {
        return [gate = gate, asked = asked, answer](const TestSupport::HttpStandInRequest &) {
            if (++*asked == 1 && gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
                gate->release();
            return answer;
        };
    }
    void release() const { gate->release(); }
};

//! Status 0 stands for a service that never answers.
HttpStandInReply failure(int code)
{
    HttpStandInReply reply = status(code);
    reply.answer = code != 0;
    return reply;
}

} // namespace

class TestSequenceSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loadsAndSendsOnlyWhatChanged();
    void writeBackFailures_data();
    void writeBackFailures();
    void failedReloadNeverCreatesASequence_data();
    void failedReloadNeverCreatesASequence();
    void removalShutsOutWriteBack();
    void entryRemovalShowsAtOnce_data();
    void entryRemovalShowsAtOnce();
    void entryRemovedWhileBeingCreated();
    void sequenceRemovalLeavesTheWindowFree_data();
    void sequenceRemovalLeavesTheWindowFree();
    void thumbnailArrivesBySignal_data();
    void thumbnailArrivesBySignal();
    void aHeldServiceNeverHoldsTheReaders_data();
    void aHeldServiceNeverHoldsTheReaders();
    void oneLiveSequencePerId();

private:
    void serve(int id);
    SequencePtr loaded(int id);
    QList<TestSupport::HttpStandInRequest> sent(const QByteArray &method, const QByteArray &exactPath) const
    {
        return m_fixture.server.requests(method, exactPath);
    }

    AssetsFixture m_fixture;
    ClipPtrList m_clips;
};

void TestSequenceSync::initTestCase()
{
    QVERIFY(m_fixture.start());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    m_clips << Clip::fromData(clipOf(11, "a", Util::FileType::mov()))
            << Clip::fromData(clipOf(12, "b", Util::FileType::mov()));
}

void TestSequenceSync::init()
{
    KelmAPI::instance()->setTimeout(60);
    m_fixture.server.clearRoutes();
    m_fixture.server.addRoute("POST", "/sequence_entries", { HttpStandIn::json(4242) });
    m_fixture.server.addRoute("PUT", "/sequence_entries/*", { HttpStandIn::json(QVariantMap()) });
    m_fixture.server.clearRequests();
}

void TestSequenceSync::serve(int id)
{
    m_fixture.server.addRoute("GET", path("/sequences/%1", id), { storedSequence(id) });
    m_fixture.server.addRoute("GET", path("/sequences/%1/owner", id),
                              { HttpStandIn::json(Kelm::EntryOwner(QStringLiteral("ann"), 3).toJSON()) });
    m_fixture.server.addRoute("PUT", path("/sequences/%1", id), { HttpStandIn::json(QVariantMap()) });
}

// The register runs a pass over a sequence as soon as it enters: the sequence is
// taken once that pass has loaded it, so that no pass of its runs beside the test.
SequencePtr TestSequenceSync::loaded(int id)
{
    SequencePtr sequence = Sequence::get(id, 0);
    if (!QTest::qWaitFor([&] { return sent("GET", path("/sequences/%1/owner", id)).size() == 1; }))
        return {};
    sequence->updateNow();
    return sequence;
}

void TestSequenceSync::loadsAndSendsOnlyWhatChanged()
{
    serve(7);
    // Loaded before it is handed out, whichever of the register's first pass and
    // this call gets there first.
    SequencePtr sequence = Sequence::get(7, 1);
    QVERIFY(sequence);
    QCOMPARE(Sequence::get(7, 0), sequence);
    QCOMPARE(sequence->entryCount(), 2);
    QCOMPARE(sequence->sequenceName(), QString("Edit"));
    QCOMPARE(sequence->entry(1).clip(), m_clips.at(1));
    QCOMPARE(sequence->lockState(), int(Sequence::LockedByMe));
    QVERIFY(!sequence->isReadOnly());
    // The register's own first pass is over before the edits: the one below sends them.
    QVERIFY(registerThreadCaughtUp());

    sequence->setName(QStringLiteral("Renamed"), true);
    sequence->addEntry(m_clips.at(0), clipTime(50), clipTime(59), -1);
    QSignalSpy announced(Kelm::AssetRegister::instance(), &Kelm::AssetRegister::sequenceChanged);
    sequence->updateNow();

    const auto puts = sent("PUT", "/sequences/7");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(sequenceFields(puts.first()), QStringList{ "name" });
    const auto posts = sent("POST", "/sequence_entries");
    QCOMPARE(posts.size(), 1);
    const QVariantMap created = requestJson(posts.first()).toMap();
    QCOMPARE(created.value("sequence_id").toInt(), 7);
    QCOMPARE(created.value("sequence_index").toInt(), 2);
    QCOMPARE(created.value("clip_id").toInt(), 11);
    QVERIFY(requestsUnder(m_fixture.server, "PUT", "/sequence_entries").isEmpty());
    QCOMPARE(sent("POST", "/sequences").size(), 0);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toInt(), 7);
    QCOMPARE(sequence->entry(2).record().sequenceEntryID(), 4242);
    QCOMPARE(sent("GET", "/sequences/7").size(), 1);

    m_fixture.server.clearRequests();
    sequence->updateNow();
    QVERIFY(m_fixture.server.requests().isEmpty());
}

// A refused change (a right the server will not grant) is final: the
// sequence is read back, the refused name is not sent again and the user is
// told, while what was not sent yet goes out; a server error, a lapsed sign-in
// (401) or a lost reply only keeps it for the next pass.
void TestSequenceSync::writeBackFailures_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("resync");
    QTest::newRow("403") << 31 << 403 << true;
    // The sign-in lapsed: the change waits for the next one.
    QTest::newRow("401") << 32 << 401 << false;
    QTest::newRow("500") << 33 << 500 << false;
    QTest::newRow("time-out") << 34 << 0 << false;
}

void TestSequenceSync::writeBackFailures()
{
    QFETCH(int, id);
    QFETCH(int, code);
    QFETCH(bool, resync);
    serve(id);
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    QCOMPARE(sequence->entryCount(), 2);

    sequence->setName(QStringLiteral("Renamed"), true);
    sequence->setEntryEnd(sequence->entry(0), clipTime(7), false);
    sequence->addEntry(m_clips.at(0), clipTime(50), clipTime(59), -1);
    m_fixture.server.addRoute("PUT", path("/sequences/%1", id), { failure(code) });
    QSignalSpy refusals(Util::UserNotices::instance(), &Util::UserNotices::refused);
    if (code == 0)
        KelmAPI::instance()->setTimeout(1);
    {
        MessageLog log;
        sequence->updateNow();
        QCOMPARE(log.contains(QtWarningMsg, "Sequence update failed - going for resync"), resync);
    }
    KelmAPI::instance()->setTimeout(60);
    m_fixture.server.addRoute("PUT", path("/sequences/%1", id), { HttpStandIn::json(QVariantMap()) });

    QSignalSpy reloaded(sequence.data(), &Sequence::entriesChanged);
    sequence->updateNow();
    QCOMPARE(reloaded.count(), resync ? 1 : 0);
    QCOMPARE(sent("GET", path("/sequences/%1", id)).size(), resync ? 2 : 1);
    if (resync)
        sequence->updateNow();

    // Every edit not refused reached the service once it answered, whatever
    // happened first; the refused name is the server's again, and said.
    QCOMPARE(sequence->sequenceName(), resync ? QString("Edit") : QString("Renamed"));
    QTRY_COMPARE(refusals.size(), resync ? 1 : 0);
    QCOMPARE(sequence->entryCount(), 3);
    QCOMPARE(sequence->entry(0).outTimecode(), clipTime(7));
    const auto puts = sent("PUT", path("/sequences/%1", id));
    QVERIFY(!puts.isEmpty());
    QCOMPARE(puts.size(), resync ? 1 : puts.size());
    QCOMPARE(sequenceFields(puts.last()), QStringList{ "name" });
    QCOMPARE(sent("POST", "/sequence_entries").size(), 1);
    const auto entryPuts = sent("PUT", path("/sequence_entries/%1", id * 100));
    QVERIFY(!entryPuts.isEmpty());
    QVERIFY(sentFields(entryPuts.last()).contains("end"));
    QCOMPARE(sent("POST", "/sequences").size(), 0);

    m_fixture.server.clearRequests();
    sequence->updateNow();
    QVERIFY(m_fixture.server.requests().isEmpty());
}

void TestSequenceSync::failedReloadNeverCreatesASequence_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<HttpStandInReply>("failed");
    HttpStandInReply unreadable = HttpStandIn::json(QVariantMap());
    unreadable.body = "{\"sequence_id\": ";
    QTest::newRow("server error") << 61 << status(500);
    QTest::newRow("not found") << 62 << status(404);
    QTest::newRow("unreadable reply") << 63 << unreadable;
    QTest::newRow("time-out") << 64 << failure(0);
}

void TestSequenceSync::failedReloadNeverCreatesASequence()
{
    QFETCH(int, id);
    QFETCH(HttpStandInReply, failed);
    serve(id);
    // The first load fails, the second works, every later one fails.
    m_fixture.server.addRoute("GET", path("/sequences/%1", id), { failed, storedSequence(id), failed });
    m_fixture.server.addRoute("POST", "/sequences", { HttpStandIn::json(QVariantMap{ { "sequence_id", 999 } }) });
    KelmAPI::instance()->setTimeout(1);
    MessageLog log;

    // The register's first pass loads it, and fails.
    SequencePtr sequence = Sequence::get(id, 0);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, "could not load sequence"), 10000);
    QCOMPARE(sequence->id(), id);
    QCOMPARE(sequence->entryCount(), 0);
    sequence->updateNow();
    QCOMPARE(sequence->entryCount(), 2);

    // A reload asked for later fails too: the entries stay, the reload stays due.
    sequence->requestGenerate(false);
    sequence->updateNow();
    sequence->updateNow();
    QCOMPARE(sequence->id(), id);
    QCOMPARE(sequence->entryCount(), 2);
    QCOMPARE(sequence->sequenceName(), QString("Edit"));
    QCOMPARE(sent("GET", path("/sequences/%1", id)).size(), 4);
    QCOMPARE(sent("POST", "/sequences").size(), 0);
    QCOMPARE(sent("PUT", path("/sequences/%1", id)).size(), 0);
}

// The deletion holds the sequence's lock: a write-back pass running beside it
// never sends (or creates again) the sequence once it is gone.
void TestSequenceSync::removalShutsOutWriteBack()
{
    const int id = 80;
    serve(id);
    m_fixture.server.addRoute("DELETE", path("/sequences/%1", id), { status(500) });
    m_fixture.server.addRoute("POST", "/sequences", { HttpStandIn::json(QVariantMap{ { "sequence_id", 998 } }) });
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    QCOMPARE(sequence->entryCount(), 2);

    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    {
        MessageLog log;
        QSignalSpy failed(sequence.data(), &Sequence::removalFailed);
        QVERIFY(sequence->removeFromDatabase());
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(log.contains(QtWarningMsg, "Sequence::removeFromDatabase: failed to remove sequence from database"));
        QVERIFY(sequence->isValid());
        QCOMPARE(pauses.onGui.load(), 0);
    }
    m_fixture.server.addRoute("DELETE", path("/sequences/%1", id), { HttpStandIn::json(QVariantMap()) });

    std::atomic<int> passesAfter{ 0 };
    std::atomic<int> passes{ 0 };
    QThread *writer = QThread::create([&] {
        for (int i = 0; passesAfter.load() < 3; ++i) {
            const bool gone = !sequence->isValid();
            sequence->setName(QStringLiteral("name %1").arg(i), true);
            sequence->updateNow();
            ++passes;
            if (gone)
                ++passesAfter;
        }
    });
    QSignalSpy invalid(sequence.data(), &Sequence::validChanged);
    writer->start();
    QTRY_VERIFY(passes.load() >= 2);
    QVERIFY(sequence->removeFromDatabase());
    // One deletion at a time: a second ask while the first travels sends nothing.
    QVERIFY(!sequence->removeFromDatabase());
    QVERIFY(writer->wait(30000));
    delete writer;
    QTRY_COMPARE(invalid.count(), 1);

    QVERIFY(!sequence->isValid());
    QCOMPARE(sequence->id(), -1);
    QCOMPARE(sequence->type(), 0);
    QCOMPARE(sequence->entryCount(), 0);
    QCOMPARE(invalid.count(), 1);
    QCOMPARE(invalid.at(0).at(0).toBool(), false);
    const QList<TestSupport::HttpStandInRequest> requests = m_fixture.server.requests();
    int deletedAt = -1;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).method == "DELETE")
            deletedAt = i;
    }
    QVERIFY(deletedAt >= 0);
    for (int i = deletedAt + 1; i < requests.size(); ++i)
        QVERIFY2(!requests.at(i).target.startsWith("/sequences"), requests.at(i).method + " " + requests.at(i).target);
    QCOMPARE(sent("POST", "/sequences").size(), 0);
}

// A pass whose call the service holds: the window's thread reads and edits the
// sequence meanwhile without waiting for it, the pass's result is applied once
// the service answers, and the edits made meanwhile go out with the next pass.
void TestSequenceSync::aHeldServiceNeverHoldsTheReaders_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("reload") << 41 << QByteArray("GET") << QByteArray("/sequences/41");
    QTest::newRow("record sent") << 42 << QByteArray("PUT") << QByteArray("/sequences/42");
    QTest::newRow("entry created") << 43 << QByteArray("POST") << QByteArray("/sequence_entries");
}

void TestSequenceSync::aHeldServiceNeverHoldsTheReaders()
{
    QFETCH(int, id);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, held);
    serve(id);
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    QCOMPARE(sequence->entryCount(), 2);
    if (method == "GET")
        sequence->requestGenerate(false);
    else if (method == "PUT")
        sequence->setName(QStringLiteral("Renamed"), true);
    else
        sequence->addEntry(m_clips.at(0), clipTime(50), clipTime(59), -1);

    // The first call is held three times the limit: a reader that waits for it stands still that long.
    KelmAPI::instance()->setRetry(true);
    auto gate = std::make_shared<QSemaphore>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    const HttpStandInReply answer = method == "GET"    ? storedSequence(id)
                                    : method == "POST" ? HttpStandIn::json(4242)
                                                       : HttpStandIn::json(QVariantMap());
    m_fixture.server.addRoute(method, held, [gate, asked, answer](const TestSupport::HttpStandInRequest &) {
        if (++*asked == 1 && gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
            gate->release();
        return answer;
    });
    const auto restore = qScopeGuard([gate] {
        gate->release();
        KelmAPI::instance()->setRetry(false);
    });
    QSignalSpy reloaded(sequence.data(), &Sequence::entriesChanged);
    m_fixture.server.clearRequests();
    QThread *pass = QThread::create([sequence] { sequence->updateNow(); });
    pass->start();
    QTRY_VERIFY_WITH_TIMEOUT(asked->load() > 0, 10000);

    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    const int count = sequence->entryCount();
    const QString name = sequence->sequenceName();
    sequence->setName(QStringLiteral("Meanwhile"), true);
    sequence->setEntryEnd(sequence->entry(0), clipTime(6), false);
    const qint64 took = clock.elapsed();
    QVERIFY2(took < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("reading and editing the sequence took %1 ms").arg(took)));
    QCOMPARE(count, method == "POST" ? 3 : 2);
    QCOMPARE(name, QString(method == "PUT" ? "Renamed" : "Edit"));

    gate->release();
    QVERIFY(pass->wait(30000));
    delete pass;
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, QByteArray::number(gap.longest()).constData());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(reloaded.count(), method == "GET" ? 1 : 0);
    if (method == "POST")
        QCOMPARE(sequence->entry(2).record().sequenceEntryID(), 4242);

    // What was edited while the call travelled is kept, and sent once: by the
    // held pass when it came to that part later, else by the next one.
    QCOMPARE(sequence->sequenceName(), QString("Meanwhile"));
    QCOMPARE(sequence->entry(0).outTimecode(), clipTime(6));
    sequence->updateNow();
    const auto puts = sent("PUT", path("/sequences/%1", id));
    QCOMPARE(puts.size(), method == "PUT" ? 2 : 1);
    QCOMPARE(requestJson(puts.last()).toMap().value("name").toString(), QString("Meanwhile"));
    const auto entryPuts = sent("PUT", path("/sequence_entries/%1", id * 100));
    QCOMPARE(entryPuts.size(), 1);
    QVERIFY(sentFields(entryPuts.first()).contains("end"));
    QCOMPARE(sent("POST", "/sequence_entries").size(), method == "POST" ? 1 : 0);
    m_fixture.server.clearRequests();
    sequence->updateNow();
    QVERIFY(m_fixture.server.requests().isEmpty());
}

void TestSequenceSync::entryRemovalShowsAtOnce_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("code");
    QTest::newRow("deleted") << 60 << 200;
    QTest::newRow("refused 403") << 61 << 403;
    QTest::newRow("conflict 409") << 62 << 409;
    QTest::newRow("server error 500") << 63 << 500;
}

// The entry leaves the sequence at once while the service holds the deletion; the
// window goes on answering. An entry the service keeps comes back at its place,
// once, and says so; a deleted one never comes back with a reload.
void TestSequenceSync::entryRemovalShowsAtOnce()
{
    QFETCH(int, id);
    QFETCH(int, code);
    serve(id);
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    QCOMPARE(sequence->entryCount(), 2);
    KelmAPI::instance()->setRetry(true);
    const TestSupport::CountedPauses pauses;
    const HeldRoute held;
    const QByteArray target = path("/sequence_entries/%1", id * 100);
    m_fixture.server.addRoute("DELETE", target, held.handler(code == 200 ? HttpStandIn::json(QVariantMap()) : status(code)));
    const auto restore = qScopeGuard([held] {
        held.release();
        KelmAPI::instance()->setRetry(false);
    });
    QSignalSpy removed(sequence.data(), &Sequence::entryRemoved);
    QSignalSpy added(sequence.data(), &Sequence::entryAdded);
    QSignalSpy failed(sequence.data(), &Sequence::entryRemovalFailed);

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    const Kelm::SequenceEntry first = sequence->entry(0);
    QVERIFY(sequence->removeEntry(first));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sequence->entryCount(), 1);
    QCOMPARE(sequence->entry(0).record().sequenceEntryID(), id * 100 + 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(held.asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);

    MessageLog log;
    held.release();
    if (code == 200) {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sequence->entryCount(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(failed.at(0).at(0).value<Kelm::SequenceEntry>().key(), first.key());
        QVERIFY(log.contains(QtWarningMsg, "SequenceImpl::removeEntry: the server kept entry"));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(1).toInt(), 0);
        QCOMPARE(sequence->entryCount(), 2);
        QCOMPARE(sequence->entry(0).record().sequenceEntryID(), id * 100);
    }
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(failed.count(), code == 200 ? 0 : 1);

    // The service still lists the entry: a reload shows it only where it was kept.
    sequence->requestGenerate(false);
    sequence->updateNow();
    QCOMPARE(sequence->entryCount(), code == 200 ? 1 : 2);
    QCOMPARE(sequence->entry(0).record().sequenceEntryID(), code == 200 ? id * 100 + 1 : id * 100);
}

// An entry removed while a pass creates it on the service leaves at once and is
// deleted there once it exists; it never comes back.
void TestSequenceSync::entryRemovedWhileBeingCreated()
{
    const int id = 64;
    serve(id);
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    sequence->addEntry(m_clips.at(0), clipTime(50), clipTime(59), -1);
    QCOMPARE(sequence->entryCount(), 3);
    const HeldRoute held;
    m_fixture.server.addRoute("POST", "/sequence_entries", held.handler(HttpStandIn::json(4242)));
    m_fixture.server.addRoute("DELETE", "/sequence_entries/4242", { HttpStandIn::json(QVariantMap()) });
    const auto restore = qScopeGuard([held] { held.release(); });
    m_fixture.server.clearRequests();
    QThread *pass = QThread::create([sequence] { sequence->updateNow(); });
    pass->start();
    QTRY_COMPARE_WITH_TIMEOUT(held.asked->load(), 1, 10000);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(sequence->removeEntry(sequence->entry(2)));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sequence->entryCount(), 2);
    held.release();
    QVERIFY(pass->wait(30000));
    delete pass;
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(sent("DELETE", "/sequence_entries/4242").size(), 1);
    QCOMPARE(sequence->entryCount(), 2);
    sequence->updateNow();
    QCOMPARE(sequence->entryCount(), 2);
    QCOMPARE(sent("POST", "/sequence_entries").size(), 1);
}

void TestSequenceSync::sequenceRemovalLeavesTheWindowFree_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("code");
    QTest::newRow("deleted") << 65 << 200;
    QTest::newRow("refused 403") << 66 << 403;
    QTest::newRow("server error 500") << 67 << 500;
}

// The service holds the deletion of the sequence: the window goes on answering,
// the sequence stays as it is until the answer, which then comes by signal.
void TestSequenceSync::sequenceRemovalLeavesTheWindowFree()
{
    QFETCH(int, id);
    QFETCH(int, code);
    serve(id);
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    KelmAPI::instance()->setRetry(true);
    const TestSupport::CountedPauses pauses;
    const HeldRoute held;
    m_fixture.server.addRoute("DELETE", path("/sequences/%1", id),
                              held.handler(code == 200 ? HttpStandIn::json(QVariantMap()) : status(code)));
    const auto restore = qScopeGuard([held] {
        held.release();
        KelmAPI::instance()->setRetry(false);
    });
    QSignalSpy invalid(sequence.data(), &Sequence::validChanged);
    QSignalSpy failed(sequence.data(), &Sequence::removalFailed);

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sequence->removeFromDatabase());
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(held.asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QCOMPARE(sequence->entryCount(), 2);
    QVERIFY(invalid.isEmpty());

    MessageLog log;
    held.release();
    if (code == 200) {
        QTRY_COMPARE_WITH_TIMEOUT(invalid.count(), 1, 30000);
        QCOMPARE(invalid.at(0).at(0).toBool(), false);
        QVERIFY(!sequence->isValid());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QVERIFY(log.contains(QtWarningMsg, "Sequence::removeFromDatabase: failed to remove sequence from database"));
        QVERIFY(sequence->isValid());
        QCOMPARE(sequence->entryCount(), 2);
    }
    QCOMPARE(failed.count(), code == 200 ? 0 : 1);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
}

void TestSequenceSync::thumbnailArrivesBySignal_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("deletedMeanwhile");
    QTest::newRow("kept") << 68 << false;
    QTest::newRow("deleted meanwhile") << 69 << true;
}

// The files service holds the sequence's picture: the window asks for it without
// waiting, asks once however often it asks, and gets it by signal, unless the
// sequence was deleted meanwhile.
void TestSequenceSync::thumbnailArrivesBySignal()
{
    QFETCH(int, id);
    QFETCH(bool, deletedMeanwhile);
    TestSupport::HeldPictures files(Qt::green);
    QVERIFY(files.start());
    serve(id);
    m_fixture.server.addRoute("GET", path("/sequences/%1", id), { storedSequence(id, QStringLiteral("edit.png")) });
    m_fixture.server.addRoute("DELETE", path("/sequences/%1", id), { HttpStandIn::json(QVariantMap()) });
    SequencePtr sequence = loaded(id);
    QVERIFY(sequence);
    QSignalSpy arrived(sequence.data(), &Sequence::thumbnailChanged);

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sequence->loadThumbnail().isNull());
    QVERIFY(sequence->loadThumbnail().isNull());
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(files.asked(), 1, 10000);
    if (deletedMeanwhile) {
        QSignalSpy invalid(sequence.data(), &Sequence::validChanged);
        QVERIFY(sequence->removeFromDatabase());
        QTRY_COMPARE(invalid.count(), 1);
    }
    files.release();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(files.asked(), 1);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    if (deletedMeanwhile) {
        QCOMPARE(arrived.count(), 0);
        return;
    }
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(arrived.at(0).at(0).value<QImage>().pixelColor(0, 0), QColor(Qt::green));
    // Held from now on: handed out at once, and asked of the service no more.
    QCOMPARE(sequence->loadThumbnail().pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(files.asked(), 1);
}

void TestSequenceSync::oneLiveSequencePerId()
{
    const int id = 90;
    QList<QFuture<SequencePtr>> futures;
    for (int i = 0; i < 16; ++i)
        futures << QtConcurrent::run([id] { return Sequence::get(id, 0); });
    QList<SequencePtr> got;
    for (QFuture<SequencePtr> &future : futures)
        got << future.result();
    for (const SequencePtr &sequence : got)
        QCOMPARE(sequence, got.first());
    QCOMPARE(Kelm::AssetRegister::instance()->sequence(id), got.first());
    // One object, entered once: one load.
    QTRY_COMPARE(sent("GET", path("/sequences/%1", id)).size(), 1);
    got.first()->updateNow();
    QCOMPARE(sent("GET", path("/sequences/%1", id)).size(), 2);
}

QTEST_GUILESS_MAIN(TestSequenceSync)
#include "tst_sequencesync.moc"
