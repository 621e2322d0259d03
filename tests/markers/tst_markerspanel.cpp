// The markers panel on a test host and the marker undo commands that reach it:
// adds, changes and removals undone and redone against the service stand-in,
// the Delete key's macro, stepping through markers in time, an absent panel
// leaving the commands nothing to do, the sort order of each column, import
// from a dropped file and export of the selection, and the template fields'
// editors of the delegate.

#include "markersfixture.h"

#include "logging/loggingpanelactionhandler.h"
#include "logging/loglist.h"
#include "markers/kelmcmdaddsequencemarker.h"
#include "markers/kelmcmdremovesequencemarker.h"
#include "markers/kelmcmdupdatesequencemarker.h"
#include "markers/markersmodel.h"
#include "markers/markerssortmodel.h"
#include "markers/panel.h"
#include "markers/sequencemarkers.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/checklistcombobox.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "widgets/int64spinbox.h"

#include "logging/fakelogfileformats.h"
#include "logging/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using Markers::MarkerListEntry;
using Markers::Panel;

namespace {

// Builds a template field that extends markers. The name is the key in upper case ("take" gives
// "TAKE"), so a lookup that mixed up key and name would not find its field.
Kelm::CustomMetaDataFieldData markerField(int id, const QString &key, int type)
{
    Kelm::CustomMetaDataFieldData field;
    field.setID(id);
    field.setDbKey(key);
    field.setName(key.toUpper());
    field.setType(type);
    field.setExtends(Kelm::CustomMetaDataField::Markers);
    return field;
}

// A markerField() of string list type that also carries its allowed values, in the order given. A
// stored value outside this list is still possible, and one of the data rows below uses that.
Kelm::CustomMetaDataFieldData listField(int id, const QString &key, const QStringList &allowed)
{
    Kelm::CustomMetaDataFieldData field = markerField(id, key, QMetaType::QStringList);
    QList<Kelm::CustomMetaDataFieldValuesDataValue> values;
    for (const QString &text : allowed) {
        Kelm::CustomMetaDataFieldValuesDataValue value;
        value.setValue(text);
        values.append(value);
    }
    Kelm::CustomMetaDataFieldValuesData list;
    list.setValues(values);
    field.setAllowedValues(list);
    return field;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them work on one
// panel, one undo stack and one store. undoRedo() has to stay first, since it expects exactly
// three markers; it leaves them in place for the later functions, which need existing rows. The
// later functions therefore measure against the count() and index() they find, and mostly undo
// what they add.
class TestMarkersPanel : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the check without a panel has to come before setParentWidget(), and the
    // store has to be running before the client is pointed at it. The sequence is set last, once
    // panel and store both exist.
    void initTestCase()
    {
        setUpMarkerClient();
        // Before any host is known there is no panel, and commands do nothing.
        QVERIFY(!Panel::instance());
        // The command is run by hand and not pushed, so it does not stay on the shared stack,
        // where a later undo would reach it.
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

    // Takes things down from the user to the used: first the commands that act on the panel, then
    // the panel, then its host, and last the store that the client was pointed at.
    void cleanupTestCase()
    {
        KelmUndoStack::instance()->clear();
        delete Panel::panel();
        m_host.reset();
        m_store.reset();
    }

    // One long scenario in which each stage starts from the state the stage before it left: add,
    // change, remove, edit through the delegate, step in time, delete all. It ends with the
    // markers at frames 14, 30 and 60 still on the panel.
    void undoRedo()
    {
        Panel *panel = Panel::panel();
        KelmUndoStack *stack = KelmUndoStack::instance();
        // push() runs redo() at once, so the marker is there when the call returns. The times go
        // in as 30, 10, 60, so the rows 10, 30, 60 checked below can't come from the order of
        // adding.
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(30), QStringLiteral("c"), Qt::red)));
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(10), QStringLiteral("a"), Qt::red)));
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(60), QStringLiteral("b"), Qt::red)));
        QCOMPARE(panel->count(), 3);
        // The view is sorted by time.
        QCOMPARE(panel->entryAt(0).comment, QStringLiteral("a"));
        QCOMPARE(panel->entryAt(2).comment, QStringLiteral("b"));
        // The id is kept instead of the row, because a row number depends on the sorting and on
        // which other markers exist.
        const int a = panel->entryAt(0).id;

        const int before = stack->count();
        stack->push(new KelmCmdUpdateSequenceMarker(a, seqTime(10), QColor(Qt::red), QStringLiteral("a")));
        QCOMPARE(stack->count(), before); // changes nothing: not kept
        stack->push(new KelmCmdUpdateSequenceMarker(a, seqTime(12), QColor(Qt::blue), QStringLiteral("a2")));
        stack->push(new KelmCmdUpdateSequenceMarker(a, seqTime(14), QColor(Qt::blue), QStringLiteral("a3")));
        QCOMPARE(stack->count(), before + 1); // two time changes are one step
        QCOMPARE(panel->entry(a).time, seqTime(14));
        // The merged step goes back to the state before its first change, so the time returns to
        // 10 and not to the 12 in between; redo then gives the values of the last change.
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
        // Undoing a removal has to leave the service right too, not just the table. The changes
        // are sent now and the store is read once no request is pending; read earlier, it could
        // still show the state before them.
        panel->model()->sequenceMarkers()->writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->model()->sequenceMarkers()->hasPendingRequests(), 10000);
        QCOMPARE(m_store->markers().size(), 3);

        // An edit through the table's delegate changes every selected marker in one step.
        panel->tableView()->selectAll();
        const QModelIndex comment = panel->sortModel()->index(0, Markers::MarkersModel::CommentColumn);
        // The delegate is called directly, without the view opening the cell, so the test owns the
        // editor and deletes it itself.
        QWidget *editor = panel->tableView()->itemDelegate()->createEditor(panel->tableView(),
                                                                           QStyleOptionViewItem(), comment);
        qobject_cast<QLineEdit *>(editor)->setText(QStringLiteral("all"));
        // index() counts the applied steps, while count() includes undone ones. The undone removal
        // is still on the stack here, and the next push drops it, so count() would stay the same
        // and hide the new step: with 4 applied and 1 undone it is 5 before and 5 after, while
        // index() goes from 4 to 5.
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
        // At the last marker a further step stays where it is and does not wrap round to the
        // first.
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
        // The shortcut is looked up among the table's children, and its key is compared so that
        // another shortcut added to the table later can't be fired here by mistake.
        auto *deleteKey = panel->tableView()->findChild<QShortcut *>();
        QVERIFY(deleteKey);
        QCOMPARE(deleteKey->key(), QKeySequence(QKeySequence::Delete));
        if (m_host->isActiveWindow())
            QTest::keyClick(panel->tableView(), Qt::Key_Delete);
        else
            emit deleteKey->activated();
        QCOMPARE(panel->count(), 0);
        QCOMPARE(stack->index(), steps + 1);
        // index() - 1 is the step applied last. Its three children are the removals, one per
        // marker, which is why the single undo below brings all three back.
        QCOMPARE(stack->command(stack->index() - 1)->childCount(), 3);
        stack->undo();
        QCOMPARE(panel->count(), 3);
        panel->model()->sequenceMarkers()->writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->model()->sequenceMarkers()->hasPendingRequests(), 10000);
        QCOMPARE(m_store->markers().size(), 3);
        // Selects one marker so that the picture shows a selected row; the picture is saved when
        // the environment variable names a directory.
        panel->selectEntry(a);
        if (!qEnvironmentVariableIsEmpty("KELM_SCREENSHOT_DIR"))
            m_host->grab().save(qEnvironmentVariable("KELM_SCREENSHOT_DIR") + QStringLiteral("/markerspanel.png"));
    }

    void stepsFromNoSelection_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("next: the earliest, one at the start included") << true;
        QTest::newRow("previous: the latest") << false;
    }

    // Steps forward or back with nothing selected and expects the first or the last row in time
    // order. Rows are compared by id, since comments need not be unique.
    void stepsFromNoSelection()
    {
        QFETCH(bool, forward);
        Panel *panel = Panel::panel();
        KelmUndoStack *stack = KelmUndoStack::instance();
        // A marker at time 0 is the edge case: taking 0 as the reference time and looking for
        // something later than it would pass over this marker.
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(0), QStringLiteral("start"), Qt::red)));
        QVERIFY(panel->count() >= 2);
        QCOMPARE(panel->entryAt(0).comment, QStringLiteral("start"));
        const MarkerListEntry expected = forward ? panel->entryAt(0) : panel->entryAt(panel->count() - 1);
        // With no row selected there is no reference marker: every marker may be the step's target.
        panel->selectEntry(-1);
        QVERIFY(panel->selectedEntries().isEmpty());
        if (forward)
            panel->selectNextEntry();
        else
            panel->selectPreviousEntry();
        QCOMPARE(panel->selectedEntries().value(0).id, expected.id);
        stack->undo();
    }

    // Each column sorts by what it shows: "No." and "Time" by the time, the colour
    // by hue (an achromatic grey, hue -1, first), the comment as case-sensitive text.
    void sortsByEachColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        // The markers are ~a at 20, ~B at 30, ~c at 40 and ~b at 50. By hue they run grey -1, red
        // 0, green 120, blue 240, which gives ~a, ~c, ~b, ~B. As text "B" (66) comes before "a"
        // (97), so ~B leads. The three orders differ, so a column that sorts by the wrong key is
        // noticed.
        const QStringList byTime{ "~a", "~B", "~c", "~b" };
        QTest::newRow("No.") << int(Markers::MarkersModel::NumberColumn) << byTime;
        QTest::newRow("Time") << int(Markers::MarkersModel::TimeColumn) << byTime;
        QTest::newRow("Colour") << int(Markers::MarkersModel::ColourColumn) << QStringList{ "~a", "~c", "~b", "~B" };
        QTest::newRow("Comment") << int(Markers::MarkersModel::CommentColumn) << QStringList{ "~B", "~a", "~b", "~c" };
    }

    void sortsByEachColumn()
    {
        QFETCH(int, column);
        QFETCH(QStringList, order);
        Panel *panel = Panel::panel();
        KelmUndoStack *stack = KelmUndoStack::instance();
        const int steps = stack->index();
        // Added out of time order, so that the order of adding shows nowhere.
        const QList<MarkerListEntry> added{ MarkerListEntry(seqTime(40), QStringLiteral("~c"), QColor(Qt::red)),
                                            MarkerListEntry(seqTime(20), QStringLiteral("~a"), QColor(128, 128, 128)),
                                            MarkerListEntry(seqTime(50), QStringLiteral("~b"), QColor(Qt::green)),
                                            MarkerListEntry(seqTime(30), QStringLiteral("~B"), QColor(Qt::blue)) };
        for (const MarkerListEntry &entry : added)
            stack->push(new KelmCmdAddSequenceMarker(entry));
        // Runs on every way out, a failed comparison included. Other functions take row 0 as the
        // earliest marker, so the time order has to come back along with the removal of the four
        // markers.
        const auto restore = qScopeGuard([panel, stack, steps] {
            panel->tableView()->sortByColumn(Markers::MarkersModel::TimeColumn, Qt::AscendingOrder);
            while (stack->index() > steps)
                stack->undo();
        });
        QCOMPARE(stack->index(), steps + 4);
        panel->tableView()->sortByColumn(column, Qt::AscendingOrder);
        QStringList shown;
        for (int row = 0; row < panel->count(); ++row) {
            const QString comment = panel->entryAt(row).comment;
            // Markers from earlier functions are still on the panel and sort in between; the "~"
            // picks out the four added here, in the order the rows show them.
            if (comment.startsWith(QLatin1Char('~')))
                shown << comment;
        }
        QCOMPARE(shown, order);
    }

    // With no visible log list, editComment() has to open the comment cell of the selected marker
    // in the panel. The first check states that precondition, as a visible list would make this a
    // different case.
    void theCommentKeyEditsAMarkerWhileNoLogIsShown()
    {
        QVERIFY(!Logging::LogList::instance() || !Logging::LogList::instance()->isVisible());
        Panel *panel = Panel::panel();
        QVERIFY(panel->count() > 0);
        panel->selectEntry(panel->entryAt(0).id);
        LoggingPanelActionHandler handler;
        handler.editComment();
        QTableView *table = panel->tableView();
        QCOMPARE(table->currentIndex().column(), int(Markers::MarkersModel::CommentColumn));
        // indexWidget() returns the editor that the view has open on the cell, or null when none
        // is open, so this shows that editing really began.
        QWidget *editor = table->indexWidget(table->currentIndex());
        QVERIFY(editor);
        // Closes the editor without committing it, so the comment and the undo stack stay as they
        // were for the next function.
        emit table->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

    void importFromADroppedFile_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("existing kept") << false;
        QTest::newRow("existing replaced") << true;
    }

    // Drops a file of three markers and answers the import dialog, once keeping and once replacing
    // the marker that has the same time. Both runs end with one marker more; they differ in the
    // matching marker's comment, in the undo text and in the selection.
    void importFromADroppedFile()
    {
        QFETCH(bool, replace);
        Panel *panel = Panel::panel();
        KelmUndoStack *stack = KelmUndoStack::instance();
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(80), QStringLiteral("mine"), Qt::red)));
        // A marker just added becomes the selected one, which is how its id is found; the next
        // line checks that it is the right one.
        const int mine = panel->selectedEntries().value(0).id;
        QCOMPARE(panel->entry(mine).comment, QStringLiteral("mine"));
        const int count = panel->count();
        const int steps = stack->index();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("markers.avid"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One at the time of an existing marker, one new, one past the sequence's end.
        file.write("00:00:03:05|00:00:03:05|replaced\n00:00:01:10|00:00:01:10|boat\n"
                   "00:00:20:00|00:00:20:00|outside\n");
        file.close();
        QString title;
        // The handler is set up before the drop because a modal dialog runs its own event loop:
        // code after the emit might not be reached until the dialog is closed.
        whenModal([&title, replace](QWidget *dialog) {
            title = dialog->windowTitle();
            dialog->findChild<QCheckBox *>(QStringLiteral("checkBox_replaceExisting"))->setChecked(replace);
            // A format that holds markers (the program's XML and CSV hold log entries).
            dialog->findChild<QRadioButton *>(QStringLiteral("radioButton_avidMarkers"))->click();
            // accept() is called by name through the meta-object, since the handler knows the
            // dialog as a plain QWidget.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        emit panel->model()->filesDropped({ QUrl::fromLocalFile(path) });
        // Waits for the step instead of reading it at once, as the import may finish after the
        // signal has returned. The panel is read after this point.
        QTRY_COMPARE(stack->index(), steps + 1);
        QCOMPARE(title, QStringLiteral("Markers Import"));
        QCOMPARE(panel->count(), count + 1);
        QStringList comments;
        for (int row = 0; row < panel->count(); ++row)
            comments << panel->entryAt(row).comment;
        QVERIFY(comments.contains(QStringLiteral("boat")));
        QVERIFY(!comments.contains(QStringLiteral("outside")));
        // A matching time never gives a second marker: it is skipped or replaced in place.
        QCOMPARE(comments.count(QStringLiteral("replaced")), replace ? 1 : 0);
        QCOMPARE(panel->entry(mine).comment, replace ? QStringLiteral("replaced") : QStringLiteral("mine"));
        // With "keep" a single marker is added and the step bears the plain add command's name;
        // with "replace" a change and an add are joined under the import's own name.
        QCOMPARE(stack->undoText(), replace ? QStringLiteral("Import Markers") : QStringLiteral("Add Marker"));
        QStringList selected;
        for (const MarkerListEntry &entry : panel->selectedEntries())
            selected << entry.comment;
        // Sorted, because the order in which selected entries are listed is not what is tested
        // here.
        selected.sort();
        QCOMPARE(selected, replace ? (QStringList{ "boat", "replaced" }) : QStringList{ "boat" });

        // The import is one step.
        stack->undo();
        // The first undo takes back the whole import, the replaced comment included; the second
        // takes back "mine", so the panel ends as it was found.
        QCOMPARE(panel->count(), count);
        QCOMPARE(panel->entry(mine).comment, QStringLiteral("mine"));
        stack->undo();
        QCOMPARE(panel->count(), count - 1);
    }

    void exportTakesTheSelection()
    {
        Panel *panel = Panel::panel();
        panel->model()->sequenceMarkers()->sequence()->setName(QStringLiteral("Cut1"), true);
        QTableView *table = panel->tableView();
        const auto exportFromMenu = [table] {
            // Has to be set up before the menu is requested, since an open menu can block the call
            // that opened it. The menu is closed by hand because triggering an action from code
            // does not close it.
            whenModal([](QWidget *popup) {
                auto *menu = qobject_cast<QMenu *>(popup);
                QVERIFY(menu);
                for (QAction *action : menu->actions()) {
                    if (action->objectName() == QLatin1String("export"))
                        action->trigger();
                }
                menu->close();
            });
            emit table->customContextMenuRequested(QPoint(5, 5));
        };
        m_formats.exported.clear();
        m_formats.exportNames.clear();
        table->selectionModel()->clearSelection();
        exportFromMenu();
        QVERIFY(m_formats.exported.isEmpty());

        QVERIFY(panel->count() >= 2);
        table->selectionModel()->select(panel->sortModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        table->selectionModel()->select(panel->sortModel()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        exportFromMenu();
        QCOMPARE(m_formats.exportNames, QStringList{ "Cut1_markers" });
        QCOMPARE(m_formats.exported.first().size(), 2);
        // The records come in the order of the rows, so row 0 is the first record; time, comment
        // and colour all have to be carried over.
        for (int row = 0; row < 2; ++row) {
            const Kelm::LogEntryData &record = m_formats.exported.first().at(row);
            QCOMPARE(record.inTime(), panel->entryAt(row).time);
            QCOMPARE(record.comment(), panel->entryAt(row).comment);
            QCOMPARE(record.color(), panel->entryAt(row).colour);
        }
    }

    // Switches to a template with a number and a yes/no field and checks which editor each cell
    // gets, and that a value typed for one marker stays with that marker even when all rows are
    // selected.
    void templateFieldsGetTheirOwnEditors()
    {
        FakeMetadataService service;
        const QList<Kelm::CustomMetaDataFieldData> fields{ markerField(1, "take", QMetaType::Int),
                                                           markerField(2, "approved", QMetaType::Bool) };
        service.configurations.insert(5, FakeMetadataService::configuration(5, "markers", fields));
        service.fields = fields;
        useTemplate(5);
        Panel *panel = Panel::panel();
        QTRY_COMPARE(panel->model()->columnCount(), int(Markers::MarkersModel::FirstCustomColumn) + 2);
        // The new template's columns come with a fresh read of the markers.
        QTRY_VERIFY(panel->count() >= 2);
        QAbstractItemDelegate *delegate = panel->tableView()->itemDelegate();
        // Template columns follow the fixed ones in the order of the fields, so "take" is at
        // FirstCustomColumn and "approved" one further.
        const QModelIndex take = panel->sortModel()->index(0, Markers::MarkersModel::FirstCustomColumn);
        const QModelIndex approved = panel->sortModel()->index(0, Markers::MarkersModel::FirstCustomColumn + 1);

        // A boolean field is changed by its check box only.
        QVERIFY(!delegate->createEditor(panel->tableView(), QStyleOptionViewItem(), approved));

        // With every row selected a template value still reaches the edited marker
        // only, and is not an undo step.
        panel->tableView()->selectAll();
        const int steps = KelmUndoStack::instance()->index();
        // The field's own editor (a spin box for a number), not the default line edit.
        QWidget *editor = delegate->createEditor(panel->tableView(), QStyleOptionViewItem(), take);
        auto *spin = qobject_cast<Int64SpinBox *>(editor);
        QVERIFY(spin);
        spin->setValue(7);
        delegate->setModelData(editor, panel->sortModel(), take);
        delete editor;
        QCOMPARE(KelmUndoStack::instance()->index(), steps);
        QCOMPARE(panel->entryAt(0).customValues().value("take").toInt(), 7);
        QVERIFY(!panel->entryAt(1).customValues().contains("take"));

        // A second editor has to be filled from the stored 7, which shows that the value can be
        // read back as well as written.
        editor = delegate->createEditor(panel->tableView(), QStyleOptionViewItem(), take);
        delegate->setEditorData(editor, take);
        QCOMPARE(qobject_cast<Int64SpinBox *>(editor)->value(), 7);
        delete editor;
        useTemplate(0);
    }

    // Each row: a template field of a marker holding a stored value; its editor
    // opened from the table and left (change invalid) writes nothing, and a
    // change stores exactly the value chosen.
    void templateEditorsWriteOnlyWhatTheUserChanged_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("change");
        QTest::addColumn<QVariant>("remote");
        // An invalid QVariant means "nothing" in each column: no value stored, no change by the
        // user, or no value from elsewhere.
        const QVariant none;
        QTest::newRow("list of one") << "shot" << QVariant(QStringList{ "Wide" }) << none << none;
        QTest::newRow("list value no longer allowed") << "shot" << QVariant(QStringList{ "Gone" }) << none << none;
        QTest::newRow("list, another value") << "shot" << QVariant(QStringList{ "Wide" })
                                             << QVariant(QStringList{ "Medium" }) << none;
        // A double spin box has two decimals and a maximum of 99.99 by default. With those, 2.375
        // would come back rounded and 98765432101.5 cut down to the maximum, although nobody had
        // touched the field.
        QTest::newRow("decimal of three places") << "focus" << QVariant(2.375) << none << none;
        QTest::newRow("decimal beyond 32 bits") << "focus" << QVariant(98765432101.5) << none << none;
        QTest::newRow("decimal typed") << "focus" << QVariant(1.5) << QVariant(98765432101.5) << none;
        // A date editor always shows some date, so one opened on an empty field must not store the
        // date it happens to show.
        QTest::newRow("empty date") << "day" << none << none << none;
        QTest::newRow("empty date, a date") << "day" << none << QVariant(QDate(2024, 5, 6)) << none;
        QTest::newRow("empty colour") << "tint" << none << none << none;
        QTest::newRow("colour outside the palette")
            << "tint" << QVariant(QColor(0x12, 0x34, 0x56)) << none << none;
        QTest::newRow("empty subject table") << "subjects" << none << none << none;
        QTest::newRow("empty whole number") << "take" << none << none << none;
        // 0 is also what an untouched spin box may hold, so a typed 0 has to be told apart from no
        // input: the one is stored, the other leaves the field empty.
        QTest::newRow("empty whole number, 0 typed") << "take" << none << QVariant(0) << none;
        // 5000000000 is above 2147483647, the largest 32-bit int, so a value passed through an int
        // anywhere on the way would come back changed.
        QTest::newRow("whole number beyond 32 bits") << "take" << QVariant(5000000000LL) << none << none;
        QTest::newRow("whole number beyond 32 bits, the next typed")
            << "take" << QVariant(5000000000LL) << QVariant(5000000001LL) << none;
        QTest::newRow("empty decimal, 0 typed") << "focus" << none << QVariant(0.0) << none;
        QTest::newRow("decimal of 17 digits, 0.3 typed")
            << "focus" << QVariant(0.30000000000000004) << QVariant(0.3) << none;
        // Another user's value reaching the open editor's cell: what the user
        // typed stays and is stored over it; an editor not typed in shows it.
        QTest::newRow("decimal typed, then a remote value") << "focus" << QVariant(1.5) << QVariant(2.25)
                                                            << QVariant(7.5);
        QTest::newRow("whole number typed, then a remote value") << "take" << none << QVariant(12) << QVariant(40);
        QTest::newRow("nothing typed, a remote value") << "focus" << QVariant(1.5) << none << QVariant(7.5);
    }
    // Stores a value, opens the cell's editor, makes the change and the remote change if the row
    // has them, then commits. setModelData() is called even when nothing was changed, so it is up
    // to the delegate and its editor to write nothing in that case.
    void templateEditorsWriteOnlyWhatTheUserChanged()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, change);
        QFETCH(QVariant, remote);
        FakeMetadataService service;
        const QList<Kelm::CustomMetaDataFieldData> fields{
            listField(11, "shot", { "Wide", "Medium", "Close-up", "Insert" }),
            markerField(12, "focus", QMetaType::Double), markerField(13, "day", QMetaType::QDate),
            markerField(14, "tint", QMetaType::QColor), markerField(15, "subjects", QMetaType::QVariantMap),
            markerField(16, "take", QMetaType::Int)
        };
        service.configurations.insert(8, FakeMetadataService::configuration(8, "editors", fields));
        service.fields = fields;
        useTemplate(8);
        // Guards run in reverse order of declaration: the marker is removed first, still under
        // template 8, then template 0 comes back, and the service, declared before both, goes
        // last. This also holds when a check fails halfway.
        auto back = qScopeGuard([this] { useTemplate(0); });
        Panel *panel = Panel::panel();
        QTRY_COMPARE(panel->model()->columnCount(), int(Markers::MarkersModel::FirstCustomColumn) + fields.size());
        KelmUndoStack::instance()->push(
            new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(50), QStringLiteral("edited"), Qt::red)));
        const int id = panel->selectedEntries().value(0).id;
        QCOMPARE(panel->entry(id).comment, QStringLiteral("edited"));
        auto removed = qScopeGuard([id] { KelmUndoStack::instance()->push(new KelmCmdRemoveSequenceMarker(id)); });
        // Sets the value on the marker directly, without a delegate or an undo step, so that it is
        // stored exactly as the data row gives it.
        panel->model()->sequenceMarkers()->setCustomValue(id, key, stored);
        int column = -1;
        // Finds the column by the field's key, so the rows above don't depend on the order of the
        // fields. A key without a column leaves -1, which the check after the loop catches.
        for (int c = Markers::MarkersModel::FirstCustomColumn; c < panel->model()->columnCount(); ++c) {
            if (panel->model()->customData(panel->model()->index(0, c)).dbKey == key)
                column = c;
        }
        QVERIFY(column >= 0);
        // The view and its delegate work with indexes of the sort model, so the source index found
        // by id has to be mapped before it is used.
        const QModelIndex cell = panel->sortModel()->mapFromSource(panel->model()->indexForId(id, column));
        QCOMPARE(panel->entry(id).customValues().value(key), stored);
        QAbstractItemDelegate *delegate = panel->tableView()->itemDelegate();
        QWidget *editor = delegate->createEditor(panel->tableView()->viewport(), QStyleOptionViewItem(), cell);
        QVERIFY(editor);
        delegate->setEditorData(editor, cell);
        if (change.isValid()) {
            if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
                // With all text selected the typed keys replace the old value; otherwise they
                // would be added to it.
                spin->selectAll();
                // Typed in the editor's own locale, so the decimal separator is one it accepts,
                // and without an exponent. The shortest form has just the digits needed to read
                // back the same double, so 0.3 is typed as 0.3.
                QTest::keyClicks(spin, spin->locale().toString(change.toDouble(), 'f', QLocale::FloatingPointShortest));
            } else if (auto *whole = qobject_cast<Int64SpinBox *>(editor)) {
                whole->selectAll();
                QTest::keyClicks(whole, change.toString());
            } else if (auto *checks = qobject_cast<CheckListComboBox *>(editor)) {
                checks->setCheckedValues(change.toStringList());
            } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
                // findText() gives -1 when the text is not in the list; setting that index would
                // clear the choice, so the check stops the test first.
                const int entry = combo->findText(change.toStringList().value(0));
                QVERIFY2(entry >= 0, qPrintable(QStringLiteral("%1 entries").arg(combo->count())));
                combo->setCurrentIndex(entry);
            } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
                date->setDate(change.toDate());
            } else {
                QFAIL(editor->metaObject()->className());
            }
        }
        if (remote.isValid()) {
            // As the view does for an open editor whose cell changed.
            panel->model()->sequenceMarkers()->setCustomValue(id, key, remote);
            delegate->setEditorData(editor, cell);
        }
        delegate->setModelData(editor, panel->sortModel(), cell);
        delete editor;
        const QVariant now = panel->entry(id).customValues().value(key);
        // What the user entered wins over a remote value, and a remote value over the one stored
        // first: stored 1.5, typed 2.25 and remote 7.5 give 2.25, and without typing 7.5.
        const QVariant expected = change.isValid() ? change : remote.isValid() ? remote : stored;
        // The type is compared as well, since variants of different number types can be equal: an
        // int 12 equals a double 12.0.
        QCOMPARE(now.userType(), expected.userType());
        QCOMPARE(now, expected);
        // 0.30000000000000004 and 0.3 are different doubles, but a fuzzy comparison takes them as
        // equal. The plain == makes sure that the typed value has replaced the stored one.
        if (expected.userType() == QMetaType::Double)
            QVERIFY2(now.toDouble() == expected.toDouble(), "not the same double");
    }

    // Changes the template while an add is on the undo stack, and checks that undo and redo still
    // find the marker by its id, under the new template and again after the return to template 0.
    void templateChangeKeepsMarkersWithinUndoReach()
    {
        FakeMetadataService service;
        const Kelm::CustomMetaDataFieldData scene = markerField(3, QStringLiteral("scene"), QMetaType::QString);
        service.configurations.insert(6, FakeMetadataService::configuration(6, "scenes", { scene }));
        service.fields = { scene };
        Panel *panel = Panel::panel();
        KelmUndoStack *stack = KelmUndoStack::instance();
        stack->push(new KelmCmdAddSequenceMarker(MarkerListEntry(seqTime(45), QStringLiteral("kept"), Qt::red)));
        const int id = panel->selectedEntries().value(0).id;
        QCOMPARE(panel->entry(id).comment, QStringLiteral("kept"));
        const int count = panel->count();
        // Stored while no column shows "scene"; the value has to be kept with the marker and
        // appear once template 6 brings the column.
        panel->model()->sequenceMarkers()->setCustomValue(id, QStringLiteral("scene"), QStringLiteral("12a"));

        useTemplate(6);
        QCOMPARE(panel->model()->columnCount(), int(Markers::MarkersModel::FirstCustomColumn) + 1);
        QCOMPARE(panel->count(), count);
        const QModelIndex sceneCell = panel->model()->indexForId(id, Markers::MarkersModel::FirstCustomColumn);
        QCOMPARE(sceneCell.data().toString(), QStringLiteral("12a"));
        // The step made under the former template still reaches its marker.
        stack->undo();
        QCOMPARE(panel->count(), count - 1);
        QVERIFY(!panel->model()->indexForId(id, 0).isValid());
        // Redo has to restore the marker under the same id, or the lookup by id below and the
        // later undo would miss it.
        stack->redo();
        QCOMPARE(panel->count(), count);
        QCOMPARE(panel->entry(id).comment, QStringLiteral("kept"));
        useTemplate(0);
        QCOMPARE(panel->model()->columnCount(), int(Markers::MarkersModel::FirstCustomColumn));
        stack->undo();
        QCOMPARE(panel->count(), count - 1);
        // The add was undone in the end, so after all requests are answered the store must hold
        // one marker fewer than while "kept" existed.
        panel->model()->sequenceMarkers()->writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->model()->sequenceMarkers()->hasPendingRequests(), 10000);
        QCOMPARE(m_store->markers().size(), count - 1);
    }

private:
    // Switches the template and waits until the change is announced. A failed check here ends this
    // helper, not the test function that called it.
    void useTemplate(int id)
    {
        // Choosing the current template again may announce nothing, and the wait below would then
        // run into its 10 seconds and fail.
        if (CustomUI::instance()->currentTemplate().id() == id)
            return;
        QSignalSpy changed(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
        CustomUI::instance()->setCurrentTemplate(id);
        // wait() counts signals that arrive after it is called, so the announcement has to come
        // through the event loop and not from within setCurrentTemplate().
        QVERIFY(changed.wait(10000));
    }

    FakeLogFileFormats m_formats;
    // Store and host are made in initTestCase() and released in cleanupTestCase(), so they outlive
    // each single test function.
    QScopedPointer<LogStore> m_store;
    QScopedPointer<QWidget> m_host;
};

QTEST_MAIN(TestMarkersPanel)
#include "tst_markerspanel.moc"
