/*
 * Runs the logging panel in a real, visible window and works it as a user would, with keys,
 * clicks, typed cells, imports and undo. init() builds a new panel, preview and sequence for each
 * test, and addAt() logs an entry at a chosen time and returns the id by which the test finds it
 * again. Changes go through the shared undo stack, so many tests compare its step count before and
 * after. Tests that need a server put a store of their own behind the model; its answers arrive
 * later, so they wait with the QTRY macros instead of comparing at once.
 */
#include "logging/kelmcmdupdatelog.h"
#include "support/windowwait.h"
#include "logging/logdataproviderinterface.h"
#include "logging/loggingmodel.h"
#include "logging/loggingmodelitemdelegate.h"
#include "logging/loggingpanelactionhandler.h"
#include "logging/loggingsortmodel.h"
#include "logging/panel.h"
#include "preview/timecodeedit.h"
#include "questionanswer.h"
#include "stillpreview.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "widgets/kelmundostack.h"
#include "widgets/shortcutactions.h"

#include <QAction>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QtTest>

#include <atomic>

using Logging::LoggingModel;
using Logging::LogListEntry;
using Logging::Panel;

namespace {


//! The registry's logging actions with their default keys.
class LoggingShortcuts : public ShortCutActions
{
public:
    LoggingShortcuts()
    {
        const QList<QPair<QString, QKeySequence>> keys{
            { "logging/previous_log_entry", QKeySequence(Qt::SHIFT + Qt::Key_F11) },
            { "logging/next_log_entry", QKeySequence(Qt::Key_F11) },
            { "logging/edit_comment", QKeySequence(Qt::CTRL + Qt::Key_E) },
            { "logging/set_rating_to_1", QKeySequence(Qt::Key_F1) },
            { "logging/set_rating_to_2", QKeySequence(Qt::Key_F2) },
            { "logging/set_rating_to_3", QKeySequence(Qt::Key_F3) },
            { "logging/set_rating_to_4", QKeySequence(Qt::Key_F4) },
            { "logging/set_rating_to_5", QKeySequence(Qt::Key_F5) },
        };
        for (const auto &key : keys) {
            // The actions are children of owner, so they are deleted together with this object,
            // and the map holds plain pointers to them. Whoever uses the registry must let go of
            // it before it is destroyed.
            auto *action = new QAction(key.first, &owner);
            action->setShortcut(key.second);
            actions.insert(key.first, action);
        }
    }
    // A key that is not in the map gives a null action.
    QAction *action(const QString &key) override { return actions.value(key); }

    QObject owner;
    QMap<QString, QAction *> actions;
};

const Media::FrameRate rate(25, 1, false);

Media::Timecode at(int hours, int minutes, int seconds)
{
    // The frame part is 0, so the times built here lie on whole seconds and can be compared
    // exactly.
    return Media::Timecode(hours, minutes, seconds, 0, rate);
}

// One flat colour over the whole picture, so that a single pixel is enough to tell which picture
// an entry holds.
QImage picture(Qt::GlobalColor colour)
{
    QImage image(320, 180, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

//! A server that stores entries and refuses every deletion, as one does to a
//! user without the right to delete them.
class RefusingStore : public Logging::LogDataProviderInterface
{
public:
    void setCustomFields(const QList<CustomColumn> &) override {}
    // Kind, id and text are ignored: whichever sequence asks gets everything that is stored. Tests
    // use this to open another sequence and have the same entries arrive as if read for the first
    // time. The caller receives new copies on the heap, so nothing it does to them reaches the
    // stored ones.
    QList<LogListEntry *> fetchEntries(int, int, const QString &) override
    {
        QMutexLocker lock(&mutex);
        QList<LogListEntry *> copies;
        for (const LogListEntry &entry : qAsConst(stored))
            copies.append(new LogListEntry(entry));
        return copies;
    }
    bool canAddEntry(LogListEntry *) override { return true; }
    // Gives an id to the records that have none, counting from 1, and leaves existing ids alone.
    // Ids are set and the modified mark is cleared before the entry is copied into the store, so a
    // later fetch hands out entries that are already stored and unmodified.
    void addEntry(LogListEntry *entry) override
    {
        QMutexLocker lock(&mutex);
        for (Kelm::LogEntryData &record : entry->records()) {
            if (record.logEntryID() < 1)
                record.setLogEntryID(++lastId);
        }
        entry->clearModified();
        stored.append(*entry);
    }
    // Only the mark is cleared; the stored copy keeps its old values. A test that wants to read a
    // comment back has to set it before the entry is first written.
    void updateEntry(LogListEntry *entry) override { entry->clearModified(); }
    void deleteEntry(LogListEntry *) override
    {
        // The entry stays in the list and just the request is counted, so a test can tell a
        // deletion that was refused from one that was never sent.
        QMutexLocker lock(&mutex);
        ++deletionsAsked;
    }
    bool deletionRefused() const override { return true; }
    // Writes are not immediate, which is why the tests call writeChanges() themselves and then
    // wait for the store to change.
    bool writesImmediately() const override { return false; }

    // Held while fetching, adding and deleting touch the list and the counters, since those calls
    // need not come from one thread.
    QMutex mutex;
    QList<LogListEntry> stored;
    int lastId = 0;
    int deletionsAsked = 0;
};

//! A server whose reads can be held, and answered as failed, while its writes go through.
class HeldStore : public RefusingStore
{
public:
    // Waits at the gate first and looks at the failing flag afterwards. The answer therefore
    // depends on the flag at the moment the read is let go, not when it began, and a test can
    // change its mind while the read is held.
    QList<LogListEntry *> fetchEntries(int kind, int id, const QString &text) override
    {
        if (hold)
            gate.acquire();
        if (failing)
            return {};
        return RefusingStore::fetchEntries(kind, id, text);
    }
    // Tells the empty list of a failed read from that of a server which has no entries.
    bool readFailed() const override { return failing; }

    // Atomic because the test changes the flags on its own thread while a read waits on another. A
    // held read on the test's thread would block the very code that is to release it.
    std::atomic<bool> hold{ false };
    std::atomic<bool> failing{ false };
    // Starts with nothing to acquire, so the first held read blocks. Each release() lets one read
    // through.
    QSemaphore gate;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its data, so
// no row sees the panel or undo steps of the one before. Slots ending in _data supply the rows for
// the function of the same name.
class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void logActionAddsAndCloses();
    void previousAndNextSelectOnly();
    void rangeMovesAsAWhole_data();
    void rangeMovesAsAWhole();
    void editedPointsAskFirst_data();
    void editedPointsAskFirst();
    void deleteKeyIsOneUndoStep();
    void aRefusedDeleteIsToldAndTheRowKept();
    void aRefusedDeleteGivesTheRowBackInItsPlace();
    void theTableSaysWhileItsEntriesAreUnread();
    void returnKeyIsConsumed();
    void thumbnailLandsOnItsEntry();
    void ratingByKeyAndClick();
    void rowHeights_data();
    void rowHeights();
    void longNamesKeepTheCommentsInView_data();
    void longNamesKeepTheCommentsInView();
    void readEntriesAreAsHighAsTheirComments();
    void readEntriesShowTheirNumbersWhole();
    void narrowedTimesStayNarrowed();
    void titlesKeepNoRoomForAHiddenArrow();
    void hiddenColumnsSurviveReset();
    void sortAcrossMidnight();
    void sortsEachColumn_data();
    void sortsEachColumn();
    void ratingShortcuts();
    void importAsOneStep();
    void importReplacesExisting();
    void importMarkers();
    void keepsPictures_data();
    void keepsPictures();
    void textZoomSteps_data();
    void textZoomSteps();

private:
    // Logs a new entry whatever was selected before, and returns its id.
    int addAt(const Media::Timecode &in);
    //! Shows a sequence that runs from 23:00 across midnight to 01:00.
    void showNightSequence();

    // Parent widget of the panel, and the window the tests resize, grab and search for labels.
    QWidget *m_container = nullptr;
    Panel *m_panel = nullptr;
    StillPreview *m_preview = nullptr;
    // Child of the panel, so it goes with it. Tests whose rows get renumbered delete it early,
    // which also takes it off the panel's list of children.
    QAbstractItemModelTester *m_tester = nullptr;
    // Kept so that a test can leave this sequence and open the same one again.
    Kelm::SequencePtr m_sequence;
};

void TestPanel::initTestCase()
{
    // An empty field list keeps the table to its built-in columns, so no server is asked and
    // column numbers mean the same in each test.
    LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
}

void TestPanel::init()
{
    // The stack is one object for the whole program. Steps left on it would upset the counts and
    // could act on entries of a panel that is gone.
    KelmUndoStack::instance()->clear();
    m_container = new QWidget;
    m_container->resize(900, 500);
    m_panel = new Panel(m_container);
    // Commands such as KelmCmdUpdateLog are built from an entry id with no panel, so the current
    // panel has to be registered before any are pushed.
    Logging::LogList::setInstance(m_panel);
    // Watches the sorted model during the test and turns a break of Qt's model rules, such as rows
    // changing without the matching signals, into a test failure.
    m_tester = new QAbstractItemModelTester(m_panel->sortModel(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest, m_panel);
    m_preview = new StillPreview;
    m_preview->now = at(10, 0, 5);
    m_preview->image = picture(Qt::red);
    m_sequence = Kelm::SequencePtr(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    // The sequence runs from 10:00 to 11:00. Entries logged by the tests have to fall in that
    // hour, and imported offsets are counted from its start.
    m_sequence->setTimecodeStart(at(10, 0, 0));
    m_sequence->setTimecodeEnd(at(11, 0, 0));
    m_panel->setInterface(m_preview);
    m_panel->setSequence(m_sequence);
    m_container->show();
    // Keys, focus and column layout depend on a window that is really on screen, so a test does
    // not go on without one.
    QVERIFY(TestSupport::exposed(m_container));
}

// The order matters. Undo steps go first, while the panel they act on still exists. The panel goes
// before its parent, which would otherwise delete it and leave m_panel to be deleted twice. The
// preview outlives the panel, which was handed a pointer to it.
void TestPanel::cleanup()
{
    KelmUndoStack::instance()->clear();
    delete m_panel;
    delete m_container;
    delete m_preview;
    m_sequence.reset();
}

// Clears the selection first, because with the last entry selected nextEntry(false) would also set
// that entry's out point. The new entry takes its in time from the preview's clock and its
// thumbnail from the preview's image, and becomes the current one, which is how its id is found.
int TestPanel::addAt(const Media::Timecode &in)
{
    m_preview->now = in;
    m_panel->selectEntry(-1);
    m_panel->nextEntry(false);
    return m_panel->currentEntry().id();
}

// Replaces the sequence of init() by one whose end, 01:00, is earlier on the clock than its start,
// 23:00. In such a sequence 00:30 comes after 23:30.
void TestPanel::showNightSequence()
{
    Kelm::SequencePtr night(new Kelm::Sequence(QList<int>{ 8 }, Kelm::Sequence::SEQUENCE_LOGGING));
    night->setTimecodeStart(at(23, 0, 0));
    night->setTimecodeEnd(at(1, 0, 0));
    m_panel->setSequence(night);
}

void TestPanel::logActionAddsAndCloses()
{
    const int first = addAt(at(10, 0, 5));
    QVERIFY(first > 0);
    QCOMPARE(m_panel->entryCount(), 1);
    QCOMPARE(m_panel->entry(first).inTime(), at(10, 0, 5));
    QVERIFY(!m_panel->entry(first).record(-1).thumbnailImage().isNull());
    // With the last entry selected the log action closes it and adds the next.
    m_preview->now = at(10, 0, 9);
    m_panel->nextEntry(false);
    QCOMPARE(m_panel->entryCount(), 2);
    QCOMPARE(m_panel->entry(first).outTime(), at(10, 0, 9));
    // Taken as a copy, because undo removes the entry from the panel while its id is still needed
    // to look it up after redo.
    const LogListEntry second = m_panel->currentEntry();
    QVERIFY(second.id() != first);
    QCOMPARE(second.inTime(), at(10, 0, 9));
    // Closing the first entry and adding the second is a single step: one from addAt() and one
    // from nextEntry() make two.
    QCOMPARE(KelmUndoStack::instance()->count(), 2);
    // Undo and redo bring the same entry back under its id.
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_panel->entryCount(), 1);
    KelmUndoStack::instance()->redo();
    QCOMPARE(m_panel->entry(second.id()).inTime(), at(10, 0, 9));
}

void TestPanel::previousAndNextSelectOnly()
{
    QList<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.append(addAt(at(10, 0, 10 + i)));
    m_panel->selectEntry(ids.at(1));
    m_panel->previousEntry();
    QCOMPARE(m_panel->currentEntry().id(), ids.at(0));
    // On the first row there is nowhere to go back to, and the selection stays put instead of
    // wrapping or clearing.
    m_panel->previousEntry();
    QCOMPARE(m_panel->currentEntry().id(), ids.at(0));
    m_panel->nextEntry(true);
    QCOMPARE(m_panel->currentEntry().id(), ids.at(1));
    m_panel->selectEntry(ids.at(4));
    // Moving on from the last row leaves nothing selected, and the next move starts again at the
    // top. With true passed, no entry is added at the end, as the count of five shows.
    m_panel->nextEntry(true);
    QCOMPARE(m_panel->currentRow(), -1);
    m_panel->nextEntry(true);
    QCOMPARE(m_panel->currentEntry().id(), ids.at(0));
    QCOMPARE(m_panel->entryCount(), 5);
}

void TestPanel::rangeMovesAsAWhole_data()
{
    QTest::addColumn<int>("seconds");
    // The entry runs from second 20 to 22. Five later gives 25 to 27, so the new in point lies
    // past the old out point; five earlier gives 15 to 17, so the new out point lies before the
    // old in point. Setting one point after the other would pass through a range that ends before
    // it starts. One second later, 21 to 23, overlaps the old range.
    QTest::newRow("later, past its out point") << 5;
    QTest::newRow("earlier, past its in point") << -5;
    QTest::newRow("a little later") << 1;
}

void TestPanel::rangeMovesAsAWhole()
{
    QFETCH(int, seconds);
    const int id = addAt(at(10, 0, 20));
    m_panel->setOutTime(at(10, 0, 22), id, true);
    const LogListEntry before = m_panel->entry(id);
    QCOMPARE(before.outTime(), at(10, 0, 22));
    const Media::Timecode in = at(10, 0, 20 + seconds);
    const Media::Timecode out = at(10, 0, 22 + seconds);
    // Pushing a command also carries it out, so the new range is compared at once. Undo and redo
    // then have to move both points together as well.
    KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, in, out, QImage()));
    QCOMPARE(m_panel->entry(id).inTime(), in);
    QCOMPARE(m_panel->entry(id).outTime(), out);
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_panel->entry(id).inTime(), before.inTime());
    QCOMPARE(m_panel->entry(id).outTime(), before.outTime());
    KelmUndoStack::instance()->redo();
    QCOMPARE(m_panel->entry(id).inTime(), in);
    QCOMPARE(m_panel->entry(id).outTime(), out);
}

void TestPanel::editedPointsAskFirst_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ok");
    QTest::newRow("in cell, ok") << int(LoggingModel::InColumn) << true;
    QTest::newRow("in cell, cancel") << int(LoggingModel::InColumn) << false;
    QTest::newRow("out cell, ok") << int(LoggingModel::OutColumn) << true;
    QTest::newRow("out cell, cancel") << int(LoggingModel::OutColumn) << false;
}

// A point typed into the table with "logging/confirm-in-out-change" on: asked
// once, Cancel keeps the entry as it was and leaves no undo step.
void TestPanel::editedPointsAskFirst()
{
    QFETCH(int, column);
    QFETCH(bool, ok);
    const int id = addAt(at(10, 0, 20));
    m_panel->setOutTime(at(10, 0, 22), id, true);
    m_panel->selectEntry(id);
    // Counted after the entry is prepared, so that only the typed change can add to it.
    const int steps = KelmUndoStack::instance()->count();
    const Settings::Key confirm("logging/confirm-in-out-change");
    Settings::instance()->setValue(confirm, true);
    // A failing QCOMPARE returns from the function at once, so the setting is removed by a guard;
    // otherwise it would stay on for the tests that follow.
    const auto confirmOff = qScopeGuard([&confirm] { Settings::instance()->remove(confirm); });

    const QModelIndex cell = m_panel->sortModel()->index(m_panel->currentRow(), column);
    TimecodeEdit editor;
    // Second 21 lies between the in point at 20 and the out point at 22, so it is a possible value
    // for either cell and the range stays in order.
    const Media::Timecode typed = at(10, 0, 21);
    editor.setTimecode(typed);
    // Has to exist before setModelData(), since the question comes up during that call and nobody
    // is there to press a button.
    QuestionAnswer answer(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    m_panel->delegate()->setModelData(&editor, m_panel->sortModel(), cell);
    QCOMPARE(answer.asked.size(), 2);
    QCOMPARE(KelmUndoStack::instance()->count(), ok ? steps + 1 : steps);
    const LogListEntry entry = m_panel->entry(id);
    const bool in = column == LoggingModel::InColumn;
    // With Ok the edited point reads 10:00:21. With Cancel it is still the old one: 10:00:20 for
    // the in cell, 10:00:22 for the out cell.
    QCOMPARE(in ? entry.inTime() : entry.outTime(), ok ? typed : in ? at(10, 0, 20) : at(10, 0, 22));
}

void TestPanel::deleteKeyIsOneUndoStep()
{
    // Removals renumber the "No." column, which the tester takes for changed data.
    delete m_tester;
    for (int i = 0; i < 4; ++i)
        addAt(at(10, 0, 10 + i));
    QTableView *table = m_panel->tableView();
    const int before = KelmUndoStack::instance()->count();
    // addAt() leaves the newest entry selected. Without clearing, the fourth row would be deleted
    // along with the three chosen here.
    table->selectionModel()->clearSelection();
    for (int row : { 0, 1, 2 })
        table->selectionModel()->select(m_panel->sortModel()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(m_panel->entryCount(), 1);
    // Three rows removed by one key press add one step, so a single undo brings all three back.
    QCOMPARE(KelmUndoStack::instance()->count(), before + 1);
    QCOMPARE(KelmUndoStack::instance()->undoText(), QStringLiteral("Remove Logs"));
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_panel->entryCount(), 4);
}

void TestPanel::aRefusedDeleteIsToldAndTheRowKept()
{
    delete m_tester;
    RefusingStore store;
    m_panel->model()->setDataProvider(&store);
    const int id = addAt(at(10, 0, 10));
    m_panel->model()->writeChanges();
    // The entry must have reached the store, and the model be done with it, before it is deleted.
    // Otherwise the key would remove an entry the server never had, and there would be nothing to
    // refuse.
    QTRY_COMPARE_WITH_TIMEOUT(store.stored.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->model()->isIdle(), 10000);
    QTableView *table = m_panel->tableView();
    table->selectionModel()->select(m_panel->sortModel()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    // The key press takes the row out of the table; this sends the deletion on to the store, which
    // refuses it.
    m_panel->model()->writeChanges();
    QMessageBox *told = nullptr;
    // The box appears once the store has answered, so it is looked up again on each try, by its
    // object name among the children of the table's window.
    QTRY_VERIFY_WITH_TIMEOUT((told = table->window()->findChild<QMessageBox *>(QStringLiteral("deletion_refused")))
                                 && told->isVisible(),
                             10000);
    QVERIFY2(told->text().contains(QStringLiteral("refused")), qPrintable(told->text()));
    // Not modal, not even to its window: the logger goes on logging.
    QCOMPARE(told->windowModality(), Qt::NonModal);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->entryCount(), 1, 10000);
    // A refused deletion is dropped, not kept for another attempt: nothing is pending and the
    // store was asked once.
    QVERIFY(m_panel->model()->pendingDeletions().isEmpty());
    QCOMPARE(store.deletionsAsked, 1);
    told->close();
    Q_UNUSED(id)
    m_panel->model()->setDataProvider(nullptr);
}

// Sorted by a column whose values tie, the rows stand in the order they were
// logged: a row the server kept comes back where it was, under its number.
void TestPanel::aRefusedDeleteGivesTheRowBackInItsPlace()
{
    delete m_tester;
    RefusingStore store;
    m_panel->model()->setDataProvider(&store);
    for (int second : { 10, 20, 30 })
        addAt(at(10, 0, second));
    m_panel->model()->writeChanges();
    QTRY_COMPARE_WITH_TIMEOUT(store.stored.size(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->model()->isIdle(), 10000);
    QTableView *table = m_panel->tableView();
    // None of the three entries has been rated, so the values tie and the order must come from
    // something other than the sorted column.
    table->sortByColumn(LoggingModel::RatingColumn, Qt::AscendingOrder);
    QSortFilterProxyModel *view = m_panel->sortModel();
    // Reads the table as shown, one string per row made of its number and in time. A row that
    // returned in another place or under another number would change the list.
    auto rows = [&] {
        QStringList shown;
        for (int row = 0; row < view->rowCount(); ++row)
            shown.append(view->index(row, LoggingModel::NumberColumn).data().toString() + QLatin1Char(' ')
                         + view->index(row, LoggingModel::InColumn).data().toString());
        return shown;
    };
    const QStringList before = rows();
    QCOMPARE(before.size(), 3);
    // The middle row is deleted, because a wrong return shows there: put back at the end, 10, 20,
    // 30 would read 10, 30, 20.
    table->selectionModel()->select(view->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    // The row is gone as soon as the key is pressed, before the server has said anything.
    QCOMPARE(m_panel->entryCount(), 2);
    m_panel->model()->writeChanges();
    QMessageBox *told = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((told = table->window()->findChild<QMessageBox *>(QStringLiteral("deletion_refused"))),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->entryCount(), 3, 10000);
    QCOMPARE(rows(), before);
    told->close();
    m_panel->model()->setDataProvider(nullptr);
}

void TestPanel::theTableSaysWhileItsEntriesAreUnread()
{
    HeldStore store;
    LoggingModel *model = m_panel->model();
    model->setDataProvider(&store);
    // Runs on every way out, a failed check included. Holding ends first so that no later read
    // stops at the gate, then a read already waiting is let go, and last the model gives up the
    // store. The guard is declared after the store, so the store still exists when it runs.
    const auto letGo = qScopeGuard([&] {
        store.hold = false;
        store.gate.release(10);
        model->setDataProvider(nullptr);
    });
    addAt(at(10, 0, 10));
    model->writeChanges();
    QTRY_COMPARE_WITH_TIMEOUT(store.stored.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(model->isIdle(), 10000);
    auto *line = m_container->findChild<QLabel *>(QStringLiteral("loadState"));
    QVERIFY(line);
    QVERIFY(!line->isVisible());

    // Opened again while the server holds its read: the empty table says why.
    store.hold = true;
    // Has no effect yet: the held read looks at this flag only after it has passed the gate.
    store.failing = true;
    // Goes through no sequence at all, so that setting the same one again is a fresh opening that
    // reads its entries from the store.
    m_panel->setSequence(Kelm::SequencePtr());
    m_panel->setSequence(m_sequence);
    QCOMPARE(m_panel->entryCount(), 0);
    QVERIFY(line->isVisible());
    QVERIFY2(line->text().contains(QStringLiteral("Reading")), qPrintable(line->text()));
    // The read fails: the table says so, and reads again on its schedule.
    model->setWriteInterval(20);
    // Lets exactly one read through, which then fails. Holding is still on, so the next attempt
    // waits at the gate and the message stays up to be checked.
    store.gate.release();
    QTRY_VERIFY2_WITH_TIMEOUT(line->text().contains(QStringLiteral("could not be read")), qPrintable(line->text()), 10000);
    QVERIFY(line->isVisible());
    QCOMPARE(m_panel->entryCount(), 0);
    // Failing is cleared before the gate is opened. A repeated read may already be waiting there,
    // and released first it could still see the old flag and fail once more.
    store.failing = false;
    store.hold = false;
    store.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible(), 10000);
    QCOMPARE(m_panel->entryCount(), 1);
}

void TestPanel::returnKeyIsConsumed()
{
    addAt(at(10, 0, 10));
    QTableView *table = m_panel->tableView();
    // Puts the keyboard on a comment, a cell that holds text, before Return is pressed.
    table->setCurrentIndex(m_panel->sortModel()->index(0, LoggingModel::CommentColumn));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    // An editor would have taken the focus.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(table));
}

void TestPanel::thumbnailLandsOnItsEntry()
{
    const int first = addAt(at(10, 0, 10));
    const int second = addAt(at(10, 0, 20));
    m_panel->selectEntry(second);
    // A picture taken for the first entry arrives while the second is current.
    m_panel->setThumbnail(picture(Qt::blue), first);
    QCOMPARE(m_panel->entry(first).record(-1).thumbnailImage().pixelColor(0, 0), QColor(Qt::blue));
    // Red is the picture init() gave the preview, so the second entry still has the one taken when
    // it was logged.
    QCOMPARE(m_panel->entry(second).record(-1).thumbnailImage().pixelColor(0, 0), QColor(Qt::red));
}

void TestPanel::ratingByKeyAndClick()
{
    const int id = addAt(at(10, 0, 10));
    QTableView *table = m_panel->tableView();
    const QModelIndex rating = m_panel->sortModel()->index(0, LoggingModel::RatingColumn);
    table->setCurrentIndex(rating);
    m_panel->selectEntry(id);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_5);
    QCOMPARE(m_panel->entry(id).rating(), 5);
    const int steps = KelmUndoStack::instance()->count();
    // The same rating again changes nothing and must not leave an undo step that does nothing.
    QTest::keyClick(table, Qt::Key_5);
    QCOMPARE(KelmUndoStack::instance()->count(), steps);
    // Zero is no rating: the key neither clears the 5 nor sets another value.
    QTest::keyClick(table, Qt::Key_0);
    QCOMPARE(m_panel->entry(id).rating(), 5);
    const QRect cell = table->visualRect(rating);
    // Takes the spot to click from the delegate, so the test follows its layout. visualRect()
    // gives viewport coordinates, and the click is therefore sent to the viewport and not to the
    // table. It takes the rating from 5 to 1.
    const QPoint inside = m_panel->delegate()->ratingRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, inside);
    QCOMPARE(m_panel->entry(id).rating(), 1);
}

void TestPanel::rowHeights_data()
{
    QTest::addColumn<QVariant>("ratio");
    QTest::addColumn<int>("height");
    QTest::newRow("4:3") << QVariant::fromValue(Media::AspectRatio(3)) << 148;
    QTest::newRow("16:9") << QVariant::fromValue(Media::AspectRatio(2)) << 113;
    // With no ratio set the row is as high as for 16:9.
    QTest::newRow("unset") << QVariant() << 113;
}

void TestPanel::rowHeights()
{
    QFETCH(QVariant, ratio);
    QFETCH(int, height);
    // Written in every row of data, since the session's value outlasts the panel: the unset row
    // has to overwrite the ratio left by the one before it.
    Settings::instance()->setValue(Settings::Key("playback/display-aspect-ratio"), ratio, Settings::SessionStore);
    addAt(at(10, 0, 10));
    // An empty comment needs no wrapped lines, which leaves the row height to the thumbnail. Its
    // column is then set to 200 px, so the expected heights do not depend on the default width.
    m_panel->setComment(QString(), -1);
    m_panel->tableView()->setColumnWidth(LoggingModel::ThumbColumn, 200);
    QCOMPARE(m_panel->tableView()->rowHeight(0), height);
}

void TestPanel::longNamesKeepTheCommentsInView_data()
{
    QTest::addColumn<int>("spare");
    // A panel with a little room beside its comments, and one with plenty.
    QTest::newRow("narrow panel") << 40;
    QTest::newRow("wide panel") << 600;
}

// Entries named at length: the name column shows as much of them as the
// panel has room for, and the comments stay in view, with room for the
// scroll bar a longer list brings.
void TestPanel::longNamesKeepTheCommentsInView()
{
    QFETCH(int, spare);
    QTableView *table = m_panel->tableView();
    QHeaderView *header = table->horizontalHeader();
    // The right edge of the comment column within the table, worked out anew on each call because
    // the name column moves it.
    const auto commentEnd = [&] {
        return header->sectionPosition(LoggingModel::CommentColumn) + header->sectionSize(LoggingModel::CommentColumn);
    };
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    // The window's width less the viewport's is what surrounds the table. Adding the end of the
    // comments, a scroll bar and the spare room gives a viewport with exactly that much to give
    // away: with 40 spare, the name column can grow by 40 px before the comments are pushed out.
    const int width = m_container->width() - table->viewport()->width() + commentEnd() + scrollBar + spare;
    m_container->resize(width, 500);
    QTRY_COMPARE(m_container->width(), width);
    const int before = header->sectionSize(LoggingModel::NameColumn);
    const QString name = QStringLiteral("Second half kick-off after the floodlights came back on at the north stand");
    for (int second = 10; second < 13; ++second) {
        const int id = addAt(at(10, 0, second));
        KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, name, QString(), QStringLiteral("a comment")));
    }
    QTRY_COMPARE(table->model()->index(0, LoggingModel::NameColumn).data().toString(), name);
    // The name is far longer than the room in the narrow panel, so the column is expected to grow
    // but not to show it whole.
    QTRY_VERIFY2(header->sectionSize(LoggingModel::NameColumn) > before,
                 qPrintable(QStringLiteral("the name column stays at %1 px with %2 px of room").arg(before).arg(spare)));
    // Whatever the name column took, it took within the room.
    QCoreApplication::processEvents();
    // A visible scroll bar has already been taken out of the viewport's width. While none shows,
    // its width must still be free, or the comments would be cut off as soon as the list grew long
    // enough to need one.
    QVERIFY2(commentEnd() <= table->viewport()->width() - (table->verticalScrollBar()->isVisible() ? 0 : scrollBar),
             qPrintable(QStringLiteral("the comments end at %1 px, the table shows %2 (name column %3 px)")
                            .arg(commentEnd())
                            .arg(table->viewport()->width())
                            .arg(header->sectionSize(LoggingModel::NameColumn))));
}

// Entries read from the server into a narrow comment column (a small
// screen): each row is as high as its wrapped comment.
void TestPanel::readEntriesAreAsHighAsTheirComments()
{
    RefusingStore store;
    LoggingModel *model = m_panel->model();
    model->setDataProvider(&store);
    const auto letGo = qScopeGuard([&] { model->setDataProvider(nullptr); });
    const QString comment = QStringLiteral("The interviewer asks about the harbour's history and the ships it saw");
    const int id = addAt(at(10, 0, 10));
    // Set before the first write, because the store keeps an entry as it was when added and
    // ignores later updates.
    m_panel->setComment(comment, id);
    model->writeChanges();
    QTRY_COMPARE_WITH_TIMEOUT(store.stored.size(), 1, 10000);
    QTableView *table = m_panel->tableView();
    table->setColumnWidth(LoggingModel::CommentColumn, 90);
    // Another target, whose entries the table has not read yet: they come
    // from the server after the table has shown its empty list.
    Kelm::SequencePtr other(new Kelm::Sequence(QList<int>{ 9 }, Kelm::Sequence::SEQUENCE_LOGGING));
    other->setTimecodeStart(at(10, 0, 0));
    other->setTimecodeEnd(at(11, 0, 0));
    // The store answers for any sequence, so the entry logged in the first one arrives here as one
    // just read.
    m_panel->setSequence(other);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->entryCount(), 1, 10000);
    // Measures the comment wrapped to the column's width less 20 px, in a rectangle high enough
    // never to limit it. For a column of 90 px the text wraps at 70. It uses the table's own font,
    // so the figure holds on any platform.
    const int needs = table->fontMetrics()
                          .boundingRect(QRect(0, 0, table->columnWidth(LoggingModel::CommentColumn) - 20, 100000),
                                        Qt::TextWordWrap, comment)
                          .height();
    // Row heights may follow the entries a little later, so the check waits for them.
    QTRY_VERIFY2(table->rowHeight(0) >= needs,
                 qPrintable(QStringLiteral("the row is %1 px high, its comment needs %2").arg(table->rowHeight(0)).arg(needs)));
}

// Entries read from the server into a table that showed none: each row's
// number reads whole, not as an ellipsis in a column as wide as its title.
void TestPanel::readEntriesShowTheirNumbersWhole()
{
    RefusingStore store;
    LoggingModel *model = m_panel->model();
    model->setDataProvider(&store);
    const auto letGo = qScopeGuard([&] { model->setDataProvider(nullptr); });
    for (int second = 10; second < 12; ++second)
        m_panel->setComment(QStringLiteral("a comment"), addAt(at(10, 0, second)));
    model->writeChanges();
    QTRY_COMPARE_WITH_TIMEOUT(store.stored.size(), 2, 10000);
    // Another target, shown empty before its entries come.
    Kelm::SequencePtr other(new Kelm::Sequence(QList<int>{ 9 }, Kelm::Sequence::SEQUENCE_LOGGING));
    other->setTimecodeStart(at(10, 0, 0));
    other->setTimecodeEnd(at(11, 0, 0));
    m_panel->setSequence(other);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->entryCount(), 2, 10000);
    QTableView *table = m_panel->tableView();
    // Qt's styles keep the focus frame margin plus one pixel free on each side of an item's text.
    // With a margin of 2 that is 3 px a side, 6 in all; a column without them would shorten the
    // number to an ellipsis.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QString number = table->model()->index(1, LoggingModel::NumberColumn).data().toString();
    const int needs = table->fontMetrics().horizontalAdvance(number) + margins;
    QTRY_VERIFY2(table->columnWidth(LoggingModel::NumberColumn) >= needs,
                 qPrintable(QStringLiteral("the number column is %1 px, \"%2\" needs %3")
                                .arg(table->columnWidth(LoggingModel::NumberColumn))
                                .arg(number)
                                .arg(needs)));
}

// A window on a small screen gives the In and Out columns less room beside
// their timecodes, and sizes the comments into the room that leaves: a
// resize of another column (a name that widens, a thumbnail) keeps them so.
void TestPanel::narrowedTimesStayNarrowed()
{
    QTableView *table = m_panel->tableView();
    QHeaderView *header = table->horizontalHeader();
    // The column has two limits: the full width it starts with, and a smaller one, asked for with
    // true, that still fits a timecode. The test is pointless unless they differ, so that is
    // checked first.
    const int full = m_panel->timecodeColumnWidth();
    const int least = m_panel->timecodeColumnWidth(true);
    QVERIFY2(least < full, qPrintable(QStringLiteral("%1, %2").arg(least).arg(full)));
    QVERIFY(table->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) < least);
    QCOMPARE(header->sectionSize(LoggingModel::InColumn), full);
    for (int column : { LoggingModel::OutColumn, LoggingModel::InColumn })
        header->resizeSection(column, least);
    const int id = addAt(at(10, 0, 10));
    KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, QStringLiteral("Kick-off"), QString(), QString()));
    // Each of the other columns is made 10 px wider, since any of these resizes could set off a
    // new layout that puts the times back to full width.
    for (int column : { LoggingModel::NameColumn, LoggingModel::ThumbColumn, LoggingModel::CommentColumn })
        header->resizeSection(column, header->sectionSize(column) + 10);
    // Lets a layout that was put off until the event loop run, before the widths are read.
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(LoggingModel::InColumn), least);
    QCOMPARE(header->sectionSize(LoggingModel::OutColumn), least);
    // Never narrower than the timecode with its margins, never wider than its room.
    header->resizeSection(LoggingModel::OutColumn, least - 30);
    QCOMPARE(header->sectionSize(LoggingModel::OutColumn), least);
    header->resizeSection(LoggingModel::InColumn, full + 30);
    QCOMPARE(header->sectionSize(LoggingModel::InColumn), full);
}

// Columns sized to their titles keep room for the sort arrow where it shows,
// not beside every title.
void TestPanel::titlesKeepNoRoomForAHiddenArrow()
{
    QTableView *table = m_panel->tableView();
    QHeaderView *header = table->horizontalHeader();
    // Asks the style for the width of a title alone. A new QStyleOptionHeader has no sort
    // indicator, so the result leaves out any room for the arrow.
    const auto titleNeeds = [&](int column) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = column;
        option.text = table->model()->headerData(column, Qt::Horizontal).toString();
        return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    };
    const int number = LoggingModel::NumberColumn;
    const int colour = LoggingModel::ColorColumn;
    // Sorts by one column and then the other, so that each is checked both with and without the
    // arrow, and the room has to move along with it.
    for (int sorted : { colour, number }) {
        header->setSortIndicator(sorted, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        const int other = sorted == number ? colour : number;
        // The header's height serves as a measure for the arrow, and half of it as the dividing
        // line. At a height of 24 px, the unsorted column must be less than 12 px wider than its
        // title and the sorted one at least 12 px wider.
        const int arrow = header->height();
        QVERIFY2(header->sectionSize(other) < titleNeeds(other) + arrow / 2,
                 qPrintable(QStringLiteral("sorted by %1: \"%2\" is %3 px, its title needs %4")
                                .arg(sorted)
                                .arg(table->model()->headerData(other, Qt::Horizontal).toString())
                                .arg(header->sectionSize(other))
                                .arg(titleNeeds(other))));
        QVERIFY2(header->sectionSize(sorted) >= titleNeeds(sorted) + arrow / 2,
                 qPrintable(QStringLiteral("\"%1\", sorted, is %2 px, its title needs %3 beside the arrow")
                                .arg(table->model()->headerData(sorted, Qt::Horizontal).toString())
                                .arg(header->sectionSize(sorted))
                                .arg(titleNeeds(sorted))));
    }
}

void TestPanel::hiddenColumnsSurviveReset()
{
    QHeaderView *header = m_panel->tableView()->horizontalHeader();
    m_panel->setColumnVisible(7, false);
    // Hiding twice must not count twice: the single call that shows column 7 again has to be
    // enough.
    m_panel->setColumnVisible(7, false);
    m_panel->setColumnVisible(11, false);
    m_panel->setColumnVisible(7, true);
    // Leaves the sequence and returns to it. Afterwards the column shown again must be visible and
    // column 11 still hidden.
    m_panel->setSequence(Kelm::SequencePtr());
    m_panel->setSequence(m_sequence);
    QVERIFY(!header->isSectionHidden(7));
    QVERIFY(header->isSectionHidden(11));
}

void TestPanel::sortAcrossMidnight()
{
    showNightSequence();
    // Logged in the opposite order to their times in the sequence, so an order of logging could
    // not pass for a sorted one.
    const int late = addAt(at(0, 30, 0));
    const int early = addAt(at(23, 30, 0));
    // By the clock alone 00:30 would come before 23:30. Counted from the start at 23:00 it comes
    // an hour later, so the early entry is first.
    m_panel->tableView()->sortByColumn(LoggingModel::InColumn, Qt::AscendingOrder);
    QCOMPARE(m_panel->entryAt(0).id(), early);
    QCOMPARE(m_panel->entryAt(1).id(), late);
    QCOMPARE(m_panel->sortModel()->index(0, 0).data().toString(), QStringLiteral("001"));
    QCOMPARE(m_panel->model()->entryById(early)->sortIndex(), 0);
    m_panel->tableView()->sortByColumn(LoggingModel::InColumn, Qt::DescendingOrder);
    QCOMPARE(m_panel->entryAt(0).id(), late);
    // The number still counts along the in times, so the top row now reads 002. The sort index
    // instead follows the row on screen, and the entry on top has 0 in either direction.
    QCOMPARE(m_panel->sortModel()->index(0, 0).data().toString(), QStringLiteral("002"));
    QCOMPARE(m_panel->model()->entryById(late)->sortIndex(), 0);
}

void TestPanel::sortsEachColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<bool>("withPeriod");
    QTest::addColumn<bool>("secondFirst");

    // Times as minutes after 23:00 of a sequence that runs to 01:00.
    QTest::newRow("in, across midnight") << int(LoggingModel::InColumn) << QVariant(30) << QVariant(90) << true << false;
    // With no sequence to count from, the clock time decides: 90 minutes after 23:00 is 00:30,
    // which sorts before 23:30.
    QTest::newRow("in, without a period: as shown")
        << int(LoggingModel::InColumn) << QVariant(30) << QVariant(90) << false << true;
    QTest::newRow("out, across midnight") << int(LoggingModel::OutColumn) << QVariant(90) << QVariant(40) << true << true;
    QTest::newRow("mark, across midnight") << int(LoggingModel::MarkColumn) << QVariant(40) << QVariant(90) << true << false;
    // The first entry gets 00:30 and the second 23:30, so sorting by number puts the second on top
    // although it was logged later.
    QTest::newRow("No. follows the in time") << int(LoggingModel::NumberColumn) << QVariant(90) << QVariant(30) << true << true;
    // Capitals come before small letters by code unit, Z being 90 and a 97, so Zebra sorts before
    // apple. An order by language would turn them round.
    QTest::newRow("comment by code unit") << int(LoggingModel::CommentColumn) << QVariant("apple") << QVariant("Zebra")
                                          << true << true;
    QTest::newRow("rating") << int(LoggingModel::RatingColumn) << QVariant(5) << QVariant(1) << true << true;
}

void TestPanel::sortsEachColumn()
{
    QFETCH(int, column);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(bool, withPeriod);
    QFETCH(bool, secondFirst);

    showNightSequence();
    // At the start a is before b in time as well as in logging. Rows that expect b first therefore
    // show that the compared column decided.
    const int a = addAt(at(23, 10, 0));
    const int b = addAt(at(23, 20, 0));
    auto time = [](const QVariant &minutes) {
        // Wraps at midnight: 90 gives (1380 + 90) % 1440 = 30, which is 00:30, while 30 gives
        // 1410, which is 23:30.
        const int m = (23 * 60 + minutes.toInt()) % (24 * 60);
        return at(m / 60, m % 60, 0);
    };
    for (const auto &set : { qMakePair(a, first), qMakePair(b, second) }) {
        // The values are put straight into the model's entry, past the undo stack and the panel,
        // so no update of the table is relied on until it is sorted below.
        LogListEntry *entry = m_panel->model()->entryById(set.first);
        QVERIFY(entry);
        // The other times stay apart from the ones compared.
        entry->setOutTime(time(100));
        switch (column) {
        case LoggingModel::NumberColumn:
        case LoggingModel::InColumn:
            entry->setInTime(time(set.second));
            break;
        case LoggingModel::OutColumn:
            entry->setOutTime(time(set.second));
            break;
        case LoggingModel::MarkColumn:
            entry->setMarkTime(time(set.second));
            break;
        case LoggingModel::CommentColumn:
            entry->setComment(set.second.toString());
            break;
        case LoggingModel::RatingColumn:
            entry->setRating(set.second.toInt());
            break;
        }
    }
    if (!withPeriod) {
        TestSupport::MessageLog log;
        // Takes the period away from the sort model, which then has no start to count from and
        // compares the times as they stand.
        m_panel->sortModel()->setSequences({});
    }
    const QList<int> ascending = secondFirst ? QList<int>{ b, a } : QList<int>{ a, b };
    const QList<int> descending{ ascending.at(1), ascending.at(0) };
    // Ascending is asked for again at the end, to see that the order comes back after it has been
    // reversed.
    for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder }) {
        m_panel->tableView()->sortByColumn(column, order);
        const QList<int> shown{ m_panel->entryAt(0).id(), m_panel->entryAt(1).id() };
        QCOMPARE(shown, order == Qt::AscendingOrder ? ascending : descending);
        // The entries know their place, and "No." counts from the top or down to it.
        QCOMPARE(m_panel->model()->entryById(shown.at(0))->sortIndex(), 0);
        QCOMPARE(m_panel->model()->entryById(shown.at(1))->sortIndex(), 1);
        QCOMPARE(m_panel->sortModel()->index(0, 0).data().toString(),
                 order == Qt::AscendingOrder ? QStringLiteral("001") : QStringLiteral("002"));
    }
}

void TestPanel::ratingShortcuts()
{
    LoggingShortcuts shortcuts;
    // Registered before the handler is made and adds its actions, so that the keys pressed below
    // are there to be found.
    ShortCutActions::setInstance(&shortcuts);
    LoggingPanelActionHandler handler;
    handler.addActions(m_container);
    const int first = addAt(at(10, 0, 10));
    addAt(at(10, 0, 20));
    m_panel->selectEntry(first);
    const int steps = KelmUndoStack::instance()->count();
    QTest::keyClick(m_panel->tableView(), Qt::Key_F2);
    QCOMPARE(m_panel->entry(first).rating(), 2);
    QTest::keyClick(m_panel->tableView(), Qt::Key_F4);
    QCOMPARE(m_panel->entry(first).rating(), 4);
    QCOMPARE(KelmUndoStack::instance()->count(), steps + 2);
    QTest::keyClick(m_panel->tableView(), Qt::Key_F4);
    QCOMPARE(KelmUndoStack::instance()->count(), steps + 2);
    QCOMPARE(KelmUndoStack::instance()->undoText(), QStringLiteral("Update Log"));
    // With both rows selected the rating key does nothing: the first entry keeps its 4.
    m_panel->tableView()->selectAll();
    QTest::keyClick(m_panel->tableView(), Qt::Key_F1);
    QCOMPARE(m_panel->entry(first).rating(), 4);
    // F11 with an earlier entry selected only moves on.
    m_panel->selectEntry(first);
    QTest::keyClick(m_panel->tableView(), Qt::Key_F11);
    QCOMPARE(m_panel->entryCount(), 2);
    QVERIFY(m_panel->currentEntry().id() != first);
    // The registry is a local object, so the global pointer is cleared before it goes out of
    // scope.
    ShortCutActions::setInstance(nullptr);
}

void TestPanel::importAsOneStep()
{
    // Builds a record with its out point a little after its in point, so that each import has a
    // proper range.
    auto record = [](const Media::Timecode &in, const QString &comment) {
        Kelm::LogEntryData r(in, comment, QColor(Qt::cyan));
        r.setOutTime(in + 50);
        return r;
    };
    const int before = KelmUndoStack::instance()->count();
    // Offsets from the sequence's start; the third lies past its end.
    m_panel->addLogEntries({ record(at(0, 0, 10), QStringLiteral("a")), record(at(0, 0, 20), QStringLiteral("b")),
                             record(at(2, 0, 0), QStringLiteral("outside")) },
                           0);
    QCOMPARE(m_panel->entryCount(), 2);
    // Two entries arrive as one step, and the undo further down takes both away together.
    QCOMPARE(KelmUndoStack::instance()->count(), before + 1);
    QCOMPARE(KelmUndoStack::instance()->undoText(), QStringLiteral("Import Logs"));
    QCOMPARE(m_panel->selectedEntries().size(), 2);
    for (const Kelm::LogEntryData &stored : m_panel->model()->records(-1)) {
        // An imported record must not be left with the placeholder name for a thumbnail still to
        // come.
        QVERIFY(stored.thumbnailName() != QLatin1String("_pending_"));
        QVERIFY(stored.inTime() == at(10, 0, 10) || stored.inTime() == at(10, 0, 20));
    }
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_panel->entryCount(), 0);
    // One record is a plain addition, selected; absolute times are taken as they are.
    m_panel->addLogEntries({ record(at(10, 0, 30), QStringLiteral("c")) }, 0x100);
    // The text is that of a plain addition, not of an import, which is how the two paths are told
    // apart.
    QCOMPARE(KelmUndoStack::instance()->undoText(), QStringLiteral("Add Log"));
    QCOMPARE(m_panel->currentEntry().comment(), QStringLiteral("c"));
}

void TestPanel::importReplacesExisting()
{
    const int id = addAt(at(10, 0, 10));
    m_panel->setOutTime(at(10, 0, 12), id, true);
    m_panel->setEvent(QStringLiteral("goal"), id);
    // Has the same in and out time as the entry above, and that is what makes it a match; comment,
    // colour and rating differ, and it has no event.
    Kelm::LogEntryData same(at(10, 0, 10), QStringLiteral("replaced"), QColor(Qt::magenta));
    same.setOutTime(at(10, 0, 12));
    same.setRating(5);
    m_panel->addLogEntries({ same }, 0x100);
    // Without the lowest flag bit the existing entry wins and its comment stays empty. With 0x101
    // it is overwritten, and the count of one shows that neither import added a second row.
    QCOMPARE(m_panel->entry(id).comment(), QString());
    m_panel->addLogEntries({ same }, 0x101);
    QCOMPARE(m_panel->entryCount(), 1);
    QCOMPARE(m_panel->entry(id).comment(), QStringLiteral("replaced"));
    QCOMPARE(m_panel->entry(id).rating(), 5);
    // The record is replaced as a whole and not merged: the event set earlier is gone, because the
    // imported record has none.
    QCOMPARE(m_panel->entry(id).event(), QString());
}

void TestPanel::importMarkers()
{
    // Rows sorted in above others renumber the "No." column, which the tester
    // takes for changed data.
    delete m_tester;
    const QColor colourBefore = LoggingModel::newEntryColour();
    const QString commentBefore = LoggingModel::newEntryComment();
    // The defaults for new entries belong to the class, not to this panel, so they are put back
    // even when a check fails halfway.
    const auto restore = qScopeGuard([&] { LoggingModel::setNewEntryDefaults(colourBefore, commentBefore); });
    // A default unlike the marker's red, so the results show which colour came from the marker and
    // which from the default.
    LoggingModel::setNewEntryDefaults(QColor(Qt::darkCyan), QString());
    Kelm::OldCaptureMarker coloured;
    coloured.setTime(at(10, 0, 40));
    coloured.setComment(QStringLiteral("red one"));
    coloured.setColor(QColor(Qt::red));
    Kelm::OldCaptureMarker plain;
    plain.setTime(at(10, 0, 50));
    plain.setComment(QStringLiteral("no colour"));
    m_panel->addMarkers({ coloured, plain }, 0x100);
    QCOMPARE(m_panel->entryCount(), 2);
    QCOMPARE(KelmUndoStack::instance()->undoText(), QStringLiteral("Import Markers"));
    for (const Kelm::LogEntryData &record : m_panel->model()->records(-1))
        QCOMPARE(record.color(), record.comment() == QLatin1String("red one") ? QColor(Qt::red) : QColor(Qt::darkCyan));
}

void TestPanel::keepsPictures_data()
{
    QTest::addColumn<QList<int>>("captures");
    QTest::addColumn<QString>("name");
    QTest::newRow("file logging") << QList<int>{ 7 } << "logging-panel-file";
    QTest::newRow("live logging") << QList<int>{ 3, 4 } << "logging-panel-live";
}

// The table as the window shows it, kept in the build's test-artefacts folder to
// be looked at: numbers, thumbnails, colours, times, wrapped comments, ratings.
void TestPanel::keepsPictures()
{
    QFETCH(QList<int>, captures);
    QFETCH(QString, name);
    Settings::instance()->setValue(Settings::Key("logging/highlight-rows"), QStringLiteral("5"), Settings::SessionStore);
    Kelm::SequencePtr target(new Kelm::Sequence(captures, Kelm::Sequence::SEQUENCE_LOGGING));
    target->setTimecodeStart(at(10, 0, 0));
    // One capture is given an end time and opened by setSequence(). Two captures stay open-ended
    // and go in as a list, the way live logging is shown.
    if (captures.size() == 1) {
        target->setTimecodeEnd(at(11, 0, 0));
        m_panel->setSequence(target);
    } else {
        m_panel->setSequences({ target });
    }
    const QList<Qt::GlobalColor> colours{ Qt::red, Qt::green, Qt::blue, Qt::yellow };
    const QStringList comments{ QStringLiteral("Wide shot of the harbour at dawn"),
                                QStringLiteral("Interview: the harbour master explains why the boats leave before "
                                               "first light, and what the catch was like last winter"),
                                QString(), QStringLiteral("Close-up, hands mending a net") };
    for (int i = 0; i < 4; ++i) {
        // Changed before the entry is added, since addAt() takes the thumbnail at that moment.
        m_preview->image = picture(colours.at(i));
        const int id = addAt(at(10, 1 + i, 5));
        m_panel->setComment(comments.at(i), id);
        // Ratings run from 2 to 5 over the four entries.
        m_panel->setRating(i + 2, id);
        m_panel->setColor(QColor(colours.at(i)), id);
        // The third entry gets no out point, so the picture also shows a row that is still open.
        if (i != 2)
            m_panel->setOutTime(at(10, 1 + i, 30), id, true);
    }
    m_panel->selectEntry(m_panel->entryAt(1).id());
    m_container->resize(1000, 480);
    // Lets the table lay itself out at the new size before it is drawn.
    QCoreApplication::processEvents();
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    // Creates the folder itself and any parents; without it save() would fail.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QImage shot = m_container->grab().toImage();
    QVERIFY(shot.save(folder.filePath(name + QStringLiteral(".png"))));
    // What is in the picture is not compared with anything. The test checks that it could be
    // written and that the panel held the four entries.
    QCOMPARE(m_panel->entryCount(), 4);
}

void TestPanel::textZoomSteps_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("larger");
    QTest::addColumn<QString>("sheet");
    // One step adds one pixel, and the new sheet takes the place of the old one, colour included.
    QTest::newRow("12 up") << 12 << true << "font-size: 13px;";
    // At 16 px up and at 6 px down the limits are reached. The widget's sheet is then left alone,
    // so the red shows that no step was made.
    QTest::newRow("16 up stays") << 16 << true << "color: red;";
    QTest::newRow("6 down stays") << 6 << false << "color: red;";
    // QFont::pixelSize() is -1 for a font set in points. A step either way from there is below the
    // lower limit, so both directions end at 6 px.
    QTest::newRow("points up") << -1 << true << "font-size: 6px;";
    QTest::newRow("points down") << -1 << false << "font-size: 6px;";
}

void TestPanel::textZoomSteps()
{
    QFETCH(int, pixels);
    QFETCH(bool, larger);
    QFETCH(QString, sheet);
    QWidget widget;
    widget.setStyleSheet(QStringLiteral("color: red;"));
    QFont font = widget.font();
    // QFont accepts only positive pixel sizes, so -1 in the data stands for a font that is set in
    // points.
    if (pixels > 0)
        font.setPixelSize(pixels);
    else
        font.setPointSize(10);
    widget.setFont(font);
    if (larger)
        AbstractTextZoomInterface::increaseFontSize(&widget);
    else
        AbstractTextZoomInterface::decreaseFontSize(&widget);
    QCOMPARE(widget.styleSheet(), sheet);
}

// Makes a QApplication, which the widgets need, and runs the tests. The moc output is included
// after it because a class with Q_OBJECT is declared in this source file itself.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
