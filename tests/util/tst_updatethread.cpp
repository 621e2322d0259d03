#include "util/updatethreaditem.h"
#include "util/updatethreadmanager.h"

#include "support/messagelog.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

QMutex journalMutex;
QStringList journal;

void note(const QString &entry)
{
    QMutexLocker lock(&journalMutex);
    journal << entry;
}

QStringList journalEntries()
{
    QMutexLocker lock(&journalMutex);
    return journal;
}

class Item : public UpdateThreadItem
{
public:
    explicit Item(const QString &name, bool blocking = false) : m_name(name), m_blocking(blocking) {}

    bool update() override
    {
        entered.release();
        if (m_blocking)
            gate.acquire();
        count.fetch_add(1);
        note(m_name);
        return true;
    }

    std::atomic<int> count { 0 };
    QSemaphore entered;
    QSemaphore gate;

private:
    QString m_name;
    bool m_blocking;
};

// Destroyed by its own update, as an object whose update drops the last reference
// to it: its destructor unregisters it, as every item's must.
class SelfEndingItem : public UpdateThreadItem
{
public:
    SelfEndingItem(UpdateThreadManager &manager, std::atomic<bool> &gone) : m_manager(manager), m_gone(gone) {}
    ~SelfEndingItem() override
    {
        m_manager.removeItem(this);
        m_gone = true;
    }

    bool update() override
    {
        delete this;
        return true;
    }

private:
    UpdateThreadManager &m_manager;
    std::atomic<bool> &m_gone;
};

struct Started
{
    explicit Started(int interval = 3600000)
    {
        manager.setInterval(interval);
        manager.start();
    }
    ~Started()
    {
        manager.shutdown();
        manager.wait(5000);
    }
    UpdateThreadManager manager;
};

// A pass over [current, next] that waits inside current's update.
struct BlockedPass
{
    bool start()
    {
        if (!QTest::qWaitFor([this] { return s.manager.isReady(); }, 5000))
            return false;
        s.manager.addItem(&current);
        if (!current.entered.tryAcquire(1, 5000)) // pass 1: [current]
            return false;
        s.manager.addItem(&next);
        current.gate.release();
        return current.entered.tryAcquire(1, 5000);
    }

    Item current { QStringLiteral("current"), true };
    Item next { QStringLiteral("next") };
    Started s;
};

} // namespace

class TestUpdateThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void itemsNeedARunningThread();
    void addingAnItemRunsAPassAtOnce();
    void timedPasses();
    void itemRegisteredTwiceUpdatesTwice();
    void itemsAddedWhilePassIsQueuedShareIt();
    void removeWaitsForTheUpdateInProgress();
    void removalEndsThePassAtThatItem();
    void updateNowWaitsForThePass();
    void anItemThatEndsInItsOwnUpdateIsLetGo();
    void shutdownEndsThePassAtTheCurrentItem();
    void itemsLeaveWhileTheThreadEnds();
    void shutdownThenDestroy();
};

void TestUpdateThread::init()
{
    QMutexLocker lock(&journalMutex);
    journal.clear();
}

void TestUpdateThread::itemsNeedARunningThread()
{
    Item item(QStringLiteral("a"));
    {
        UpdateThreadManager manager;
        manager.setInterval(10);
        manager.addItem(&item); // not started: ignored
        manager.start();
        QTRY_VERIFY(manager.isReady());
        manager.shutdown();
        QVERIFY(manager.wait(5000));
        QVERIFY(!manager.isReady());
        manager.addItem(&item); // ended: ignored
        manager.removeItem(&item);
    }
    QCOMPARE(item.count.load(), 0);
}

void TestUpdateThread::addingAnItemRunsAPassAtOnce()
{
    Started s; // passes an hour apart
    QTRY_VERIFY(s.manager.isReady());
    Item item(QStringLiteral("a"));
    s.manager.addItem(&item);
    QTRY_COMPARE_WITH_TIMEOUT(item.count.load(), 1, 2000);
    s.manager.removeItem(&item);
}

void TestUpdateThread::timedPasses()
{
    Started s(5);
    QTRY_VERIFY(s.manager.isReady());
    Item item(QStringLiteral("a"));
    s.manager.addItem(&item);
    QTRY_VERIFY(item.count.load() >= 4);
    s.manager.removeItem(&item);
    const int after = item.count.load();
    QTest::qWait(30);
    QCOMPARE(item.count.load(), after);
}

void TestUpdateThread::itemRegisteredTwiceUpdatesTwice()
{
    Started s;
    QTRY_VERIFY(s.manager.isReady());
    Item blocker(QStringLiteral("blocker"), true);
    Item twice(QStringLiteral("twice"));
    s.manager.addItem(&blocker);
    QVERIFY(blocker.entered.tryAcquire(1, 5000)); // first pass holds [blocker] only
    s.manager.addItem(&twice);
    s.manager.addItem(&twice);
    blocker.gate.release(100);
    // The two additions share one more pass, over [blocker, twice, twice].
    QTRY_COMPARE(twice.count.load(), 2);
    QTRY_COMPARE(blocker.count.load(), 2);

    s.manager.removeItem(&twice); // one call removes both entries
    Item last(QStringLiteral("last"));
    s.manager.addItem(&last);
    QTRY_COMPARE(last.count.load(), 1);
    QCOMPARE(twice.count.load(), 2);
    s.manager.removeItem(&last);
    s.manager.removeItem(&blocker);
}

// Registering many items at once (a search result, a folder of clips) must not cost
// one pass over the whole list per item: additions made while a pass is queued
// ride on that pass.
void TestUpdateThread::itemsAddedWhilePassIsQueuedShareIt()
{
    Started s;
    QTRY_VERIFY(s.manager.isReady());
    Item blocker(QStringLiteral("blocker"), true);
    s.manager.addItem(&blocker);
    QVERIFY(blocker.entered.tryAcquire(1, 5000)); // pass 1 holds [blocker] only
    std::vector<std::unique_ptr<Item>> added;
    for (int i = 0; i < 50; ++i) {
        added.push_back(std::make_unique<Item>(QString::number(i)));
        s.manager.addItem(added.back().get());
    }
    blocker.gate.release(1000);
    QTRY_COMPARE(added.back()->count.load(), 1);
    // A pass asked for now runs after every pass queued before it.
    Item sentinel(QStringLiteral("sentinel"));
    s.manager.addItem(&sentinel);
    QTRY_COMPARE(sentinel.count.load(), 1);
    QCOMPARE(blocker.count.load(), 3);
    QCOMPARE(added.front()->count.load(), 2);
    s.manager.removeItem(&sentinel);
    for (const auto &item : added)
        s.manager.removeItem(item.get());
    s.manager.removeItem(&blocker);
}

void TestUpdateThread::removeWaitsForTheUpdateInProgress()
{
    Started s;
    QTRY_VERIFY(s.manager.isReady());
    Item item(QStringLiteral("a"), true);
    s.manager.addItem(&item);
    QVERIFY(item.entered.tryAcquire(1, 5000));

    TestSupport::MessageLog capture;
    std::atomic<bool> returned { false };
    std::thread remover([&] {
        s.manager.removeItem(&item);
        returned = true;
    });
    QTRY_VERIFY(capture.texts().filter("UpdateThread::removeItem - update in progress").size() >= 2);
    QVERIFY(!returned);
    item.gate.release();
    remover.join();
    QVERIFY(returned);
    QCOMPARE(item.count.load(), 1);
}

void TestUpdateThread::removalEndsThePassAtThatItem()
{
    Started s;
    QTRY_VERIFY(s.manager.isReady());
    Item first(QStringLiteral("first"), true);
    Item removed(QStringLiteral("removed"));
    Item later(QStringLiteral("later"));

    s.manager.addItem(&first);
    QVERIFY(first.entered.tryAcquire(1, 5000)); // pass 1: [first]
    s.manager.addItem(&removed);
    s.manager.addItem(&later);
    first.gate.release();
    QVERIFY(first.entered.tryAcquire(1, 5000)); // pass 2: [first, removed, later], inside first

    s.manager.removeItem(&removed); // not current: returns at once
    Item trigger(QStringLiteral("trigger"));
    s.manager.addItem(&trigger); // asks for pass 3
    first.gate.release();
    QVERIFY(first.entered.tryAcquire(1, 5000)); // pass 3 started: pass 2 ended at "removed"
    QCOMPARE(later.count.load(), 0);

    first.gate.release(100);
    QTRY_COMPARE(later.count.load(), 1); // the next pass takes the rest
    // "trigger" comes after "later" in that pass.
    QTRY_COMPARE(trigger.count.load(), 1);
    QCOMPARE(removed.count.load(), 0);
    QCOMPARE(journalEntries().mid(0, 4), (QStringList{ "first", "first", "first", "later" }));
    s.manager.removeItem(&first);
    s.manager.removeItem(&later);
}

void TestUpdateThread::updateNowWaitsForThePass()
{
    Started s;
    QTRY_VERIFY(s.manager.isReady());
    Item item(QStringLiteral("a"), true);
    s.manager.addItem(&item);
    QVERIFY(item.entered.tryAcquire(1, 5000));

    std::atomic<bool> returned { false };
    std::thread caller([&] {
        item.updateNow();
        returned = true;
    });
    // updateNow cannot enter update() while the pass is inside it.
    QVERIFY(!item.entered.tryAcquire(1, 100));
    QVERIFY(!returned);
    item.gate.release(2);
    caller.join();
    QCOMPARE(item.count.load(), 2);
    s.manager.removeItem(&item);
}

void TestUpdateThread::anItemThatEndsInItsOwnUpdateIsLetGo()
{
    Started s;
    QTRY_VERIFY(s.manager.isReady());
    TestSupport::MessageLog capture;
    std::atomic<bool> gone { false };
    Item blocker(QStringLiteral("blocker"), true);
    Item after(QStringLiteral("after"));
    s.manager.addItem(&blocker);
    QVERIFY(blocker.entered.tryAcquire(1, 5000)); // pass 1: [blocker]
    s.manager.addItem(new SelfEndingItem(s.manager, gone));
    s.manager.addItem(&after);
    blocker.gate.release(100);
    // Pass 2, [blocker, self-ending, after], goes on past the item that went.
    QTRY_COMPARE_WITH_TIMEOUT(after.count.load(), 1, 5000);
    QVERIFY(gone);
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warningText()));
    s.manager.removeItem(&after);
    s.manager.removeItem(&blocker);
}

void TestUpdateThread::shutdownEndsThePassAtTheCurrentItem()
{
    BlockedPass blocked;
    QVERIFY(blocked.start());
    blocked.s.manager.shutdown();
    blocked.current.gate.release();
    QVERIFY(blocked.s.manager.wait(5000));
    // The shutdown waited for one update, not for the rest of the pass.
    QCOMPARE(blocked.current.count.load(), 2);
    QCOMPARE(blocked.next.count.load(), 0);
    blocked.s.manager.removeItem(&blocked.current);
    blocked.s.manager.removeItem(&blocked.next);
}

// The items live beside the thread, not in it: removing one while the thread body
// ends, or after, touches nothing that the thread took with it.
void TestUpdateThread::itemsLeaveWhileTheThreadEnds()
{
    BlockedPass blocked;
    QVERIFY(blocked.start());
    UpdateThreadManager &manager = blocked.s.manager;
    TestSupport::MessageLog capture;
    manager.shutdown();
    std::atomic<bool> nextRemoved { false };
    std::atomic<bool> currentRemoved { false };
    std::thread remover([&] {
        manager.removeItem(&blocked.next); // not being updated: at once
        nextRemoved = true;
        manager.removeItem(&blocked.current); // waits for its update to end
        currentRemoved = true;
    });
    QTRY_VERIFY(capture.texts().filter("UpdateThread::removeItem - update in progress").size() >= 2);
    QVERIFY(nextRemoved);
    QVERIFY(!currentRemoved);
    blocked.current.gate.release();
    QVERIFY(manager.wait(5000));
    remover.join();
    QVERIFY(currentRemoved);
    manager.removeItem(&blocked.current); // after the thread: still sound
    QCOMPARE(blocked.next.count.load(), 0);
}

void TestUpdateThread::shutdownThenDestroy()
{
    TestSupport::MessageLog capture;
    {
        UpdateThreadManager manager;
        manager.start();
        QTRY_VERIFY(manager.isReady());
        manager.shutdown();
        QVERIFY(manager.wait(5000));
        capture.clear();
    }
    QCOMPARE(capture.texts(), (QStringList{ "UpdateThreadManager::UpdateThreadManager >> DTOR",
                                                       "UpdateThreadManager::UpdateThreadManager << DTOR" }));
    capture.clear();
    {
        UpdateThreadManager manager;
        manager.start();
        QTRY_VERIFY(manager.isReady());
        manager.shutdown();
        QTRY_VERIFY(manager.isFinished());
    }
    const QStringList messages = capture.texts();
    QVERIFY(messages.contains("UpdateThreadImpl::shutdown"));
    // No pass runs after the shutdown flag is set, so the worker is never complete.
    QVERIFY(messages.contains("UpdateThreadImpl::DTOR - not shutdown"));
    QVERIFY(!messages.contains("UpdateThreadImpl::shutdown: called twice"));
    QVERIFY(!messages.filter("not completer").size());
    QVERIFY(!messages.contains("\nUpdateThreadManager::UpdateThreadManager - not shutdown"));
}

QTEST_GUILESS_MAIN(TestUpdateThread)
#include "tst_updatethread.moc"
