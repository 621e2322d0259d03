// Predefined markers stored as JSON in the database store, their commands in
// the shortcut registry, and the sandbox that writes an editor's changes back:
// the commands stay reserved and off the toolbar, and swapped key sequences
// never leave two commands holding one.

#include "markers/predefinedmarker.h"
#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcutssandbox.h"
#include "util/settings.h"
#include "util/settingsstore.h"
#include "widgets/kelmtoolbar.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Markers::PredefinedMarker;

namespace {

// The middle part is itself a slash. Joined with slashes, the three parts give
// "predefined_marks///desc", and readAndRegister() pins that spelling because stored values are
// found by it.
const Settings::Key storedKey(Settings::Key(Settings::Key("predefined_marks"), Settings::Key("/")),
                              Settings::Key("desc"));

// Portable text reads names such as "Ctrl+K" the same way on every platform and in every language.
QKeySequence seq(const char *text)
{
    return QKeySequence(QLatin1String(text), QKeySequence::PortableText);
}

} // namespace

// The tests share the process-wide settings and shortcut registry, and Qt Test runs them in
// declaration order. The sandbox test needs the marker_0 and marker_2 commands that
// readAndRegister() leaves in the registry.
class TestPredefinedMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Both stores are ini files in the temporary directory, so each run starts with no stored
        // markers. The local store is made current, which is why the marker JSON below names the
        // database store explicitly.
        Settings::instance()->setStore(Settings::DatabaseStore,
                                       new SettingsStore(m_dir.filePath("db.ini"), QSettings::IniFormat));
        Settings::instance()->setStore(Settings::LocalStore,
                                       new SettingsStore(m_dir.filePath("local.ini"), QSettings::IniFormat));
        Settings::instance()->setCurrentStore(Settings::LocalStore);
    }

    void readAndRegister()
    {
        QCOMPARE(Settings::Key(storedKey).toString(), QStringLiteral("predefined_marks///desc"));
        QVERIFY(Markers::predefinedMarkers().isEmpty());
        // Three entries for three cases: a key that already fits its position, a key belonging to
        // another command, and an entry with neither colour nor shortcut.
        Settings::instance()->setValue(
            storedKey,
            QStringLiteral("[{\"colour\":\"#ff0000\",\"comment\":\"goal\",\"shortcut\":"
                           "\"logging/predefined_markers/marker_0\"},"
                           "{\"colour\":\"#00ff00\",\"comment\":\"foul\",\"shortcut\":\"misc/quit\"},"
                           "{\"comment\":\"no colour\"}]"),
            Settings::DatabaseStore);
        // The registry already holds other commands, so the check is on growth: reading three
        // markers must add exactly three.
        const int before = ShortCuts::instance()->shortCuts().size();
        const QList<PredefinedMarker> markers = Markers::predefinedMarkers();
        QCOMPARE(markers.size(), 3);
        QCOMPARE(markers.at(0).colour, QColor(Qt::red));
        QCOMPARE(markers.at(1).comment, QStringLiteral("foul"));
        // A key outside the group is taken as the marker's own positional key.
        QCOMPARE(markers.at(1).shortcutKey, QStringLiteral("logging/predefined_markers/marker_1"));
        // A missing colour leaves an invalid QColor; the entry itself is kept and still gets its
        // numbered command.
        QVERIFY(!markers.at(2).colour.isValid());
        QCOMPARE(ShortCuts::instance()->shortCuts().size(), before + 3);
        const ShortCutAction first = ShortCuts::instance()->shortCut(markers.at(0).shortcutKey);
        QCOMPARE(first.title, QStringLiteral("Predefined marker 0"));
        QVERIFY(!first.editable);
        QVERIFY(!first.toolbarAllowed);
        QCOMPARE(ShortCuts::instance()->shortCut(markers.at(2).shortcutKey).title, QStringLiteral("Predefined marker 2"));
        // Reading the same markers a second time must not register their commands again.
        Markers::predefinedMarkers();
        QCOMPARE(ShortCuts::instance()->shortCuts().size(), before + 3);

        QList<PredefinedMarker> saved = markers;
        // A key from outside the group does not survive a round trip: row 0 is saved with
        // "other/key" and comes back with marker_0.
        saved[0].shortcutKey = QStringLiteral("other/key");
        Markers::savePredefinedMarkers(saved);
        const QList<PredefinedMarker> again =
            Markers::parsePredefinedMarkers(Settings::instance()->value(storedKey, QString(), 2).toString());
        QCOMPARE(again.size(), 3);
        QCOMPARE(again.at(0).shortcutKey, QStringLiteral("logging/predefined_markers/marker_0"));
        QCOMPARE(again.at(0).colour, QColor(Qt::red));
        QCOMPARE(again.at(1).comment, QStringLiteral("foul"));
        // Valid JSON whose top level is an object and not an array yields no markers.
        QVERIFY(Markers::parsePredefinedMarkers(QStringLiteral("{\"not\":\"a list\"}")).isEmpty());
    }

    void sandboxAppliesWithoutClashes()
    {
        KelmToolbar toolbar(3);
        ShortCutsSandbox sandbox(&toolbar, nullptr);
        // Counts the sandbox's change signals; the two adds below must give one each.
        QSignalSpy changed(&sandbox, &ShortCutsSandbox::shortCutsChanged);
        // Swap two commands' sequences.
        ShortCutAction stop = sandbox.find(QStringLiteral("playback/stop"));
        ShortCutAction jog = sandbox.find(QStringLiteral("playback/jog_forwd"));
        stop.keySequences = { seq("L") };
        jog.keySequences = { seq("Ctrl+K"), seq("K") };
        sandbox.addShortCut(stop);
        sandbox.addShortCut(jog);
        QCOMPARE(changed.count(), 2);
        // Asked before apply(), so the sandbox itself has to know that K now belongs to the jog
        // command.
        QCOMPARE(sandbox.findByKeySequence(seq("K")).key, QStringLiteral("playback/jog_forwd"));
        // An editor's copy of a predefined marker's command, without its action.
        ShortCutAction predefined = sandbox.find(QStringLiteral("logging/predefined_markers/marker_0"));
        // The copy has lost its action and claims to be editable and on the toolbar. After apply()
        // the registry must take over only the new key sequence: the command still has an action,
        // stays reserved and is not on the toolbar.
        predefined.action = nullptr;
        predefined.editable = true;
        predefined.toolbarAllowed = true;
        predefined.onToolbar = true;
        predefined.keySequences = { seq("Alt+1") };
        sandbox.addShortCut(predefined);
        ShortCutAction undo = sandbox.find(QStringLiteral("misc/undo"));
        // Undo is the counterpart to the marker: it does reach the toolbar, so the marker's
        // absence there is not just a toolbar that was never filled.
        undo.onToolbar = true;
        sandbox.addShortCut(undo);
        // Must come before the call that warns. Qt Test also fails the test if the announced
        // message never arrives, so the warning itself is checked too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tried to remove an unknown shortcut"));
        sandbox.removeShortCut(QStringLiteral("no/such"));
        sandbox.removeShortCut(QStringLiteral("logging/predefined_markers/marker_2"));
        sandbox.apply();

        ShortCuts *registry = ShortCuts::instance();
        QCOMPARE(registry->action("playback/stop")->shortcuts(), QList<QKeySequence>{ seq("L") });
        QCOMPARE(registry->action("playback/jog_forwd")->shortcuts(), (QList<QKeySequence>{ seq("Ctrl+K"), seq("K") }));
        const ShortCutAction applied = registry->shortCut(QStringLiteral("logging/predefined_markers/marker_0"));
        QVERIFY(applied.isValid());
        QVERIFY(!applied.editable);
        QVERIFY(!applied.toolbarAllowed);
        QCOMPARE(applied.action->shortcuts(), QList<QKeySequence>{ seq("Alt+1") });
        QVERIFY(!toolbar.actions().contains(applied.action));
        QVERIFY(toolbar.actions().contains(registry->shortCut(QStringLiteral("misc/undo")).action));
        QVERIFY(!registry->shortCut(QStringLiteral("logging/predefined_markers/marker_2")).isValid());
        // Maps each key sequence to the command holding it, across the whole registry. A sequence
        // met twice fails with both command keys in the message, for instance if stop and jog both
        // kept L after the swap.
        QHash<QKeySequence, QString> holders;
        for (const ShortCutAction &record : registry->shortCuts()) {
            for (const QKeySequence &sequence : record.action->shortcuts()) {
                QVERIFY2(!holders.contains(sequence), qPrintable(record.key + " " + holders.value(sequence)));
                holders.insert(sequence, record.key);
            }
        }
    }

private:
    // A member, so the directory and its ini files last as long as the test object and serve both
    // tests.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPredefinedMarkers)
#include "tst_predefinedmarkers.moc"
