// The undo stack and its command base: refused pushes, the undo/redo guard,
// undo/redo sequences that announce through the signal hub, and merging.

#include "widgets/kelmcmd.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"

#include "support/messagelog.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A stand-in for a stored list of log comments that commands edit.
QMap<int, QString> g_logs;
// Starts at 100, clear of the small ids the tests insert by hand. init() does not reset it, so
// tests should read an id and not assume one.
int g_nextId = 100;

// Begins with entity id -1, as the entry does not exist until the first redo creates it and picks
// its id.
class AddLog : public KelmCmd
{
public:
    explicit AddLog(const QString &comment) : KelmCmd(QStringLiteral("Add Log"), 1, -1), m_comment(comment) {}

protected:
    void doRedo() override
    {
        // Only the first redo draws a new id. A later one reuses it, as commands further up the
        // stack refer to the entry by that id.
        if (entityId() < 0)
            setEntityId(g_nextId++);
        g_logs.insert(entityId(), m_comment);
        emit KelmSignals::instance()->signalLogAdded(entityId());
    }
    void doUndo() override
    {
        g_logs.remove(entityId());
        emit KelmSignals::instance()->signalLogRemoved(entityId());
    }

private:
    QString m_comment;
};

// Remembers the comment as it stands at construction, so it must be created after the edits it
// follows have been applied. Built too early, its undo would bring back an outdated text.
class UpdateLog : public KelmCmd
{
public:
    UpdateLog(int id, const QString &comment)
        : KelmCmd(QStringLiteral("Update Log"), 3, id), m_old(g_logs.value(id)), m_new(comment)
    {
        // A missing entry or an unchanged comment makes the command invalid, and the stack then
        // refuses it.
        setValid(g_logs.contains(id) && m_old != m_new);
    }
    bool mergeWith(const QUndoCommand *other) override
    {
        // The cast relies on the undo framework offering only commands with the same command id,
        // here 3.
        auto next = static_cast<const UpdateLog *>(other);
        if (next->entityId() != entityId())
            return false;
        // Takes over only the new text. m_old stays, so undoing the merged command goes back to
        // before the first edit: a to b, then b to c, undoes to a.
        m_new = next->m_new;
        return true;
    }

protected:
    void doRedo() override { g_logs[entityId()] = m_new; }
    void doUndo() override { g_logs[entityId()] = m_old; }

private:
    QString m_old;
    QString m_new;
};

// Would merge with anything, but has its own id, so the stack never offers it a merge.
class Greedy : public KelmCmd
{
public:
    Greedy() : KelmCmd(QStringLiteral("Set Template"), 7, 1) {}
    bool mergeWith(const QUndoCommand *) override { return true; }
};

// A command whose redo tries to push another one.
class Nested : public KelmCmd
{
public:
    Nested() : KelmCmd(QStringLiteral("Nested"), 2, 1) {}
    // Both members start at the opposite of what the test expects, so a redo that never ran cannot
    // pass.
    bool innerResult = true;
    bool flagSeen = false;

protected:
    void doRedo() override
    {
        flagSeen = KelmCmd::isInUndoRedo();
        innerResult = KelmUndoStack::instance()->push(new AddLog(QStringLiteral("inner")));
    }
};

// Reports through a flag owned by the test whether either direction did any work.
class Probe : public KelmCmd
{
public:
    explicit Probe(bool *ran) : KelmCmd(QStringLiteral("Probe"), 9, 1), m_ran(ran) {}

protected:
    void doUndo() override { *m_ran = true; }
    void doRedo() override { *m_ran = true; }

private:
    bool *m_ran;
};

} // namespace

class TestKelmUndoStack : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The stack is one instance for the whole process. Running before each test, this keeps
        // commands and entries of one test out of the next.
        KelmUndoStack::instance()->clear();
        g_logs.clear();
    }

    void oneInstance() { QCOMPARE(KelmUndoStack::instance(), KelmUndoStack::instance()); }

    void refusedPushes()
    {
        auto stack = KelmUndoStack::instance();
        QVERIFY(!stack->push(nullptr));

        TestSupport::MessageLog log;
        // Entry 42 is absent because init() emptied the map, so the constructor marks the command
        // invalid.
        auto invalid = new UpdateLog(42, QStringLiteral("x")); // no such entry
        QVERIFY(!invalid->isValid());
        QVERIFY(!stack->push(invalid));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Invalid command pushed")));
        QCOMPARE(stack->count(), 0);
    }

    void pushFromInsideRedoIsRefused()
    {
        TestSupport::MessageLog log;
        auto outer = new Nested;
        // Pushing executes the command's redo at once, and that redo attempts the inner push.
        QVERIFY(KelmUndoStack::instance()->push(outer));
        // An accepted command stays on the stack, which owns it, so the pointer can still be read.
        QVERIFY(outer->flagSeen);
        QVERIFY(!outer->innerResult);
        QVERIFY(log.contains(QtDebugMsg,
                             QStringLiteral("Pushing a kelm command from within undo() or redo() function is forbidden")));
        QCOMPARE(KelmUndoStack::instance()->count(), 1);
        // The refused inner command was never executed, so it added no entry.
        QVERIFY(g_logs.isEmpty());
        // The guard is released once the outer redo has returned; otherwise every later push would
        // be refused.
        QVERIFY(!KelmCmd::isInUndoRedo());
    }

    void invalidCommandDoesNoWork()
    {
        bool ran = false;
        // Lives on the test's own stack and is called directly, so the check in undo() and redo()
        // is tested apart from the one in push().
        Probe probe(&ran);
        probe.setValid(false);
        probe.undo();
        probe.redo();
        QVERIFY(!ran);
        QVERIFY(!KelmCmd::isInUndoRedo());
    }

    void undoRedoSequenceKeepsEntityId()
    {
        auto stack = KelmUndoStack::instance();
        QSignalSpy added(KelmSignals::instance(), &KelmSignals::signalLogAdded);
        QSignalSpy removed(KelmSignals::instance(), &KelmSignals::signalLogRemoved);
        QVERIFY(stack->push(new AddLog(QStringLiteral("first"))));
        // The id is chosen during the push, and the signal is where the test learns it.
        const int id = added.at(0).at(0).toInt();
        // Constructed after the first push has run, so it finds the entry and records "first" as
        // the old text.
        QVERIFY(stack->push(new UpdateLog(id, QStringLiteral("second"))));
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->undoText(), QStringLiteral("Update Log"));

        stack->undo();
        QCOMPARE(g_logs.value(id), QStringLiteral("first"));
        stack->undo();
        QVERIFY(!g_logs.contains(id));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), id);

        // The first redo re-creates the entry with "first", the second sets "second". The update
        // would miss its entry if the id had changed.
        stack->redo();
        stack->redo();
        // One announcement from the push and one from the redo; updates do not emit this signal.
        QCOMPARE(added.count(), 2);
        QCOMPARE(added.at(1).at(0).toInt(), id); // re-created under the same id
        QCOMPARE(g_logs.value(id), QStringLiteral("second"));
        QVERIFY(!stack->canRedo());
    }

    void updatesOfOneEntryMerge()
    {
        auto stack = KelmUndoStack::instance();
        g_logs.insert(5, QStringLiteral("a"));
        g_logs.insert(6, QStringLiteral("z"));
        QVERIFY(stack->push(new UpdateLog(5, QStringLiteral("b"))));
        QVERIFY(stack->push(new UpdateLog(5, QStringLiteral("c"))));
        // The second update was absorbed by the first, leaving a single step from a to c.
        QCOMPARE(stack->count(), 1);
        QVERIFY(stack->push(new UpdateLog(6, QStringLiteral("y"))));
        // Same command id but another entry, so mergeWith() declines and the update becomes its
        // own step.
        QCOMPARE(stack->count(), 2);
        QVERIFY(stack->push(new Greedy));
        QCOMPARE(stack->count(), 3); // other id: never offered to the top command's merge
        // Three steps back: Greedy, the update of 6, then the merged update of 5, which returns to
        // "a" and not to "b".
        stack->undo();
        stack->undo();
        stack->undo();
        QCOMPARE(g_logs.value(5), QStringLiteral("a"));
        QCOMPARE(g_logs.value(6), QStringLiteral("z"));
    }

    void macroIsOneStep()
    {
        auto stack = KelmUndoStack::instance();
        g_logs.insert(1, QStringLiteral("a"));
        g_logs.insert(2, QStringLiteral("b"));
        // Commands pushed until endMacro() are executed at once but become children of one step,
        // so a single undo reverts both.
        stack->beginMacro(QStringLiteral("Update Logs"));
        stack->push(new UpdateLog(1, QStringLiteral("x")));
        stack->push(new UpdateLog(2, QStringLiteral("x")));
        stack->endMacro();
        QCOMPARE(stack->count(), 1);
        stack->undo();
        QCOMPARE(g_logs.value(1), QStringLiteral("a"));
        QCOMPARE(g_logs.value(2), QStringLiteral("b"));
    }

    void clearLeavesNothingToUndo()
    {
        auto stack = KelmUndoStack::instance();
        stack->push(new AddLog(QStringLiteral("x")));
        stack->clear();
        QVERIFY(!stack->canUndo());
        // The stack must still accept commands after being cleared, and the new one is then the
        // only step.
        QVERIFY(stack->push(new Greedy));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->undoText(), QStringLiteral("Set Template"));
    }
};

QTEST_MAIN(TestKelmUndoStack)
#include "tst_kelmundostack.moc"
