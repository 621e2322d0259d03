// Key sequences under Qt's German translation: the recording line edit shows
// the German key names but keeps the keys, the editor assigns those keys, and
// the stored override stays portable text that reads back as the same keys.

#include "shortcuts/shortcuteditor.h"
#include "shortcuts/shortcutlineedit.h"
#include "shortcuts/shortcuts.h"
#include "shortcuts/shortcutselector.h"
#include "shortcuts/shortcutssandbox.h"
#include "shortcuts/shortcuttreemodel.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include <QAction>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

class TestShortCutsGerman : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Settings::instance()->setStore(Settings::LocalStore,
                                       new SettingsStore(m_dir.filePath("user.ini"), QSettings::IniFormat));
        Settings::instance()->setCurrentStore(Settings::LocalStore);
        // Qt's own catalogue, as a German desktop loads it (qttranslations5-l10n).
        QVERIFY2(m_translator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                                   QLibraryInfo::location(QLibraryInfo::TranslationsPath)),
                 "Qt's German translation (qtbase_de.qm) is not installed");
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        ShortCutSelector::setPrompt([](const QString &, const QString &, bool) { return true; });
    }

    void keysRoundTrip_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("portable");
        QTest::newRow("Ctrl+Shift+Del") << int(Qt::Key_Delete) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                        << "Ctrl+Shift+Del";
        QTest::newRow("Alt+PgDown") << int(Qt::Key_PageDown) << int(Qt::AltModifier) << "Alt+PgDown";
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << "Shift+Space";
    }

    void keysRoundTrip()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, portable);
        const QKeySequence expected(portable, QKeySequence::PortableText);
        // The translation is in force: the shown text is not the portable one.
        QVERIFY(expected.toString(QKeySequence::NativeText) != portable);

        ShortCutsSandbox sandbox(nullptr, nullptr);
        ShortCutEditor editor;
        editor.initialize(&sandbox, nullptr);
        editor.treeView()->setCurrentIndex(static_cast<ShortCutTreeModel *>(editor.treeView()->model())
                                               ->indexOf(QStringLiteral("logging/edit_comment")));
        ShortCutLineEdit *edit = editor.selector()->lineEdit();
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), expected.toString(QKeySequence::NativeText));
        QCOMPARE(edit->keySequence(), expected);
        editor.selector()->assign();
        QVERIFY(sandbox.find(QStringLiteral("logging/edit_comment")).keySequences.contains(expected));
        sandbox.apply();
        QVERIFY(ShortCuts::instance()->action(QStringLiteral("logging/edit_comment"))->shortcuts().contains(expected));

        // Stored as portable text, which a start in any language reads back as these keys.
        const QVariant stored =
            Settings::instance()->value(Settings::Key(Settings::Key("shortcuts"), Settings::Key("logging/edit_comment")));
        QVERIFY(stored.toStringList().contains(portable));
        QList<QKeySequence> parsed;
        QVERIFY(ShortCuts::parseOverride(stored, &parsed));
        QVERIFY(parsed.contains(expected));
    }

private:
    QTemporaryDir m_dir;
    QTranslator m_translator;
};

QTEST_MAIN(TestShortCutsGerman)
#include "tst_shortcutsgerman.moc"
