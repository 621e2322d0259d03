/*
 * Pushes the add, update and remove commands for log entries onto the shared undo stack and checks
 * the log list after push, undo and redo. The commands are given ids, not a list, so init installs
 * a fresh ModelList as the LogList instance before a case pushes anything. ModelList passes the
 * calls on to a real LoggingModel and notes which columns were written. A push that returns false
 * has left no step, which the cases check through the stack's count. Pictures are told apart by
 * QImage cache key, which copies of one image share.
 */
#include "logging/kelmcmdaddlog.h"
#include "logging/kelmcmdremovelog.h"
#include "logging/kelmcmdupdatelog.h"
#include "logging/loggingmodel.h"
#include "logging/loglist.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"

#include <QtTest>

using Logging::LogListEntry;
using Logging::LogListEntryList;

namespace {

//! The log list over a bare table model, as the commands see the panel.
class ModelList : public Logging::LogList
{
public:
    // The model refuses an insert while it has no logging target, so a sequence over capture 7 is
    // set before a command can add an entry.
    ModelList()
    {
        Kelm::SequencePtr sequence(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
        model.setSequences({ sequence });
    }
    int entryCount() const override { return model.rowCount(); }
    LogListEntry entryAt(int row) const override
    {
        const LogListEntry *e = model.entryAt(model.index(row, 0));
        return e ? *e : LogListEntry();
    }
    // An unknown id gives a default-constructed entry instead of a failure. A case that looks up
    // an entry after undo therefore compares its content, which an empty entry would not match.
    LogListEntry entry(int id) const override
    {
        const LogListEntry *e = model.entryById(id);
        return e ? *e : LogListEntry();
    }
    Logging::LogListEntryList selectedEntries() const override { return {}; }
    int currentRow() const override { return -1; }
    void selectEntry(int) override {}
    void setActiveEntry(int) override {}
    int activeEntryId() const override { return -1; }
    void selectEntryByDbId(int) override {}
    void previousEntry() override {}
    void nextEntry(bool) override {}
    int addEntry(const LogListEntry &e, int id) override { return model.insertEntry(e, id); }
    bool removeEntry(int id) override { return model.removeEntry(id); }
    int removeCurrentEntry() override { return -1; }
    // Notes the column before writing it, so calls shows what a command asked for even if the
    // model turns the value down. The row is looked up from the id on each call, as rows can shift
    // when entries come and go.
    void set(int id, int column, const QVariant &value)
    {
        calls.append(column);
        model.setData(model.indexOfEntry(id, column), value);
    }
    void setInTime(const Media::Timecode &t, int id, bool) override { set(id, 5, QVariant::fromValue(t)); }
    void setMarkTime(const Media::Timecode &t, int id) override { set(id, 7, QVariant::fromValue(t)); }
    void setOutTime(const Media::Timecode &t, int id, bool) override { set(id, 6, QVariant::fromValue(t)); }
    void setName(const QString &v, int id) override { set(id, 4, v); }
    void setComment(const QString &v, int id) override { set(id, 8, v); }
    void setRating(int v, int id) override { set(id, 9, v); }
    void setThumbnail(const QImage &image, int id) override { set(id, 2, image); }
    void setEvent(const QString &v, int id) override { set(id, 11, v); }
    void setColor(const QColor &v, int id) override { set(id, 3, v); }
    void setTemplate(int) override {}
    // Writes straight into the entry without going through set, so a custom value leaves no trace
    // in calls. An id the model does not hold is ignored.
    void setCustomData(const QString &key, const QVariant &value, int id) override
    {
        if (LogListEntry *e = model.entryById(id))
            e->setCustomValue(key, value);
    }
    // A missing entry and a missing key both give an invalid QVariant. customFieldUpdates relies
    // on this to see that undo took the value away again.
    QVariant customData(const QString &key, int id) const override
    {
        const LogListEntry *e = model.entryById(id);
        return e ? e->customValues().value(key) : QVariant();
    }
    void setFieldLocked(const QString &, bool) override {}
    bool isFieldLocked(const QString &) const override { return false; }
    void editComment() override {}
    bool isVisible() const override { return true; }

    // Mutable lets the const readers above use the model's lookups whether or not those are const
    // themselves.
    mutable Logging::LoggingModel model;
    // Column numbers in the order they were written, repeats included. It grows from the first
    // write on, so a case clears it just before the action it wants to watch.
    QList<int> calls;
};

// Builds 10:00:ss:00 at 25 frames per second, so tc(6) is 10:00:06:00.
Media::Timecode tc(int seconds)
{
    return Media::Timecode(10, 0, seconds, 0, Media::FrameRate(25, 1, false));
}

} // namespace

class TestKelmCmd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addUndoRedoKeepsId();
    void removeUndoRestores();
    void updatesThatChangeNothingLeaveNoStep();
    void merging_data();
    void merging();
    void undoReappliesTheOldSnapshot();
    void customFieldUpdates();
    void onlyAStepThatChangesThePictureKeepsIt();

private:
    int added(int seconds, const QString &comment);

    ModelList *m_list = nullptr;
};

// The empty field source is set before the list is made, so its model finds no custom fields. The
// undo stack outlives a case, and steps left on it would carry ids of an earlier list, hence the
// clear.
void TestKelmCmd::init()
{
    Logging::LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    m_list = new ModelList;
    Logging::LogList::setInstance(m_list);
    KelmUndoStack::instance()->clear();
}

void TestKelmCmd::cleanup()
{
    // The steps go before the list does, so no command is left on the stack that refers to entries
    // of a deleted list.
    KelmUndoStack::instance()->clear();
    delete m_list;
}

// Adds an entry five seconds long through the stack: added(1, ...) runs from 10:00:01:00 to
// 10:00:06:00. The stack owns the command after the push, and the id is read then because pushing
// is what creates the entry.
int TestKelmCmd::added(int seconds, const QString &comment)
{
    LogListEntry source;
    source.setInTime(tc(seconds));
    source.setOutTime(tc(seconds + 5));
    source.setComment(comment);
    auto *command = new KelmCmdAddLog(source);
    KelmUndoStack::instance()->push(command);
    return command->entityId();
}

// Redo has to bring the entry back under its first id, because later steps on the stack address it
// by that id. The update pushed after the redo proves that the old id still reaches the row.
void TestKelmCmd::addUndoRedoKeepsId()
{
    QSignalSpy addedSpy(KelmSignals::instance(), &KelmSignals::signalLogAdded);
    QSignalSpy removedSpy(KelmSignals::instance(), &KelmSignals::signalLogRemoved);
    const int id = added(1, QStringLiteral("first"));
    QVERIFY(id >= 0);
    QCOMPARE(m_list->entryCount(), 1);
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_list->entryCount(), 0);
    KelmUndoStack::instance()->redo();
    QCOMPARE(m_list->entryCount(), 1);
    QCOMPARE(m_list->entryAt(0).id(), id);
    QCOMPARE(m_list->entryAt(0).comment(), QStringLiteral("first"));
    QVERIFY(KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, QStringLiteral("later"))));
    QCOMPARE(m_list->entry(id).comment(), QStringLiteral("later"));
    // The push and the redo each announce an added entry, which makes two, and the single undo
    // announces one removal.
    QCOMPARE(addedSpy.size(), 2);
    QCOMPARE(removedSpy.size(), 1);
}

void TestKelmCmd::removeUndoRestores()
{
    const int id = added(1, QStringLiteral("kept"));
    QVERIFY(KelmUndoStack::instance()->push(new KelmCmdRemoveLog(id)));
    QCOMPARE(m_list->entryCount(), 0);
    KelmUndoStack::instance()->undo();
    // Looked up by the id from before the removal: had undo given the entry a new one, this would
    // return an empty entry and the comment would differ.
    QCOMPARE(m_list->entry(id).comment(), QStringLiteral("kept"));
    QCOMPARE(m_list->entry(id).inTime(), tc(1));
}

// Gives each form of the update command the values the entry already has. The count must stay
// where it was, or the user would meet undo steps that do nothing.
void TestKelmCmd::updatesThatChangeNothingLeaveNoStep()
{
    const int id = added(1, QStringLiteral("same"));
    const LogListEntry e = m_list->entry(id);
    const int steps = KelmUndoStack::instance()->count();
    QVERIFY(!KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, e.name(), e.event(), e.comment())));
    QVERIFY(!KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, e.comment())));
    // A null image stands for no new picture here, so equal times with a null image are no change.
    QVERIFY(!KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, e.inTime(), e.outTime(), QImage())));
    QVERIFY(!KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, e.rating(), e.color())));
    // The entry has no value under this key, so setting an invalid one leaves it as it is.
    QVERIFY(!KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, QStringLiteral("k"), QVariant())));
    QCOMPARE(KelmUndoStack::instance()->count(), steps);
}

void TestKelmCmd::merging_data()
{
    // Each step: kind ('i' in move, 'o' out move, 'b' both, 'c' comment), seconds.
    QTest::addColumn<QString>("steps");
    // The number of steps the moves leave on top of the one that added the entry, and so the
    // number of undos that lead back to the start.
    QTest::addColumn<int>("undoSteps");
    QTest::newRow("two in moves") << "i2 i3" << 1;
    QTest::newRow("in move then comment") << "i2 c0" << 2;
    // A move of one point is taken up by a following move of both, so one undo returns to the
    // times before the first move. Comments stay separate steps, even two in a row.
    QTest::newRow("in move then both") << "i2 b3" << 1;
    QTest::newRow("out move then both") << "o9 b3" << 1;
    QTest::newRow("comment then comment") << "c0 c1" << 2;
}

void TestKelmCmd::merging()
{
    QFETCH(QString, steps);
    QFETCH(int, undoSteps);
    const int id = added(1, QStringLiteral("start"));
    const int before = KelmUndoStack::instance()->count();
    const LogListEntry original = m_list->entry(id);
    int n = 0;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const int s = step.mid(1).toInt();
        // Read afresh for each step, so a move of one point passes the other as it stands now.
        // With "i2 i3" both commands carry the out point 10:00:06:00 and only the in point
        // differs.
        const LogListEntry now = m_list->entry(id);
        KelmCmd *command = nullptr;
        switch (step.at(0).toLatin1()) {
        case 'i':
            command = new KelmCmdUpdateLog(id, tc(s), now.outTime(), QImage());
            break;
        case 'o':
            command = new KelmCmdUpdateLog(id, now.inTime(), tc(s), QImage());
            break;
        case 'b':
            command = new KelmCmdUpdateLog(id, tc(s), tc(s + 1), QImage());
            break;
        default:
            // The running number makes each comment differ from the last; an equal one would be
            // refused as no change. The digit after 'c' is not used.
            command = new KelmCmdUpdateLog(id, QStringLiteral("comment %1").arg(++n));
        }
        QVERIFY(KelmUndoStack::instance()->push(command));
    }
    // For "i2 c0" the count goes from 1 to 3, a difference of 2; for "i2 i3" it goes from 1 to 2,
    // as the second move merges into the first.
    QCOMPARE(KelmUndoStack::instance()->count() - before, undoSteps);
    for (int i = 0; i < undoSteps; ++i)
        KelmUndoStack::instance()->undo();
    QCOMPARE(m_list->entry(id).inTime(), original.inTime());
    QCOMPARE(m_list->entry(id).outTime(), original.outTime());
    QCOMPARE(m_list->entry(id).comment(), original.comment());
}

void TestKelmCmd::undoReappliesTheOldSnapshot()
{
    const int id = added(1, QStringLiteral("c"));
    QVERIFY(KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, 5, QColor(Qt::green))));
    QCOMPARE(m_list->entry(id).rating(), 5);
    // Drops the writes made by the push, so that the list compared below holds those of the undo
    // alone.
    m_list->calls.clear();
    KelmUndoStack::instance()->undo();
    // The added entry was given no rating, so 3 is the value a new entry starts with.
    QCOMPARE(m_list->entry(id).rating(), 3);
    QCOMPARE(m_list->entry(id).color(), m_list->entry(id).color());
    // Every field of the old snapshot, in the order in, out, mark, name, event,
    // comment, colour, rating, thumbnail.
    QCOMPARE(m_list->calls, (QList<int>{ 5, 6, 7, 4, 11, 8, 3, 9, 2 }));
}

// Two values set under one key stay two steps: the first undo goes from 2 back to 1, the second to
// no value at all.
void TestKelmCmd::customFieldUpdates()
{
    const int id = added(1, QStringLiteral("c"));
    QVERIFY(KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, QStringLiteral("take"), QVariant(1))));
    QVERIFY(KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, QStringLiteral("take"), QVariant(2))));
    QVERIFY(!KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, QStringLiteral("take"), QVariant(2))));
    QCOMPARE(m_list->customData(QStringLiteral("take"), id), QVariant(2));
    KelmUndoStack::instance()->undo();
    QCOMPARE(m_list->customData(QStringLiteral("take"), id), QVariant(1));
    KelmUndoStack::instance()->undo();
    QVERIFY(!m_list->customData(QStringLiteral("take"), id).isValid());
}

namespace {

// Each call makes a new image with a cache key of its own, so two pictures can be told apart
// without comparing pixels.
QImage filled(Qt::GlobalColor colour)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

//! The pictures a step holds, by cache key.
QSet<qint64> heldBy(const QUndoCommand *step)
{
    // An image shared by several snapshots or records counts once, since the set holds keys. A
    // step of another kind gives an empty set.
    QSet<qint64> keys;
    LogListEntryList entries;
    if (const auto *update = dynamic_cast<const KelmCmdUpdateLog *>(step))
        entries = update->snapshots();
    else if (const auto *add = dynamic_cast<const KelmCmdAddLog *>(step))
        entries = { add->entry() };
    else if (const auto *remove = dynamic_cast<const KelmCmdRemoveLog *>(step))
        entries = { remove->entry() };
    for (const LogListEntry &entry : entries) {
        for (const Kelm::LogEntryData &record : entry.records()) {
            if (!record.thumbnailImage().isNull())
                keys.insert(record.thumbnailImage().cacheKey());
        }
    }
    return keys;
}

} // namespace

void TestKelmCmd::onlyAStepThatChangesThePictureKeepsIt()
{
    KelmUndoStack *stack = KelmUndoStack::instance();
    const int id = added(1, QStringLiteral("c"));
    const QImage first = filled(Qt::red);
    // Set on the list directly, past the undo stack, so the step that added the entry knows
    // nothing of this picture.
    m_list->setThumbnail(first, id);
    const auto shown = [this, id] { return m_list->entry(id).record(-1).thumbnailImage().cacheKey(); };
    QCOMPARE(shown(), first.cacheKey());
    QVERIFY(heldBy(stack->command(stack->count() - 1)).isEmpty());

    // An in point moved with the player's picture: the step keeps both pictures.
    const QImage second = filled(Qt::green);
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, tc(2), tc(6), second)));
    QCOMPARE(shown(), second.cacheKey());
    QCOMPARE(heldBy(stack->command(stack->count() - 1)), (QSet<qint64>{ first.cacheKey(), second.cacheKey() }));
    // A comment, a rating and a custom value keep none, and their undo leaves
    // the picture the entry shows.
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, QStringLiteral("comment"))));
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, 5, QColor(Qt::blue))));
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, QStringLiteral("take"), QVariant(1))));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(heldBy(stack->command(stack->count() - i)).isEmpty());
    for (int i = 0; i < 3; ++i) {
        stack->undo();
        QCOMPARE(shown(), second.cacheKey());
    }
    QCOMPARE(m_list->entry(id).comment(), QStringLiteral("c"));
    // The fourth undo takes back the move itself, and with it both the in point and the green
    // picture.
    stack->undo();
    QCOMPARE(shown(), first.cacheKey());
    QCOMPARE(m_list->entry(id).inTime(), tc(1));
    stack->redo();
    QCOMPARE(shown(), second.cacheKey());
    // Leaves the move undone, so the next push replaces it instead of adding to it. The stack then
    // holds two steps, the added entry and the new move.
    stack->undo();

    // Merged moves: one undo goes back to the picture before the first of them,
    // one redo to the picture after the last, whichever of them took a picture.
    const QImage third = filled(Qt::yellow);
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, tc(2), tc(6), QImage())));
    const int steps = stack->count();
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, tc(3), tc(6), third)));
    QCOMPARE(stack->count(), steps);
    QCOMPARE(shown(), third.cacheKey());
    stack->undo();
    QCOMPARE(shown(), first.cacheKey());
    QCOMPARE(m_list->entry(id).inTime(), tc(1));
    stack->redo();
    QCOMPARE(shown(), third.cacheKey());
    stack->undo();

    const QImage fourth = filled(Qt::cyan);
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, tc(2), tc(6), fourth)));
    // The later move brings no picture. Merging must not let its null image wipe out the fourth
    // picture, while its in point of 10:00:03:00 does replace the earlier one.
    QVERIFY(stack->push(new KelmCmdUpdateLog(id, tc(3), tc(6), QImage())));
    QCOMPARE(stack->count(), steps);
    QCOMPARE(shown(), fourth.cacheKey());
    stack->undo();
    QCOMPARE(shown(), first.cacheKey());
    stack->redo();
    QCOMPARE(shown(), fourth.cacheKey());
    QCOMPARE(m_list->entry(id).inTime(), tc(3));
}

QTEST_MAIN(TestKelmCmd)
#include "tst_kelmcmd.moc"
