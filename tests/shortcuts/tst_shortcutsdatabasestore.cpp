// The user's key sequences kept in the database settings store (the store a
// signed-in workstation uses): overrides written by one workstation are read by
// the registry of the next start, an emptied list stays empty instead of falling
// back to the defaults, and a changed command is written as portable text.

#include "database/databasetest.h"
#include "database/settingsstore.h"
#include "shortcuts/shortcuts.h"
#include "util/settings.h"

#include <QAction>
#include <QtTest>

namespace {

const QString user = QStringLiteral("shortcut-user");

Settings::Key overrideKey(const QString &key)
{
    return Settings::Key(Settings::Key("shortcuts"), Settings::Key(key));
}

QKeySequence seq(const char *text)
{
    return QKeySequence(QLatin1String(text), QKeySequence::PortableText);
}

//! What another workstation's store reads for the key now.
QVariant storedElsewhere(const QString &key)
{
    Kelm::SettingsStore other(3600000);
    other.setUser(user);
    const QVariant value = other.value(user, Settings::Key(overrideKey(key)).toString());
    other.shutdown();
    return value;
}

} // namespace

class TestShortCutsDatabaseStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KELM_DB_INIT_TESTCASE();
        KELM_DB_INIT();
        Settings *settings = Settings::instance();
        settings->setUser(user);
        // The first workstation writes the overrides.
        auto *first = new Kelm::SettingsStore(3600000);
        settings->setStore(Settings::DatabaseStore, first);
        settings->setCurrentStore(Settings::DatabaseStore);
        settings->setValue(overrideKey("playback/toggle_play"), QStringList{ "Ctrl+P" });
        settings->setValue(overrideKey("playback/rewind"), QStringList());
        settings->setValue(overrideKey("playback/stop"), QStringList{ "F12", "Ctrl+Bogus" });
        // Held by an earlier command (the aspect ratio's default): refused.
        settings->setValue(overrideKey("marks/goto_mark_in_point"), QStringList{ "Ctrl+Shift+W", "Alt+Q" });
        settings->sync();
        first->shutdown();
        // The next start reads them through a store of its own.
        settings->setStore(Settings::DatabaseStore, new Kelm::SettingsStore(3600000));
        settings->setCurrentStore(Settings::DatabaseStore);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to construct key sequence from string:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing Ctrl\\+Shift\\+W for marks/goto_mark_in_point"));
        QVERIFY(ShortCuts::instance());
    }

    void cleanupTestCase()
    {
        Settings::instance()->shutdown();
    }

    void overridesReadAtStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<QKeySequence>>("expected");
        QTest::newRow("other sequence") << "playback/toggle_play" << QList<QKeySequence>{ seq("Ctrl+P") };
        QTest::newRow("emptied: no keys, not the defaults") << "playback/rewind" << QList<QKeySequence>();
        QTest::newRow("bad item dropped") << "playback/stop" << QList<QKeySequence>{ seq("F12") };
        QTest::newRow("clashing item refused") << "marks/goto_mark_in_point" << QList<QKeySequence>{ seq("Alt+Q") };
        QTest::newRow("no override: defaults") << "markers/clear_marker"
                                               << QList<QKeySequence>{ seq("Shift+M"), seq("Ctrl+Shift+M") };
    }

    void overridesReadAtStart()
    {
        QFETCH(QString, key);
        QFETCH(QList<QKeySequence>, expected);
        QCOMPARE(ShortCuts::instance()->shortCut(key).keySequences, expected);
        QCOMPARE(ShortCuts::instance()->action(key)->shortcuts(), expected);
    }

    void changesAreWrittenAsPortableText()
    {
        ShortCuts *registry = ShortCuts::instance();
        const ShortCutAction record = registry->shortCut(QStringLiteral("logging/edit_comment"));
        registry->setShortCut(record.key, record.title, record.description, record.action->icon(),
                              { seq("Alt+E"), seq("Ctrl+Shift+E") });
        registry->setShortCut(QStringLiteral("playback/toggle_play"), QStringLiteral("Play"), QString(), QIcon(), {});
        Settings::instance()->sync();
        QCOMPARE(storedElsewhere(record.key).toStringList(), (QStringList{ "Alt+E", "Ctrl+Shift+E" }));
        const QVariant emptied = storedElsewhere(QStringLiteral("playback/toggle_play"));
        QVERIFY(emptied.isValid());
        QVERIFY(emptied.toStringList().isEmpty());
        QList<QKeySequence> parsed{ seq("X") };
        QVERIFY(ShortCuts::parseOverride(emptied, &parsed));
        QVERIFY(parsed.isEmpty());
    }
};

QTEST_MAIN(TestShortCutsDatabaseStore)
#include "tst_shortcutsdatabasestore.moc"
