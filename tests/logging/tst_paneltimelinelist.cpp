// The window's timeline over the logging panel: marks show the panel's
// entries, a selection in the table selects the mark, and every change made on
// the timeline is one undo step on the panel's entries.

#include "logging/logdataproviderinterface.h"
#include "support/windowwait.h"
#include "logging/loggingmodel.h"
#include "logging/panel.h"
#include "logging/paneltimelinelist.h"
#include "../preview/preview_fakes.h"
#include "preview/mark.h"
#include "preview/timeline.h"
#include "preview/timelineslider.h"
#include "questionanswer.h"
#include "util/settings.h"
#include "widgets/kelmundostack.h"

#include <QGraphicsScene>
#include <QScopeGuard>
#include <QtTest>

using Logging::LoggingModel;
using Logging::Panel;
using Logging::PanelTimelineList;

namespace {

const Media::FrameRate rate(25, 1, false);

// Gives 10:00:00:00 plus the seconds: at(0) is the start of the sequence and at(9) is 10:00:09:00.
Media::Timecode at(int seconds)
{
    return Media::Timecode(10, 0, seconds, 0, rate);
}

//! The stored entries of the logging target, read by the table's load.
class StoredEntries : public Logging::LogDataProviderInterface
{
public:
    void setCustomFields(const QList<CustomColumn> &) override {}
    // Each call makes new heap copies and keeps no pointer to them, so freeing them falls to the
    // caller. The arguments are ignored: whatever is asked for, the whole list is returned.
    QList<Logging::LogListEntry *> fetchEntries(int, int, const QString &) override
    {
        QList<Logging::LogListEntry *> copies;
        for (const Logging::LogListEntry &entry : stored)
            copies.append(new Logging::LogListEntry(entry));
        return copies;
    }
    bool canAddEntry(Logging::LogListEntry *) override { return true; }
    // Clearing the modified state stands for a successful write, after which the entry no longer
    // counts as changed.
    void addEntry(Logging::LogListEntry *entry) override { entry->clearModified(); }
    void updateEntry(Logging::LogListEntry *entry) override { entry->clearModified(); }
    void deleteEntry(Logging::LogListEntry *) override {}
    bool writesImmediately() const override { return false; }

    QList<Logging::LogListEntry> stored;
};

} // namespace

// Each test runs the whole chain: the panel holds the entries, PanelTimelineList presents them to
// the timeline, and the slider draws the marks. Edits enter through the list, the slider's signals
// or the timeline itself, and are then checked on the panel and on the undo stack.
class TestPanelTimelineList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    }

    void init()
    {
        // The tests compare absolute step counts, so the shared stack has to start empty.
        KelmUndoStack::instance()->clear();
        m_container = new QWidget;
        m_panel = new Panel(m_container);
        Logging::LogList::setInstance(m_panel);
        m_sequence = Kelm::SequencePtr(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
        m_sequence->setTimecodeStart(at(0));
        m_sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, rate));
        m_player = new PreviewFakes::RecordingPlayer;
        m_player->now = at(1);
        m_panel->setInterface(m_player);
        m_panel->setSequence(m_sequence);
        m_list = new PanelTimelineList(m_panel);
        m_scene = new QGraphicsScene;
        m_slider = new TimelineSlider(m_scene);
        // The scene takes ownership of the slider here, so cleanup() deletes the scene and not the
        // slider.
        m_scene->addItem(m_slider);
        m_slider->setMarkersShown(true);
        m_timeline = new Timeline(m_slider);
        m_timeline->setSequence(m_sequence);
        m_timeline->setLoggingPanel(m_list);
        m_container->resize(800, 400);
        m_container->show();
        QVERIFY(TestSupport::exposed(m_container));
    }

    void cleanup()
    {
        KelmUndoStack::instance()->clear();
        // Objects go before the ones they were built on: the timeline before the scene that owns
        // its slider, the list before the panel it reads, the panel before its container. The
        // player outlives the panel that was given it.
        delete m_timeline;
        delete m_scene;
        delete m_list;
        delete m_panel;
        delete m_container;
        delete m_player;
        Logging::LogList::setInstance(nullptr);
        m_sequence.reset();
    }

    void readsTheEntriesAsTheTableHasThem()
    {
        m_list->addLog(at(5));
        QCOMPARE(m_panel->entryCount(), 1);
        const int id = m_panel->entryAt(0).id();
        m_panel->setComment(QStringLiteral("goal"), id);
        m_panel->setColor(QColor(Qt::yellow), id);
        m_panel->setRating(4, id);
        m_panel->setOutTime(at(9), id, true);

        QCOMPARE(m_list->entryCount(), 1);
        const TimelineLogEntry shown = m_list->entry(id);
        QCOMPARE(shown.id, id);
        QCOMPARE(shown.in, at(5));
        QCOMPARE(shown.out, at(9));
        QCOMPARE(shown.comment, QStringLiteral("goal"));
        QCOMPARE(shown.colour, QColor(Qt::yellow));
        QCOMPARE(shown.rating, 4);
        QCOMPARE(m_list->entryAt(0).id, id);
        // An unknown id or an index past the end gives an invalid entry. With one entry in the
        // table, index 5 is out of range.
        QVERIFY(!m_list->entry(id + 100).isValid());
        QVERIFY(!m_list->entryAt(5).isValid());
    }

    void aSelectionInTheTableSelectsTheMark()
    {
        m_list->addLog(at(2));
        m_list->addLog(at(8));
        QCOMPARE(m_panel->entryCount(), 2);
        // The entry just made is the selected one; the table selects the other.
        const int first = m_panel->entryAt(0).id();
        QVERIFY(m_slider->selectedMarker() != first);
        // Created after both adds, so the spy counts only what selectEntry() causes.
        QSignalSpy selected(m_list, &TimelineLogList::entriesSelected);
        m_panel->selectEntry(first);
        QVERIFY(!selected.isEmpty());
        QCOMPARE(m_list->selectedEntries().size(), 1);
        QCOMPARE(m_list->selectedEntries().first().id, first);
        QCOMPARE(m_slider->selectedMarker(), first);
    }

    // The expected step count goes 1 for the new entry, 2 for the comment, 3 for the colour, 4 for
    // the times and 5 for the removal. The repeated comment and the unknown id in between must
    // leave it where it was.
    void eachEditOnTheTimelineIsOneUndoStep()
    {
        KelmUndoStack *stack = KelmUndoStack::instance();
        m_list->addLog(at(3));
        QCOMPARE(stack->count(), 1);
        const int id = m_panel->entryAt(0).id();

        // The slider's own signals, as a drag or the pop-up sends them.
        emit m_slider->markerCommentChanged(QStringLiteral("corner kick"), id);
        QCOMPARE(m_panel->entry(id).comment(), QStringLiteral("corner kick"));
        QCOMPARE(stack->count(), 2);
        // The text is the one the entry already has, so there is no change to undo and no step may
        // appear.
        emit m_slider->markerCommentChanged(QStringLiteral("corner kick"), id);
        QCOMPARE(stack->count(), 2);
        emit m_slider->markerColorChanged(QColor(Qt::cyan), id);
        QCOMPARE(m_panel->entry(id).color(), QColor(Qt::cyan));
        QCOMPARE(stack->count(), 3);
        // Both points move in one call and must make one step together, not one for each point.
        m_list->updateTimes(id, at(4), at(6), QImage());
        QCOMPARE(m_panel->entry(id).inTime(), at(4));
        QCOMPARE(m_panel->entry(id).outTime(), at(6));
        QCOMPARE(stack->count(), 4);
        m_list->removeLog(id + 100);
        QCOMPARE(stack->count(), 4);
        // Clearing both points on the timeline removes the selected entry.
        m_panel->selectEntry(id);
        // The call names no entry; it acts on the selected one, hence the selection just before
        // it.
        m_timeline->clearInOutPoints();
        QCOMPARE(m_panel->entryCount(), 0);
        QCOMPARE(stack->count(), 5);

        // Undoing the removal brings back the entry with its edits, not a blank one, which the
        // comment shows. The loop then takes back the earlier steps down to the creation of the
        // entry.
        stack->undo();
        QCOMPARE(m_panel->entryCount(), 1);
        QCOMPARE(m_list->entryAt(0).comment, QStringLiteral("corner kick"));
        while (stack->canUndo())
            stack->undo();
        QCOMPARE(m_panel->entryCount(), 0);
    }

    void clearingAPointUnsetsItAsOneUndoStep_data()
    {
        QTest::addColumn<bool>("inPoint");
        QTest::newRow("out point") << false;
        QTest::newRow("in point") << true;
    }

    void clearingAPointUnsetsItAsOneUndoStep()
    {
        QFETCH(bool, inPoint);
        KelmUndoStack *stack = KelmUndoStack::instance();
        m_list->addLog(at(3));
        const int id = m_panel->entryAt(0).id();
        // Straight on the table: a step of the same kind would merge with the clearing.
        m_panel->setOutTime(at(6), id, true);
        QCOMPARE(m_panel->entry(id).outTime(), at(6));
        m_panel->selectEntry(id);
        // Read after the setup, so that steps + 1 counts the clearing alone, however many steps
        // the preparation took.
        const int steps = stack->count();

        if (inPoint)
            m_timeline->clearInPoint();
        else
            m_timeline->clearOutPoint();
        const Logging::LogListEntry cleared = m_panel->entry(id);
        QVERIFY(inPoint ? cleared.inTime().isNull() : cleared.outTime().isNull());
        // The other point must stay as it was: at(6) remains when the in point is cleared, at(3)
        // when the out point is.
        QCOMPARE(inPoint ? cleared.outTime() : cleared.inTime(), inPoint ? at(6) : at(3));
        QCOMPARE(stack->count(), steps + 1);
        // An entry without the point lacks a range: it is marked in the table.
        const QModelIndex number = m_panel->model()->indexOfEntry(id, LoggingModel::NumberColumn);
        QCOMPARE(number.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 128, 20));

        // Clearing it again changes nothing and leaves no step.
        if (inPoint)
            m_timeline->clearInPoint();
        else
            m_timeline->clearOutPoint();
        QCOMPARE(stack->count(), steps + 1);

        // One undo is enough to restore the cleared point, because the second clearing left no
        // step on top of the first.
        stack->undo();
        QCOMPARE(m_panel->entry(id).inTime(), at(3));
        QCOMPARE(m_panel->entry(id).outTime(), at(6));
    }

    // With "logging/confirm-in-out-change" on, every new entry and every move of
    // an entry's points made on the timeline asks first; Cancel leaves the
    // entries as they were and leaves no undo step.
    void confirmationGuardsTimelineChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ok");
        // Three kinds of change with two answers each give six rows. QtTest stores a const char *
        // as a QString, which matches the column type.
        for (const char *change : { "add at a time", "add a copy", "move the points" }) {
            QTest::newRow(qPrintable(QStringLiteral("%1, ok").arg(QLatin1String(change)))) << change << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, cancel").arg(QLatin1String(change)))) << change << false;
        }
    }
    void confirmationGuardsTimelineChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, ok);
        KelmUndoStack *stack = KelmUndoStack::instance();
        // Added before the setting is switched on, so this entry raises no question and its step
        // is already part of the count below.
        m_list->addLog(at(3));
        const int id = m_panel->entryAt(0).id();
        const int steps = stack->count();
        const Settings::Key confirm("logging/confirm-in-out-change");
        Settings::instance()->setValue(confirm, true);
        // A failing QCOMPARE returns from the function at once. The guard removes the setting on
        // that way out too, so the tests that follow are not asked for confirmation.
        const auto confirmOff = qScopeGuard([&confirm] { Settings::instance()->remove(confirm); });

        // Has to exist before the change is made, since the question comes up during the call.
        QuestionAnswer answer(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (change == QLatin1String("add at a time")) {
            m_list->addLog(at(5));
        } else if (change == QLatin1String("add a copy")) {
            TimelineLogEntry copy;
            copy.in = at(5);
            copy.comment = QStringLiteral("gull");
            m_list->addLog(copy);
        } else {
            m_list->updateTimes(id, at(4), at(6), QImage());
        }
        // The list holds the title and the text of one question; a second question for the same
        // change would make it longer and fail here.
        QCOMPARE(answer.asked, QStringList({ QStringLiteral("confirm adjusting in/out points"),
                                             QStringLiteral("are you sure you want to modify the in or out point?") }));
        QCOMPARE(stack->count(), ok ? steps + 1 : steps);
        if (change == QLatin1String("move the points")) {
            QCOMPARE(m_panel->entry(id).inTime(), ok ? at(4) : at(3));
            // The entry was added with an in point only, so after Cancel its out point is still
            // the unset default timecode.
            QCOMPARE(m_panel->entry(id).outTime(), ok ? at(6) : Media::Timecode());
        } else {
            QCOMPARE(m_panel->entryCount(), ok ? 2 : 1);
        }
    }

    void anEntryMadeElsewhereCopiesItsFields()
    {
        TimelineLogEntry copy;
        copy.in = at(1);
        copy.out = at(2);
        copy.comment = QStringLiteral("pasted");
        copy.colour = QColor(Qt::blue);
        copy.rating = 2;
        m_list->addLog(copy);
        // The times, comment, colour and rating all arrive within one step, so a single undo would
        // remove the whole copy.
        QCOMPARE(KelmUndoStack::instance()->count(), 1);
        QCOMPARE(m_panel->entryCount(), 1);
        const TimelineLogEntry made = m_list->entryAt(0);
        QVERIFY(made.isValid());
        QCOMPARE(made.in, at(1));
        QCOMPARE(made.out, at(2));
        QCOMPARE(made.comment, QStringLiteral("pasted"));
        QCOMPARE(made.colour, QColor(Qt::blue));
        QCOMPARE(made.rating, 2);
    }

    // Rows the table reads when its target opens were never announced one by
    // one: the timeline marks them all the same, where the table has them.
    void rowsOfTheTablesLoadAreMarked()
    {
        StoredEntries store;
        const QList<int> seconds{ 3, 7 };
        for (int i = 0; i < seconds.size(); ++i) {
            // Each entry lasts one second: 10:00:03:00 to 10:00:04:00 and 10:00:07:00 to
            // 10:00:08:00.
            Logging::LogListEntry entry(QImage(), QString(), at(seconds.at(i)), at(seconds.at(i) + 1),
                                        QStringLiteral("stored"), 0);
            // The ids 100 and 101 and the cleared modified state make the entries look like rows
            // read from a store, not like new ones that still wait to be written.
            entry.records().first().setLogEntryID(100 + i);
            entry.clearModified();
            store.stored.append(entry);
        }
        m_panel->model()->setDataProvider(&store);
        // init() has already set this sequence. Taking it away and setting it again opens the
        // target anew, this time with the store as its provider.
        m_panel->setSequence(Kelm::SequencePtr());
        m_panel->setSequence(m_sequence);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->entryCount(), 2, 10000);
        // The slider has other child items as well, so only marks of the kind Marker are
        // collected. The frames are sorted because the order of the child items need not be the
        // order in time.
        auto markedFrames = [this] {
            QList<int> frames;
            for (QGraphicsItem *item : m_slider->childItems()) {
                const auto *mark = dynamic_cast<const Mark *>(item);
                if (mark && mark->kind() == Mark::Marker)
                    frames.append(mark->frame());
            }
            std::sort(frames.begin(), frames.end());
            return frames;
        };
        const QList<int> expected{ m_slider->frameOf(at(3)), m_slider->frameOf(at(7)) };
        QTRY_COMPARE_WITH_TIMEOUT(markedFrames(), expected, 10000);
        // The store is a local object, so the model must let go of it before the function returns.
        m_panel->model()->setDataProvider(nullptr);
    }

private:
    QWidget *m_container = nullptr;
    PreviewFakes::RecordingPlayer *m_player = nullptr;
    Panel *m_panel = nullptr;
    PanelTimelineList *m_list = nullptr;
    QGraphicsScene *m_scene = nullptr;
    TimelineSlider *m_slider = nullptr;
    Timeline *m_timeline = nullptr;
    Kelm::SequencePtr m_sequence;
};

QTEST_MAIN(TestPanelTimelineList)
#include "tst_paneltimelinelist.moc"
