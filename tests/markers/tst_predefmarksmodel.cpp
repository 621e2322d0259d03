// The predefined-markers table: numbering, adding, moving and removing rows
// with their sandbox commands renumbered, shortcut conflicts behind an injected
// prompt, and drops that take only this table's own rows with a sound count.

#include "markers/predefinedmarkerstable.h"
#include "markers/predefmarksmodel.h"
#include "shortcuts/shortcutlineedit.h"
#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcutselector.h"
#include "shortcuts/shortcutssandbox.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QGridLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <functional>

using Markers::PredefinedMarker;

namespace {

// An empty string gives an empty sequence, which is how rows without a shortcut are made.
QKeySequence seq(const char *text)
{
    return QKeySequence(QLatin1String(text), QKeySequence::PortableText);
}

// The colour is fixed and no command key is set; the tests tell rows apart by comment and key
// sequence.
PredefinedMarker marker(const char *comment, const char *keys)
{
    PredefinedMarker made;
    made.colour = Qt::red;
    made.comment = QLatin1String(comment);
    made.keySequence = seq(keys);
    return made;
}

// Packs the numbers as a drag payload: a row count followed by that many row numbers, so { 1, 0 }
// means one row, row 0. No source property is set here. The caller owns the returned object.
QMimeData *rowsData(const QList<qint32> &values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (qint32 value : values)
        stream << value;
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("application/internal-index"), bytes);
    return mime;
}

} // namespace

// Tests that need a sandbox build their own, so rows and commands do not carry over between them.
// The prompt hooks are static and are therefore installed again before every test.
class TestPredefMarksModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. Both prompts are replaced by
    // recorders, so a conflict ends up as "title: text" in m_prompts and no dialog waits for an
    // answer.
    void init()
    {
        m_prompts.clear();
        PredefMarksModel::setPrompt([this](const QString &title, const QString &text) {
            m_prompts << title + QLatin1String(": ") + text;
        });
        ShortCutSelector::setPrompt([this](const QString &title, const QString &text, bool) {
            m_prompts << title + QLatin1String(": ") + text;
            // The selector's prompt expects an answer, and here it is always yes. A refused
            // assignment is thus the selector's own decision and not the user's.
            return true;
        });
    }

    void theShortcutsPageKeepsTheMarkersCommandsReserved()
    {
        // The settings dialog's pages share one sandbox: once rows were added
        // here, the shortcuts page still holds the markers' commands reserved
        // and off the toolbar, as the registry does.
        ShortCutsSandbox sandbox(nullptr, nullptr);
        PredefinedMarkersTable table;
        table.setSandbox(&sandbox);
        table.setMarkers({ marker("a", "Alt+1") });
        // Passing -1 appends, so the new row is row 1 and "a" stays row 0.
        QVERIFY(table.model()->insertRow(-1));
        ShortCutSelector selector;
        selector.setSandbox(&sandbox);
        selector.setShortCut(QStringLiteral("logging/edit_comment"));
        // Alt+1 already belongs to row 0. Assigning it to another command must be refused with the
        // "Reserved" prompt and leave row 0 its key.
        selector.lineEdit()->setKeySequence(seq("Alt+1"));
        selector.assign();
        QCOMPARE(sandbox.find(Markers::predefinedMarkerKey(0)).keySequences, QList<QKeySequence>{ seq("Alt+1") });
        QCOMPARE(m_prompts.join(QLatin1Char('|')),
                 QStringLiteral("Reserved: Alt+1 is a reserved shortcut key. It cannot be used"));
        // Row 0 came from setMarkers() and row 1 from insertRow(), so both ways of creating a
        // command are checked.
        for (int row = 0; row < 2; ++row) {
            const ShortCutAction record = sandbox.find(Markers::predefinedMarkerKey(row));
            QVERIFY(!record.editable);
            QVERIFY(!record.toolbarAllowed);
        }
        // This page still sets the rows' keys.
        QVERIFY(table.model()->setData(table.model()->index(1, 3), seq("Alt+2"), Qt::EditRole));
        QCOMPARE(sandbox.find(Markers::predefinedMarkerKey(1)).keySequences, QList<QKeySequence>{ seq("Alt+2") });
    }

    // The settings page as its form lays it out, window title included.
    void thePageForm()
    {
        // Names, title and size are compared exactly, so a change to the form shows up here.
        PredefinedMarkersWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("PredefMarksWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(page.size(), QSize(578, 433));
        auto *grid = qobject_cast<QGridLayout *>(page.layout());
        QVERIFY(grid);
        QCOMPARE(grid->objectName(), QStringLiteral("gridLayout"));
        auto *table = page.findChild<PredefinedMarkersTable *>(QStringLiteral("marker_table"));
        QVERIFY(table);
        QCOMPARE(table->frameShape(), QFrame::StyledPanel);
        QCOMPARE(table->frameShadow(), QFrame::Raised);
        // The start values differ from the expected ones, so a table missing from the grid cannot
        // pass: getItemPosition() would leave them untouched. The table should sit at row 0,
        // column 0 and span one row and two columns.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(table), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({ row, column, rowSpan, columnSpan }), QList<int>({ 0, 0, 1, 2 }));
    }

    // The table's form: a bare frame, the view flush with it, and buttons that
    // say what they do.
    void theTableForm()
    {
        PredefinedMarkersTable table;
        QCOMPARE(table.objectName(), QStringLiteral("MetaDataTable"));
        QCOMPARE(table.size(), QSize(384, 293));
        QCOMPARE(table.frameShape(), QFrame::NoFrame);
        QCOMPARE(table.frameShadow(), QFrame::Plain);
        QLayout *layout = table.layout();
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins());
        const QList<QPair<const char *, const char *>> buttons{
            { "pushButton_up", "Up" }, { "pushButton_down", "Down" }, { "pushButton_add", "Add" },
            { "pushButton_remove", "Remove" } };
        // Buttons are found by object name, the same names that the click helpers in the other
        // tests depend on.
        for (const auto &[name, tip] : buttons) {
            auto *button = table.findChild<QAbstractButton *>(QLatin1String(name));
            QVERIFY2(button, name);
            QCOMPARE(button->toolTip(), QLatin1String(tip));
            QCOMPARE(button->text(), QStringLiteral("..."));
        }
    }

    void rowsAndTheirCommands()
    {
        ShortCutsSandbox sandbox(nullptr, nullptr);
        PredefinedMarkersTable table;
        PredefMarksModel *model = table.model();
        // Attached before any rows exist, so it watches the model's signals from the first fill
        // onwards and reports violations as test failures.
        QScopedPointer<QAbstractItemModelTester> tester(
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        table.setSandbox(&sandbox);
        table.setMarkers({ marker("a", "Alt+1"), marker("b", "Alt+2"), marker("c", "Alt+3"), marker("d", "") });
        model->registerShortcuts();
        // The number is the row plus one, padded to three digits: row 0 reads "001".
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("001"));
        QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("Alt+2"));
        QCOMPARE(sandbox.find(QStringLiteral("logging/predefined_markers/marker_2")).description, QStringLiteral("c"));

        // The "No." column renumbers moved rows, which the tester takes for changed data.
        tester.reset();
        // Row 0 to the end: commands follow the rows.
        QVERIFY(model->moveRow(0, 3));
        QCOMPARE(model->markers().last().comment, QStringLiteral("a"));
        for (int i = 0; i < 4; ++i) {
            const ShortCutAction record = sandbox.find(QStringLiteral("logging/predefined_markers/marker_%1").arg(i));
            QCOMPARE(record.description, model->markers().at(i).comment);
        }
        // With four rows the valid ones are 0 to 3, so source 4 is refused, and so is a target of
        // -2.
        QVERIFY(!model->moveRow(4, 0));
        QVERIFY(!model->moveRow(0, -2));

        // Adding with row 1 current inserts at row 2; a tenth row reads "010".
        table.view()->setCurrentIndex(model->index(1, 0));
        QMetaObject::invokeMethod(table.findChild<QObject *>(QStringLiteral("pushButton_add")), "click");
        QCOMPARE(model->rowCount(), 5);
        QVERIFY(model->markers().at(2).comment.isEmpty());
        // Five more rows on top of five make ten, and row 9 is the tenth.
        for (int i = 0; i < 5; ++i)
            model->insertRow(-1);
        QCOMPARE(model->index(9, 0).data().toString(), QStringLiteral("010"));
        // The picture is taken only when the environment names a directory; an ordinary run skips
        // it.
        if (!qEnvironmentVariableIsEmpty("KELM_SCREENSHOT_DIR")) {
            table.resize(420, 320);
            table.show();
            table.grab().save(qEnvironmentVariable("KELM_SCREENSHOT_DIR") + QStringLiteral("/predefinedmarkers.png"));
        }
        // The return value tells whether there was anything to remove, so clearing the emptied
        // table gives false.
        QVERIFY(table.clear());
        QVERIFY(!table.clear());
    }

    void oneEditChangesTheSandboxOnce()
    {
        ShortCutsSandbox sandbox(nullptr, nullptr);
        PredefinedMarkersTable table;
        PredefMarksModel *model = table.model();
        table.setSandbox(&sandbox);
        table.setMarkers({ marker("a", "Alt+1"), marker("b", "Alt+2"), marker("c", "Alt+3") });
        model->registerShortcuts();
        // Created after the markers are registered, so the setup's own signals are not counted.
        QSignalSpy changes(&sandbox, &ShortCutsSandbox::shortCutsChanged);
        const auto click = [&table](const char *button) {
            QMetaObject::invokeMethod(table.findChild<QObject *>(QLatin1String(button)), "click");
        };
        // Each edit leaves one command per row, numbered as the rows, in one change.
        const auto check = [&](const char *what, int rows) {
            // More than one signal would mean that listeners saw a half-renumbered sandbox; none
            // would mean that the edit never reached it. The spy is then cleared so the next step
            // counts from zero.
            QVERIFY2(changes.count() == 1, qPrintable(QStringLiteral("%1: %2 changes").arg(what).arg(changes.count())));
            changes.clear();
            QStringList keys;
            // Only the markers' group is collected, as the sandbox holds other commands too.
            for (const ShortCutAction &record : sandbox.shortCuts()) {
                if (record.key.startsWith(ShortCutsSandbox::predefinedMarkersGroup() + QLatin1Char('/')))
                    keys << record.key;
            }
            QStringList expected;
            for (int i = 0; i < rows; ++i)
                expected << Markers::predefinedMarkerKey(i);
            // The collected keys are not sorted, so the comparison also relies on the sandbox
            // listing its commands in key order. Sorting is by text, which matches row order only
            // while the numbers have one digit, as they do here.
            expected.sort();
            QCOMPARE(keys, expected);
            QCOMPARE(model->rowCount(), rows);
            for (int i = 0; i < rows; ++i)
                QCOMPARE(sandbox.find(Markers::predefinedMarkerKey(i)).description, model->markers().at(i).comment);
        };
        // The steps run on the same table and build on one another, so their order matters. Three
        // rows become four with "add", stay four through the two moves and the comment edit, drop
        // to three with "remove" and end at zero. A step inserted in between changes the row
        // counts expected after it.
        const struct
        {
            const char *what;
            std::function<void()> edit;
            int rows;
        } edits[] = {
            { "add", [&] { table.view()->setCurrentIndex(model->index(0, 0)); click("pushButton_add"); }, 4 },
            { "up", [&] { table.view()->setCurrentIndex(model->index(2, 0)); click("pushButton_up"); }, 4 },
            { "move", [&] { QVERIFY(model->moveRow(0, 3)); }, 4 },
            { "comment", [&] { QVERIFY(model->setData(model->index(1, 2), QStringLiteral("renamed"), Qt::EditRole)); },
              4 },
            { "remove", [&] { table.view()->setCurrentIndex(model->index(1, 0)); click("pushButton_remove"); }, 3 },
            { "clear", [&] { QVERIFY(table.clear()); }, 0 },
        };
        for (const auto &step : edits) {
            step.edit();
            check(step.what, step.rows);
            // A failed QVERIFY or QCOMPARE inside a lambda returns only from that lambda. Without
            // this test the loop would go on and report follow-up failures from the later steps.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void shortcutConflicts_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("prompt");
        // An empty prompt column means that the model must stay silent. That holds for a free
        // sequence and also for an empty one, which is refused without a message. The other rows
        // are refused with a text that depends on the holder: another marker row, a reserved
        // command or an editable one.
        QTest::newRow("free") << "Alt+9" << true << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("another row") << "Alt+1" << false
                                     << "In use: Alt+1 is currently assigned to \"Predefined marker 0\".";
        QTest::newRow("reserved command") << "Ctrl+Q" << false
                                          << "Reserved: Ctrl+Q is a reserved shortcut key. It cannot be used";
        QTest::newRow("editable command") << "Ctrl+Z" << false << "In use: Ctrl+Z is currently assigned to \"Undo\".";
    }

    void shortcutConflicts()
    {
        QFETCH(QString, keys);
        QFETCH(bool, accepted);
        QFETCH(QString, prompt);
        ShortCutsSandbox sandbox(nullptr, nullptr);
        PredefMarksModel model;
        model.setSandbox(&sandbox);
        model.setMarkers({ marker("a", "Alt+1"), marker("b", "Alt+2") });
        // The question is asked on behalf of row 1, so Alt+1 collides with row 0, and the message
        // names that command by its title.
        QCOMPARE(model.isShortcutAvailable(1, QKeySequence(keys, QKeySequence::PortableText)), accepted);
        QCOMPARE(m_prompts.join(QLatin1Char('|')), prompt);
    }

    void dropsTakeOnlyOwnRows()
    {
        PredefMarksModel model;
        PredefMarksModel other;
        model.setMarkers({ marker("a", ""), marker("b", ""), marker("c", ""), marker("d", ""), marker("e", "") });
        // Both models hold equal rows, so the later refusal of the other model's drag can only
        // come from its source and not from its contents.
        other.setMarkers(model.markers());
        // Rows 3 and 1 dropped on row 4: only row 1 moves, to after the former row 4.
        QScopedPointer<QMimeData> own(model.mimeData({ model.index(3, 0), model.index(1, 1) }));
        // Row and column -1 with a valid parent index is Qt's form for a drop directly on an item,
        // here "e". Taking "b" out of a, b, c, d, e and placing it after "e" gives a, c, d, e, b.
        QVERIFY(model.dropMimeData(own.data(), Qt::MoveAction, -1, -1, model.index(4, 0)));
        QStringList order;
        for (const PredefinedMarker &each : model.markers())
            order << each.comment;
        QCOMPARE(order, (QStringList{ "a", "c", "d", "e", "b" }));
        QScopedPointer<QMimeData> foreign(other.mimeData({ other.index(0, 0) }));
        QVERIFY(!model.dropMimeData(foreign.data(), Qt::MoveAction, -1, -1, model.index(4, 0)));
        // Hand-made data: no source, or counts that do not match.
        QScopedPointer<QMimeData> made(rowsData({ 1, 0 }));
        QVERIFY(model.draggedRows(made.data()).isEmpty());
        // In turn: a huge count with one row behind it, a count of three with one row, a row
        // number beyond the five rows, a negative count, and one number too many after a complete
        // list.
        for (const QList<qint32> &bad : { QList<qint32>{ 2000000000, 0 }, QList<qint32>{ 3, 0 },
                                          QList<qint32>{ 1, 9 }, QList<qint32>{ -1 }, QList<qint32>{ 1, 0, 7 } }) {
            QScopedPointer<QMimeData> data(rowsData(bad));
            // Marks the data as coming from this very model, so that the source check passes and
            // the numbers themselves have to be rejected.
            data->setProperty("kelm-predefined-source", QVariant::fromValue(quintptr(&model)));
            QVERIFY(model.draggedRows(data.data()).isEmpty());
        }
    }

private:
    // Prompts recorded since the current test began, in the order they were raised.
    QStringList m_prompts;
};

QTEST_MAIN(TestPredefMarksModel)
#include "tst_predefmarksmodel.moc"
