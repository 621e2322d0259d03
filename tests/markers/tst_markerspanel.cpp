// The markers panel on a test host and the marker undo commands that reach it:
// adds, changes and removals undone and redone against the service stand-in,
// the Delete key's macro, stepping through markers in time, and an absent panel
// leaving the commands nothing to do.

#include "markersfixture.h"

#include "markers/kelmcmdaddsequencemarker.h"
#include "markers/kelmcmdremovesequencemarker.h"
#include "markers/kelmcmdupdatesequencemarker.h"
#include "markers/markersmodel.h"
#include "markers/markerssortmodel.h"
#include "markers/panel.h"
#include "markers/sequencemarkers.h"
#include "widgets/kelmundostack.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>
#include <QtTest>

using Markers::MarkerListEntry;
using Markers::Panel;

class TestMarkersPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpMarkerClient();
        // Before any host is known there is no panel, and commands do nothing.
        QVERIFY(!Panel::instance());
        KelmCmdAddSequenceMarker orphan(MarkerListEntry(seqTime(5), QStringLiteral("x"), QColor(Qt::red)));
        orphan.redo();
        QVERIFY(!Panel::instance());

        m_store.reset(new LogStore);
        QVERIFY(m_store->start());
        pointAt(*m_store);
        m_host.reset(new QWidget);
        Panel::setParentWidget(m_host.data());
        QVERIFY(Panel::instance());
        Panel::panel()->setSequence(twoEntrySequence());
        m_host->show();
    }

    void cleanupTestCase()
    {
        KelmUndoStack::instance()->clear();
        delete Panel::panel();
        m_host.reset();
        m_store.reset();
    }

    void undoRedo()
    {
        Panel *panel = Panel::panel();
        KelmUndoStack *stack = KelmUndoStack::instance();
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(30), QStringLiteral("c"), Qt::red)));
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(10), QStringLiteral("a"), Qt::red)));
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(60), QStringLiteral("b"), Qt::red)));
        QCOMPARE(panel->count(), 3);
        // The view is sorted by time.
        QCOMPARE(panel->entryAt(0).comment, QStringLiteral("a"));
        QCOMPARE(panel->entryAt(2).comment, QStringLiteral("b"));
        const int a = panel->entryAt(0).id;

        const int before = stack->count();
        stack->push(new KelmCmdUpdateSequenceMarker(a, seqTime(10), QColor(Qt::red), QStringLiteral("a")));
        QCOMPARE(stack->count(), before); // changes nothing: not kept
        stack->push(new KelmCmdUpdateSequenceMarker(a, seqTime(12), QColor(Qt::blue), QStringLiteral("a2")));
        stack->push(new KelmCmdUpdateSequenceMarker(a, seqTime(14), QColor(Qt::blue), QStringLiteral("a3")));
        QCOMPARE(stack->count(), before + 1); // two time changes are one step
        QCOMPARE(panel->entry(a).time, seqTime(14));
        stack->undo();
        QCOMPARE(panel->entry(a).time, seqTime(10));
        QCOMPARE(panel->entry(a).comment, QStringLiteral("a"));
        stack->redo();
        QCOMPARE(panel->entry(a).comment, QStringLiteral("a3"));

        stack->push(new KelmCmdRemoveSequenceMarker(a));
        QCOMPARE(panel->count(), 2);
        stack->undo();
        QCOMPARE(panel->count(), 3);
        // It comes back under its former id with its values.
        QCOMPARE(panel->entry(a).comment, QStringLiteral("a3"));
        QCOMPARE(panel->entry(a).time, seqTime(14));
        panel->model()->sequenceMarkers()->writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->model()->sequenceMarkers()->hasPendingRequests(), 10000);
        QCOMPARE(m_store->markers().size(), 3);

        // An edit through the table's delegate changes every selected marker in one step.
        panel->tableView()->selectAll();
        const QModelIndex comment = panel->sortModel()->index(0, Markers::MarkersModel::CommentColumn);
        QWidget *editor = panel->tableView()->itemDelegate()->createEditor(panel->tableView(),
                                                                           QStyleOptionViewItem(), comment);
        qobject_cast<QLineEdit *>(editor)->setText(QStringLiteral("all"));
        const int editSteps = stack->index();
        panel->tableView()->itemDelegate()->setModelData(editor, panel->sortModel(), comment);
        delete editor;
        QCOMPARE(stack->index(), editSteps + 1);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(panel->entryAt(row).comment, QStringLiteral("all"));
        stack->undo();
        QCOMPARE(panel->entry(a).comment, QStringLiteral("a3"));

        // Stepping in time from "a" (frame 14): next is "c" (30), then "b" (60).
        panel->selectEntry(a);
        panel->selectNextEntry();
        QCOMPARE(panel->selectedEntries().value(0).comment, QStringLiteral("c"));
        panel->selectNextEntry();
        QCOMPARE(panel->selectedEntries().value(0).comment, QStringLiteral("b"));
        panel->selectNextEntry();
        QCOMPARE(panel->selectedEntries().value(0).comment, QStringLiteral("b"));
        panel->selectPreviousEntry();
        QCOMPARE(panel->selectedEntries().value(0).comment, QStringLiteral("c"));

        // Delete with every row selected: one macro of three removals.
        const int steps = stack->index();
        panel->tableView()->selectAll();
        // The key's shortcut fires only in the active window, which a display
        // without a window manager never has: there the shortcut is fired as the key would.
        QApplication::setActiveWindow(m_host.data());
        panel->tableView()->setFocus();
        auto *deleteKey = panel->tableView()->findChild<QShortcut *>();
        QVERIFY(deleteKey);
        QCOMPARE(deleteKey->key(), QKeySequence(QKeySequence::Delete));
        if (m_host->isActiveWindow())
            QTest::keyClick(panel->tableView(), Qt::Key_Delete);
        else
            emit deleteKey->activated();
        QCOMPARE(panel->count(), 0);
        QCOMPARE(stack->index(), steps + 1);
        QCOMPARE(stack->command(stack->index() - 1)->childCount(), 3);
        stack->undo();
        QCOMPARE(panel->count(), 3);
        panel->model()->sequenceMarkers()->writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->model()->sequenceMarkers()->hasPendingRequests(), 10000);
        QCOMPARE(m_store->markers().size(), 3);
        panel->selectEntry(a);
        if (!qEnvironmentVariableIsEmpty("KELM_SCREENSHOT_DIR"))
            m_host->grab().save(qEnvironmentVariable("KELM_SCREENSHOT_DIR") + QStringLiteral("/markerspanel.png"));
    }

private:
    QScopedPointer<LogStore> m_store;
    QScopedPointer<QWidget> m_host;
};

QTEST_MAIN(TestMarkersPanel)
#include "tst_markerspanel.moc"
