// A stored key that another command already holds: the command keeps its
// default keys instead of none, the shortcuts page shows what was refused and
// by whom, and the override stays stored until the user chooses again.

#include "shortcuts/shortcuteditor.h"
#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcutselector.h"
#include "shortcuts/shortcutssandbox.h"
#include "shortcuts/shortcuttreemodel.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Seeds a local settings store with key lists and only then creates the ShortCuts singleton, so
// that registration has to settle each clash by itself. The cases share that registry and store
// and run in the order they are declared, so a later one sees what an earlier one left. Stored
// lists are read straight from Settings, and the keys in force from the QAction and its record.
// The page cases drive a ShortCutEditor over a ShortCutsSandbox, whose apply() carries the edits
// back to the registry.
const QString refresh = QStringLiteral("misc/refresh");

// Builds the path under which the registry looks up a command's stored keys. Seeding and checking
// both go through it, so a seed can't land where the registry does not read.
Settings::Key overrideKey(const QString &key)
{
    return Settings::Key(Settings::Key("shortcuts"), Settings::Key(key));
}

QKeySequence seq(const char *text)
{
    return QKeySequence(QLatin1String(text), QKeySequence::PortableText);
}

// Keeps the order of the texts, which matters because QCOMPARE on two lists compares them item by
// item.
QList<QKeySequence> seqs(std::initializer_list<const char *> texts)
{
    QList<QKeySequence> list;
    for (const char *text : texts)
        list.append(seq(text));
    return list;
}

// Tells a missing override from a stored empty list, which toStringList() alone would both turn
// into an empty list. After the seeding, "playback/rewind" gives an empty list and
// "logging/edit_comment" gives "(none)".
QStringList storedOverride(const QString &key)
{
    const QVariant stored = Settings::instance()->value(overrideKey(key));
    return stored.isValid() ? stored.toStringList() : QStringList{ QStringLiteral("(none)") };
}

} // namespace

class TestShortCutClashes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Settings::instance()->setStore(Settings::LocalStore,
                                       new SettingsStore(m_dir.filePath(QStringLiteral("user.ini")),
                                                         QSettings::IniFormat));
        Settings::instance()->setCurrentStore(Settings::LocalStore);
        // Answers every question with Yes, so assign() runs without a dialog waiting for someone.
        // The last settling case relies on that Yes to take Ctrl+E from its holder.
        ShortCutSelector::setPrompt([](const QString &, const QString &, bool) { return true; });
        // The overrides have to be stored before the first ShortCuts::instance() below, because
        // they are read when a command is registered.
        Settings::instance()->setValue(overrideKey(refresh), QStringList{ "Ctrl+E" });
        Settings::instance()->setValue(overrideKey(QStringLiteral("marks/goto_mark_in_point")),
                                       QStringList{ "Ctrl+Shift+W", "Alt+Q" });
        // An empty list is a choice of its own, a command without keys, and must not be taken for
        // a missing value.
        Settings::instance()->setValue(overrideKey(QStringLiteral("playback/rewind")), QStringList());
        Settings::instance()->setValue(overrideKey(QStringLiteral("playback/toggle_play")), QStringList{ "Ctrl+P" });
        // Each expected message must be announced before the call that logs it, and Qt Test
        // reports a failure if it never comes. Only "misc/refresh" gets the line about default
        // keys, since "marks/goto_mark_in_point" still has Alt+Q after its refusal.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+E for misc/refresh"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+Shift\\+W for marks/goto_mark_in_point"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("keeping the default keys of misc/refresh"));
        ShortCuts::instance();
        // The window's thumbnail refresh asks for Ctrl+R after the default "Refresh".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+R for logger/refresh_thumbnails"));
        ShortCuts::instance()->addShortCut(QStringLiteral("logger/refresh_thumbnails"),
                                           QStringLiteral("Refresh thumbnails"), QString(), QIcon(), seq("Ctrl+R"));
    }

    void storedKeysAtRegistration_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QList<QKeySequence>>("refused");
        QTest::addColumn<QStringList>("stored");
        // Ctrl+E belongs to "Edit comment", registered before "Refresh".
        QTest::newRow("every stored key held: defaults kept")
            << refresh << seqs({ "Ctrl+R" }) << seqs({ "Ctrl+E" }) << QStringList{ "Ctrl+E" };
        // One usable key is enough to keep the user's list: Ctrl+Shift+W is dropped, Alt+Q stays,
        // and the defaults are not mixed in.
        QTest::newRow("one stored key held") << "marks/goto_mark_in_point" << seqs({ "Alt+Q" })
                                             << seqs({ "Ctrl+Shift+W" }) << QStringList{ "Ctrl+Shift+W", "Alt+Q" };
        QTest::newRow("every key removed") << "playback/rewind" << QList<QKeySequence>() << QList<QKeySequence>()
                                           << QStringList();
        QTest::newRow("free") << "playback/toggle_play" << seqs({ "Ctrl+P" }) << QList<QKeySequence>()
                              << QStringList{ "Ctrl+P" };
        // The holder has no override of its own. It has Ctrl+E by default and keeps it against the
        // stored wish of a later command.
        QTest::newRow("holder") << "logging/edit_comment" << seqs({ "Ctrl+E" }) << QList<QKeySequence>()
                                << QStringList{ "(none)" };
    }
    void storedKeysAtRegistration()
    {
        QFETCH(QString, key);
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QList<QKeySequence>, refused);
        QFETCH(QStringList, stored);
        // The action's shortcuts are what Qt reacts to, while the record is what the registry
        // reports. Both must agree, and the refused keys may appear in neither of the two lists.
        const ShortCutAction record = ShortCuts::instance()->shortCut(key);
        QCOMPARE(record.action->shortcuts(), keys);
        QCOMPARE(record.keySequences, keys);
        QCOMPARE(record.refusedKeySequences, refused);
        // Kept for a later run in which the key may be free.
        QCOMPARE(storedOverride(key), stored);
    }

    // Shows that the restored default counts as held. Had "misc/refresh" been left without keys,
    // Ctrl+R would have been free for the thumbnail command registered after it.
    void refreshKeepsItsKey()
    {
        QCOMPARE(ShortCuts::instance()->holderOf(seq("Ctrl+R")).key, refresh);
        QVERIFY(ShortCuts::instance()->action(QStringLiteral("logger/refresh_thumbnails"))->shortcuts().isEmpty());
    }

    void shortcutsPageShowsTheClash()
    {
        // Declared before the editor, which works on a pointer to it, so that it is destroyed
        // after the editor.
        ShortCutsSandbox sandbox(nullptr, nullptr);
        ShortCutEditor editor;
        editor.initialize(&sandbox, nullptr);
        // The cast is unchecked and holds only while the view shows the ShortCutTreeModel
        // directly, without a proxy model in between.
        auto *model = static_cast<ShortCutTreeModel *>(editor.treeView()->model());
        const QString note = QStringLiteral("Your key Ctrl+E was not applied: \"Edit comment\" holds it.");
        const QModelIndex row = model->indexOf(refresh);
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), note);
        QCOMPARE(row.data(Qt::ForegroundRole).value<QColor>(), ShortCutSelector::clashColour());
        const QModelIndex other = model->indexOf(QStringLiteral("logging/edit_comment"));
        // A row without a clash returns no value at all for these roles, so the view falls back to
        // its usual colour and shows no tooltip.
        QVERIFY(!other.data(Qt::ToolTipRole).isValid());
        QVERIFY(!other.data(Qt::ForegroundRole).isValid());

        QLabel *clash = editor.selector()->clashLabel();
        // The row without a clash is chosen first, so the label has to change from hidden to shown
        // when the selection moves.
        editor.treeView()->setCurrentIndex(other);
        // isHidden() is used because the editor is never shown at this point: isVisible() would be
        // false in both states and prove nothing.
        QVERIFY(clash->isHidden());
        editor.treeView()->setCurrentIndex(row);
        QVERIFY(!clash->isHidden());
        QCOMPARE(clash->text(), note);
        // The list holds the key in force only. The refused Ctrl+E is named in the label and does
        // not appear as an item that could be removed.
        QCOMPARE(editor.selector()->list()->count(), 1);
        QCOMPARE(editor.selector()->list()->item(0)->text(), seq("Ctrl+R").toString(QKeySequence::NativeText));
        // A picture is written only when the variable names a folder, so an ordinary run opens no
        // window.
        if (!qEnvironmentVariableIsEmpty("KELM_SCREENSHOT_DIR")) {
            editor.resize(720, 420);
            editor.show();
            editor.grab().save(qEnvironmentVariable("KELM_SCREENSHOT_DIR") + QStringLiteral("/shortcutclash.png"));
        }
    }

    //! What OK writes after each way of leaving a command whose stored key was
    //! refused. Each case registers a command of its own, as the window does.
    void settlingTheClash_data()
    {
        QTest::addColumn<QString>("defaultKey");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<bool>("stillRefused");
        // Each row has a default key of its own, Alt+1 to Alt+4, because the commands stay
        // registered and would otherwise clash with each other. Here Alt+1 works while the stored
        // list still says Ctrl+E.
        QTest::newRow("left alone") << "Alt+1" << "" << QStringList{ "Ctrl+E" } << seqs({ "Alt+1" }) << true;
        // Keys equal to the defaults need no override, so the stored entry disappears, and the
        // refused wish with it.
        QTest::newRow("reset to defaults") << "Alt+2" << "reset" << QStringList{ "(none)" } << seqs({ "Alt+2" })
                                           << false;
        // Assigning adds to the keys in force. Alt+3 was restored as the default, F6 joins it, and
        // both are stored because the list now differs from the default.
        QTest::newRow("another key assigned") << "Alt+3" << "F6" << QStringList{ "Alt+3", "F6" }
                                              << seqs({ "Alt+3", "F6" }) << false;
        // Last: Ctrl+E leaves "Edit comment".
        QTest::newRow("key taken from its holder") << "Alt+4" << "Ctrl+E" << QStringList{ "Alt+4", "Ctrl+E" }
                                                   << seqs({ "Alt+4", "Ctrl+E" }) << false;
    }
    void settlingTheClash()
    {
        QFETCH(QString, defaultKey);
        QFETCH(QString, edit);
        QFETCH(QStringList, stored);
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(bool, stillRefused);
        // The row's name makes the key unique, for example "left alone" becomes "test/left_alone".
        // A key used twice would not be registered again.
        const QString key = QStringLiteral("test/") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        Settings::instance()->setValue(overrideKey(key), QStringList{ "Ctrl+E" });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+E for test/"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("keeping the default keys of test/"));
        ShortCuts::instance()->addShortCut(key, QStringLiteral("Clash"), QString(), QIcon(),
                                           QKeySequence(defaultKey, QKeySequence::PortableText));
        // Checks the starting point before the page is opened: the default key is in force and
        // Ctrl+E is not.
        QCOMPARE(ShortCuts::instance()->action(key)->shortcuts(),
                 QList<QKeySequence>{ QKeySequence(defaultKey, QKeySequence::PortableText) });
        {
            ShortCutsSandbox sandbox(nullptr, nullptr);
            ShortCutEditor editor;
            editor.initialize(&sandbox, nullptr);
            editor.treeView()->setCurrentIndex(
                static_cast<ShortCutTreeModel *>(editor.treeView()->model())->indexOf(key));
            QVERIFY(!editor.selector()->clashLabel()->isHidden());
            // The edit column is a small command: empty leaves the page alone, "reset" restores
            // the defaults, and other text is a key to assign.
            if (edit == QLatin1String("reset")) {
                editor.reset();
            } else if (!edit.isEmpty()) {
                editor.selector()->lineEdit()->setKeySequence(QKeySequence(edit, QKeySequence::PortableText));
                editor.selector()->assign();
                // The choice is made: the page no longer reports the refusal.
                QVERIFY(editor.selector()->clashLabel()->isHidden());
            }
            // Carries the page's state over to the registry, as OK does. The checks below read
            // only the registry and the store, after the editor and the sandbox are gone.
            sandbox.apply();
        }
        QCOMPARE(storedOverride(key), stored);
        QCOMPARE(ShortCuts::instance()->action(key)->shortcuts(), keys);
        QCOMPARE(ShortCuts::instance()->shortCut(key).refusedKeySequences.isEmpty(), !stillRefused);
        // Applying the page again without a change writes nothing more.
        ShortCutsSandbox(nullptr, nullptr).apply();
        // Matters most for "left alone": a second apply must neither replace the stored Ctrl+E
        // with the Alt+1 in force nor clear it.
        QCOMPARE(storedOverride(key), stored);
    }

private:
    // A member, so the folder with the INI file lasts through all cases and is removed with the
    // test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestShortCutClashes)
#include "tst_shortcutclashes.moc"
