// The shortcut registry: the default commands, the user's stored key sequences
// read back through the INI store, changes stored and cleared, the toolbar
// lists, and the rule that no key sequence is ever held by two commands.

#include "shortcuts/shortcuts.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exercises the ShortCuts singleton against a real INI file: overrides are written through one
// SettingsStore, and the registry is then created on a second store over the same file. It exists
// once per process, so the cases share its state and put back what they change. Most compare three
// views of a command: its record, its QAction and the stored value. The clashes() helper looks
// across all commands, and several cases end with it to show that their changes left no key held
// twice.
const Settings::Key shortcutsKey("shortcuts");

// Places a command's entry below the same parent as the toolbar lists, for example shortcuts, then
// "playback/stop".
Settings::Key overrideKey(const QString &key)
{
    return Settings::Key(shortcutsKey, Settings::Key(key));
}

QKeySequence seq(const char *text)
{
    return QKeySequence(QLatin1String(text), QKeySequence::PortableText);
}

QList<QKeySequence> seqs(std::initializer_list<const char *> texts)
{
    QList<QKeySequence> list;
    for (const char *text : texts)
        list.append(seq(text));
    return list;
}

//! Every pair of commands holding one sequence; empty when there is none.
QStringList clashes()
{
    QStringList found;
    QHash<QKeySequence, QString> holders;
    // Reads the keys from the actions and not from the records, because two enabled actions with
    // the same key make Qt report an ambiguous shortcut instead of running either.
    for (const ShortCutAction &record : ShortCuts::instance()->shortCuts()) {
        for (const QKeySequence &sequence : record.action->shortcuts()) {
            if (holders.contains(sequence))
                found << holders.value(sequence) + QLatin1Char('+') + record.key;
            // The later holder replaces the earlier one, so three commands A, B and C on one key
            // are reported as "A+B" and "B+C".
            holders.insert(sequence, record.key);
        }
    }
    return found;
}

} // namespace

class TestShortCuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Kept in a member because a later case opens the same file again through another store.
        m_ini = m_dir.filePath(QStringLiteral("user.ini"));
        // Written through one store and read through a fresh one, as across a restart.
        {
            Settings::instance()->setStore(Settings::LocalStore, new SettingsStore(m_ini, QSettings::IniFormat));
            Settings::instance()->setCurrentStore(Settings::LocalStore);
            Settings *settings = Settings::instance();
            settings->setValue(overrideKey("playback/toggle_play"), QStringList{ "Ctrl+P" });
            // Stored as a list with nothing in it, to show that it survives the INI file and does
            // not read back as missing.
            settings->setValue(overrideKey("playback/rewind"), QStringList());
            // Exactly the default keys of this command, so the registry is expected to remove the
            // entry as superfluous.
            settings->setValue(overrideKey("playback/ffwd"), QStringList{ "Ctrl+.", "." });
            // One good and one unreadable item: F12 must survive although "Ctrl+Bogus" can't be
            // turned into a key.
            settings->setValue(overrideKey("playback/stop"), QStringList{ "F12", "Ctrl+Bogus" });
            // Held by an earlier command (the aspect ratio's default): refused.
            settings->setValue(overrideKey("marks/goto_mark_in_point"), QStringList{ "Ctrl+Shift+W", "Alt+Q" });
            // A plain string where a list is expected, to reach the path that gives up on the
            // override and uses the defaults.
            settings->setValue(overrideKey("logging/set_poster_frame"), QStringLiteral("not a list"));
            // Writes the values to the file before a second store opens it. Values still held in
            // memory would be missing there.
            settings->sync();
        }
        Settings::instance()->setStore(Settings::LocalStore, new SettingsStore(m_ini, QSettings::IniFormat));
        // Announced before the registry is created, because the overrides are read and the
        // warnings logged during that call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to construct key sequence from string:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+Shift\\+W for marks/goto_mark_in_point"));
        // The window's Ctrl+R command comes after the default "Refresh" holds it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+R for logger/refresh_thumbnails"));
        ShortCuts::instance();
        // Returns true although its only key is refused: the command is registered and can be used
        // from a menu, just without a shortcut.
        QVERIFY(ShortCuts::instance()->addShortCut(QStringLiteral("logger/refresh_thumbnails"),
                                                   QStringLiteral("Refresh thumbnails"), QString(), QIcon(),
                                                   seq("Ctrl+R")));
    }

    void defaultTable()
    {
        const QList<ShortCutAction> all = ShortCuts::instance()->shortCuts();
        // A lower bound, because commands may be registered after the default table, such as the
        // thumbnail command from the setup.
        QVERIFY(all.size() >= 45);
        // The order is part of the behaviour: the command registered first keeps a key that two of
        // them want. Moving an entry can therefore change who holds a key.
        QCOMPARE(all.at(0).key, QStringLiteral("playback/toggle_play"));
        QCOMPARE(all.at(37).key, QStringLiteral("markers/set_marker"));
        QCOMPARE(all.at(41).key, QStringLiteral("settings"));
        QCOMPARE(all.at(44).key, QStringLiteral("misc/decrease_icon_size"));
        QStringList reserved;
        // Stops at the default table. Later commands need not have an icon; the thumbnail command,
        // for one, was given an empty QIcon.
        for (int i = 0; i < 45; ++i) {
            if (!all.at(i).editable)
                reserved << all.at(i).key;
            QVERIFY2(!all.at(i).action->icon().isNull(), qPrintable(all.at(i).key));
            QVERIFY(all.at(i).toolbarAllowed);
            QVERIFY(!all.at(i).onToolbar);
        }
        // The keys are collected first and compared as one list, so a command that becomes
        // reserved, or stops being so, fails here.
        QCOMPARE(reserved, (QStringList{ "misc/toggle_full_screen", "misc/quit", "settings" }));
        QCOMPARE(ShortCuts::instance()->action("playback/step_forwd")->shortcut(), seq("Right"));
        QCOMPARE(ShortCuts::instance()->shortCut("markers/clear_marker").keySequences, seqs({ "Shift+M", "Ctrl+Shift+M" }));
        // A QAction repeats while its key is held unless told otherwise. Here that is switched
        // off, so holding the key sets one marker and not a row of them.
        QVERIFY(!ShortCuts::instance()->action("markers/set_marker")->autoRepeat());
        QVERIFY(ShortCuts::instance()->action("markers/clear_marker")->autoRepeat());
        QCOMPARE(clashes(), QStringList());
    }

    void storedOverrides_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<QKeySequence>>("expected");
        QTest::addColumn<bool>("stillStored");
        QTest::newRow("other sequence") << "playback/toggle_play" << seqs({ "Ctrl+P" }) << true;
        // No keys and yet still stored. Clearing the entry would bring the default keys back at
        // the next start.
        QTest::newRow("removed: empty is not missing") << "playback/rewind" << QList<QKeySequence>() << true;
        // The result looks the same with or without the entry, so the last column is what shows
        // that it was removed.
        QTest::newRow("equal to defaults: cleared") << "playback/ffwd" << seqs({ "Ctrl+.", "." }) << false;
        // The entry stays in the store although only F12 of its two items is in force.
        QTest::newRow("bad item dropped") << "playback/stop" << seqs({ "F12" }) << true;
        QTest::newRow("clashing item refused") << "marks/goto_mark_in_point" << seqs({ "Alt+Q" }) << true;
        // The default T applies, and the unusable value is left in the store untouched.
        QTest::newRow("not a list: defaults") << "logging/set_poster_frame" << seqs({ "T" }) << true;
    }

    void storedOverrides()
    {
        QFETCH(QString, key);
        QFETCH(QList<QKeySequence>, expected);
        QFETCH(bool, stillStored);
        // Record and action are checked separately, since one could be updated without the other.
        QCOMPARE(ShortCuts::instance()->shortCut(key).keySequences, expected);
        QCOMPARE(ShortCuts::instance()->action(key)->shortcuts(), expected);
        QCOMPARE(Settings::instance()->value(overrideKey(key)).isValid(), stillStored);
    }

    void repeatedKeyKeepsTheFirstAction()
    {
        // Kept as a pointer so the end of the case can tell whether it is still the same object.
        // Code that connected to the action depends on that.
        QAction *first = ShortCuts::instance()->action("logger/refresh_thumbnails");
        QVERIFY(first);
        // Ctrl+R stays with the default "Refresh"; the window connects both to its refresh.
        QCOMPARE(first->shortcuts(), QList<QKeySequence>());
        QCOMPARE(ShortCuts::instance()->holderOf(seq("Ctrl+R")).key, QStringLiteral("misc/refresh"));
        // Taken before the repeated call, to show that no second record is added under the same
        // key.
        const int count = ShortCuts::instance()->shortCuts().size();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already registered"));
        // Refused as a whole: neither the new title nor Alt+R may reach the existing command.
        QVERIFY(!ShortCuts::instance()->addShortCut(QStringLiteral("logger/refresh_thumbnails"), QStringLiteral("x"),
                                                    QString(), QIcon(), seq("Alt+R")));
        QCOMPARE(ShortCuts::instance()->shortCuts().size(), count);
        QCOMPARE(ShortCuts::instance()->action("logger/refresh_thumbnails"), first);
        QCOMPARE(clashes(), QStringList());
    }

    void changesAreStoredAndCleared()
    {
        ShortCuts *registry = ShortCuts::instance();
        const QString key = QStringLiteral("logging/edit_comment");
        // A snapshot for going back: its title, description and default keys are passed in again
        // further down.
        const ShortCutAction before = registry->shortCut(key);
        registry->setShortCut(key, before.title, before.description, QIcon(), seqs({ "Alt+E", "Ctrl+Shift+E" }));
        // The change is in the store right after the call, without a separate step for saving.
        QCOMPARE(Settings::instance()->value(overrideKey(key)).toStringList(), (QStringList{ "Alt+E", "Ctrl+Shift+E" }));
        QCOMPARE(registry->action(key)->shortcuts(), seqs({ "Alt+E", "Ctrl+Shift+E" }));
        // A sequence another command holds is refused, the rest applies.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+Q for"));
        // Ctrl+Q belongs to "misc/quit" and is dropped, while Alt+E, which this command already
        // holds, does not count as a clash with itself.
        registry->setShortCut(key, before.title, before.description, QIcon(), seqs({ "Ctrl+Q", "Alt+E" }));
        QCOMPARE(registry->action(key)->shortcuts(), seqs({ "Alt+E" }));
        QCOMPARE(registry->action("misc/quit")->shortcuts(), seqs({ "Ctrl+Q" }));
        // Setting exactly the default keys removes the entry instead of storing a copy of them.
        registry->setShortCut(key, before.title, before.description, QIcon(), before.defaultKeySequences);
        QVERIFY(!Settings::instance()->value(overrideKey(key)).isValid());
        // A new title alone writes nothing.
        registry->setShortCut(key, QStringLiteral("Comment"), QString(), QIcon(), before.defaultKeySequences);
        QVERIFY(!Settings::instance()->value(overrideKey(key)).isValid());
        QCOMPARE(registry->shortCut(key).title, QStringLiteral("Comment"));
        // Every sequence removed stores an empty list, which reads back as removed.
        registry->setShortCut(key, before.title, before.description, QIcon(), QList<QKeySequence>());
        // Write out, then open the file with a fresh store, so the value below comes from the file
        // and not from the old store's memory.
        Settings::instance()->sync();
        Settings::instance()->setStore(Settings::LocalStore, new SettingsStore(m_ini, QSettings::IniFormat));
        const QVariant stored = Settings::instance()->value(overrideKey(key));
        // Valid and empty together are what mark removed keys: an invalid value would mean that
        // the defaults apply.
        QVERIFY(stored.isValid());
        QCOMPARE(stored.toList().size(), 0);
        // Back to the defaults, so the other cases find the shared registry as it was.
        registry->setShortCut(key, before.title, before.description, QIcon(), before.defaultKeySequences);
        QCOMPARE(clashes(), QStringList());
    }

    void emptyDefault()
    {
        ShortCuts *registry = ShortCuts::instance();
        QVERIFY(registry->addShortCut(QStringLiteral("test/none"), QStringLiteral("None"), QString(), QIcon(),
                                      QKeySequence()));
        // An empty default is kept as a list with one empty sequence, so its size is 1. This
        // differs from keys the user removed, where the list has size 0.
        QCOMPARE(registry->shortCut("test/none").keySequences, QList<QKeySequence>{ QKeySequence() });
        QVERIFY(registry->action("test/none")->shortcut().isEmpty());
        QVERIFY(!registry->shortCut("test/unknown").isValid());
        // Given as text and not as a pattern, so the whole message has to match. It covers one
        // occurrence, the first lookup of this key.
        QTest::ignoreMessage(QtWarningMsg, "Could not find a shortcut defined for \"test/unknown\"");
        QVERIFY(!registry->action("test/unknown"));
        {
            // Panels ask for keys the table leaves out (the record keys) at every
            // clip they open: the log says so once, not at every open.
            TestSupport::MessageLog log;
            // The warning for this key was used up above, so three more rounds through both
            // lookups must add nothing to the log.
            for (int open = 0; open < 3; ++open) {
                QVERIFY(!registry->action("test/unknown"));
                QVERIFY(!ShortCutActions::find(QStringLiteral("test/unknown")));
            }
            QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
        }
        // Even the record for an unknown key has usable flags: editable, allowed on toolbars and
        // on none of them.
        const ShortCutAction empty = registry->shortCut("test/unknown");
        QVERIFY(empty.editable && empty.toolbarAllowed && !empty.onToolbar);
    }

    void toolbarLists()
    {
        ShortCuts *registry = ShortCuts::instance();
        // The path is shortcuts, toolbars, 7, where 7 is the toolbar's number used in the calls
        // below.
        const Settings::Key listKey(shortcutsKey, Settings::Key(Settings::Key("toolbars"), Settings::Key("7")));
        registry->addToToolbar(7, QStringLiteral("playback/stop"));
        registry->addToToolbar(7, QStringLiteral("misc/undo"));
        // Adding a key again moves it to the end: "playback/stop", "misc/undo" becomes
        // "misc/undo", "playback/stop". The unregistered key after it is left out.
        registry->addToToolbar(7, QStringLiteral("playback/stop"));
        registry->addToToolbar(7, QStringLiteral("not/registered"));
        QCOMPARE(Settings::instance()->value(listKey).toStringList(), (QStringList{ "misc/undo", "playback/stop" }));
        // Once disallowed, the command is not added, so the toolbar stays at two entries.
        registry->setToolbarAllowed(QStringLiteral("misc/redo"), false);
        registry->addToToolbar(7, QStringLiteral("misc/redo"));
        QCOMPARE(registry->toolbarShortCuts(7).size(), 2);
        registry->removeFromToolbar(7, QStringLiteral("misc/undo"));
        registry->removeFromToolbar(7, QStringLiteral("playback/stop"));
        // Removing the last entry removes the stored list too, unlike a command's keys, where an
        // empty list is kept because it has a meaning.
        QVERIFY(!Settings::instance()->value(listKey).isValid());
        QCOMPARE(registry->keyForAction(registry->action("misc/undo")), QStringLiteral("misc/undo"));
        // Undoes the ban, because the registry outlives this case.
        registry->setToolbarAllowed(QStringLiteral("misc/redo"), true);
    }

private:
    // Owns the folder of the INI file for the whole run and deletes it when the test object goes.
    QTemporaryDir m_dir;
    QString m_ini;
};

QTEST_MAIN(TestShortCuts)
#include "tst_shortcuts.moc"
