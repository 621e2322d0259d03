// The shortcut editor on a sandbox: the tree of commands, assigning a typed key
// sequence (taken from its former owner on Yes, refused for a reserved one or
// on No), removing one, and a reset followed by Cancel that changes nothing.

#include "shortcuts/shortcuteditor.h"
#include "shortcuts/shortcutlineedit.h"
#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcutselector.h"
#include "shortcuts/shortcutssandbox.h"
#include "shortcuts/shortcuttreemodel.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Drives the editor's widgets by calls instead of a user, and checks the sandbox behind them. Each
// case makes its own ShortCutsSandbox and hands it to a model or editor. Selecting a row in the
// tree gives the selector its command, and assign() or remove() then changes the sandbox.
// Questions go to a prompt function that records the text and returns a prepared answer. As
// apply() is never called, a case's sandbox edits end with it.
QKeySequence seq(const char *text)
{
    return QKeySequence(QLatin1String(text), QKeySequence::PortableText);
}

} // namespace

class TestShortCutEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so prompts and answers don't
    // leak from one row into the next.
    void init()
    {
        m_prompts.clear();
        m_answer = true;
        // The answer is read when the question is asked, so a case can still change m_answer after
        // this setup.
        ShortCutSelector::setPrompt([this](const QString &title, const QString &text, bool) {
            m_prompts << title + QLatin1String(": ") + text;
            return m_answer;
        });
    }

    void tree()
    {
        ShortCutsSandbox sandbox(nullptr, nullptr);
        ShortCutTreeModel model;
        // Attached while the model is still empty, so it also watches the model being filled by
        // setSandbox() and reports broken signals or indexes as test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSandbox(&sandbox);
        const QModelIndex logging = model.index(0, 0);
        QCOMPARE(logging.data().toString(), QStringLiteral("logging"));
        // A group heading can't be selected or enabled, so the current row can only be a command.
        QCOMPARE(model.flags(logging), Qt::NoItemFlags);
        const QModelIndex play = model.indexOf(QStringLiteral("playback/toggle_play"));
        QCOMPARE(play.data().toString(), QStringLiteral("Toggle play"));
        QCOMPARE(play.data(Qt::UserRole).toString(), QStringLiteral("playback/toggle_play"));
        // 33 is 1 for selectable plus 32 for enabled. The bit for editable, 2, is absent, so the
        // tree offers no editing in place.
        QCOMPARE(int(model.flags(play)), 33);
        // A key without a slash has no group in its name but must still be found, while an unknown
        // key gives an invalid index.
        QVERIFY(model.indexOf(QStringLiteral("settings")).isValid());
        QVERIFY(!model.indexOf(QStringLiteral("no/such")).isValid());
    }

    void assignAndRemove_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("prompt");
        // An empty prompt column means that no question may be asked: a free key is added straight
        // away.
        QTest::newRow("free") << "Alt+F5" << true << QStringList{ "Ctrl+E", "Alt+F5" } << "";
        QTest::newRow("taken over on Yes") << "Ctrl+Z" << true << QStringList{ "Ctrl+E", "Ctrl+Z" }
                                           << "In use: Ctrl+Z is currently assigned to \"Undo\".\nDo you want to "
                                              "replace it? ";
        // On No the command keeps just Ctrl+E. This also shows that the takeover in the row before
        // stayed in its own sandbox, since Ctrl+Z belongs to "Undo" again.
        QTest::newRow("kept on No") << "Ctrl+Z" << false << QStringList{ "Ctrl+E" }
                                    << "In use: Ctrl+Z is currently assigned to \"Undo\".\nDo you want to replace "
                                       "it? ";
        // The prepared answer is Yes and the key is refused all the same, so a reserved key can't
        // be taken by agreeing.
        QTest::newRow("reserved") << "Ctrl+Q" << true << QStringList{ "Ctrl+E" }
                                  << "Reserved: Ctrl+Q is a reserved shortcut key. It cannot be used";
        // A key the command already has is reported and not added a second time.
        QTest::newRow("own") << "Ctrl+E" << true << QStringList{ "Ctrl+E" }
                             << "In use: Ctrl+E is already used by \"Edit comment\"";
    }

    void assignAndRemove()
    {
        QFETCH(QString, keys);
        QFETCH(bool, answer);
        QFETCH(QStringList, expected);
        QFETCH(QString, prompt);
        m_answer = answer;
        ShortCutsSandbox sandbox(nullptr, nullptr);
        ShortCutEditor editor;
        editor.initialize(&sandbox, nullptr);
        // Selecting the row is what tells the selector which command the following calls change.
        editor.treeView()->setCurrentIndex(
            static_cast<ShortCutTreeModel *>(editor.treeView()->model())->indexOf(QStringLiteral("logging/edit_comment")));
        editor.selector()->lineEdit()->setKeySequence(QKeySequence(keys, QKeySequence::PortableText));
        editor.selector()->assign();
        QStringList held;
        for (const QKeySequence &sequence : sandbox.find(QStringLiteral("logging/edit_comment")).keySequences)
            held << sequence.toString(QKeySequence::PortableText);
        QCOMPARE(held, expected);
        // Joining the prompts also checks their number: no prompt gives an empty text, and a
        // second one would add a bar and more text.
        QCOMPARE(m_prompts.join(QLatin1Char('|')), prompt);
        // The editor shows the same command again after the tree was rebuilt.
        QCOMPARE(editor.treeView()->currentIndex().data(Qt::UserRole).toString(), QStringLiteral("logging/edit_comment"));
        if (!qEnvironmentVariableIsEmpty("KELM_SCREENSHOT_DIR") && QTest::currentDataTag() == QLatin1String("free")) {
            editor.resize(720, 420);
            editor.show();
            editor.grab().save(qEnvironmentVariable("KELM_SCREENSHOT_DIR") + QStringLiteral("/shortcuteditor.png"));
        }
        // No sequence is ever held twice in the sandbox.
        QHash<QKeySequence, QString> holders;
        for (const ShortCutAction &record : sandbox.shortCuts()) {
            for (const QKeySequence &sequence : record.keySequences) {
                // A command without a key may hold one empty sequence. Several commands can do so
                // at once, which is no clash.
                if (sequence.isEmpty())
                    continue;
                QVERIFY2(!holders.contains(sequence), qPrintable(record.key));
                holders.insert(sequence, record.key);
            }
        }
        // remove() acts on the current item of the list, so one has to be chosen first. The list
        // has at least Ctrl+E in every row.
        editor.selector()->list()->setCurrentRow(0);
        editor.selector()->remove();
        // Exactly one key goes: two become one after "free", and one becomes none after "kept on
        // No".
        QCOMPARE(sandbox.find(QStringLiteral("logging/edit_comment")).keySequences.size(), expected.size() - 1);
    }

    void resetThenCancelChangesNothing()
    {
        ShortCuts *registry = ShortCuts::instance();
        // F12 differs from the defaults, so the reset has something to change and an unwanted
        // write to the registry would show.
        registry->setShortCut(QStringLiteral("playback/stop"), QStringLiteral("Stop"), QString(), QIcon(),
                              { seq("F12") });
        {
            ShortCutsSandbox sandbox(nullptr, nullptr);
            ShortCutEditor editor;
            editor.initialize(&sandbox, nullptr);
            editor.reset();
            // The reset is visible in the sandbox at once. The block then ends without apply(),
            // which is what Cancel amounts to. The extra parentheses keep the macro from splitting
            // the list at its comma.
            QCOMPARE(sandbox.find(QStringLiteral("playback/stop")).keySequences, (QList<QKeySequence>{ seq("Ctrl+K"), seq("K") }));
        }
        QCOMPARE(registry->action(QStringLiteral("playback/stop"))->shortcuts(), QList<QKeySequence>{ seq("F12") });
    }

    void selectorFormGroupsTheKeysUnderTheToolbarChoice()
    {
        ShortCutSelector selector;
        const auto *add = selector.findChild<QPushButton *>(QStringLiteral("assignButton"));
        const auto *toolbar = selector.findChild<QCheckBox *>(QStringLiteral("addToButton"));
        QVERIFY(add);
        QVERIFY(toolbar);
        QCOMPARE(add->text(), QStringLiteral("Add"));
        QCOMPARE(toolbar->text(), QStringLiteral("Show on the toolbar"));
        // The typed key, its button, the list and Remove share one frame below the toolbar choice.
        const auto *keys = selector.findChild<QFrame *>(QStringLiteral("frame_2"));
        QVERIFY(keys);
        // The lookup starts at the frame, so a widget that exists elsewhere in the form does not
        // count. The name is passed on as the failure message.
        for (const char *name : { "scLineEdit", "assignButton", "listWidget", "removeButton" })
            QVERIFY2(keys->findChild<QWidget *>(QLatin1String(name)), name);
        // The toolbar box was found in the form above, so finding none here proves that it lies
        // outside the frame.
        QVERIFY(!keys->findChild<QCheckBox *>());
    }

    void lineEditRecordsKeys()
    {
        ShortCutLineEdit edit;
        // These keys are left to whoever hosts the field. Without the list, Return or Backspace
        // would be candidates for a shortcut themselves.
        edit.setIgnoredKeys({ Qt::Key_Return, Qt::Key_Backspace });
        QTest::keyClick(&edit, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(edit.keySequence(), seq("Ctrl+M"));
        const QString shown = edit.text();
        QCOMPARE(shown, seq("Ctrl+M").toString(QKeySequence::NativeText));
        // Keys left to the cell's editing neither record nor edit the text: it
        // keeps showing the sequence that will be taken.
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Backspace }) {
            QTest::keyClick(&edit, key);
            QCOMPARE(edit.keySequence(), seq("Ctrl+M"));
            QCOMPARE(edit.text(), shown);
        }
        // A modifier pressed alone is not a sequence yet, and it must not wipe the one already
        // recorded.
        QTest::keyClick(&edit, Qt::Key_Shift, Qt::ShiftModifier);
        QCOMPARE(edit.keySequence(), seq("Ctrl+M"));
    }

private:
    QStringList m_prompts;
    // Yes unless a case says otherwise. init() puts it back before each run.
    bool m_answer = true;
};

QTEST_MAIN(TestShortCutEditor)
#include "tst_shortcuteditor.moc"
