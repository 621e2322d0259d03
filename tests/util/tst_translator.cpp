/*
 * Checks how translation files are found, listed, chosen and loaded, using three small files that
 * lrelease compiles into a temporary folder. Folder and language travel through the shared
 * Settings object: a test stores the folder first, then creates a TranslatorImpl that picks it up,
 * and setLanguage() writes the choice back. Both keys are therefore removed before each test, or
 * one test's choice would reach the next.
 */
#include <QtTest>

#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/settings.h"
#include "util/translator.h"

using TestSupport::MessageLog;

namespace {

// Compiles a one-message translation with lrelease.
bool makeTranslation(const QString &path, const QString &language, const QString &text)
{
    // The source file stays beside the compiled one, for example kelm_it.qm.ts, so listing the
    // languages has to pass over it.
    const QString ts = path + ".ts";
    QFile file(ts);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Language and text go into the XML unescaped, so they must not contain characters such as <
    // or &.
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                              "<TS version=\"2.1\" language=\"%1\"><context><name>global</name>"
                              "<message><source>Hello</source><translation>%2</translation></message>"
                              "</context></TS>\n")
                   .arg(language, text)
                   .toUtf8());
    // Closing flushes the file, which lrelease is about to read as a separate process.
    file.close();
    // With a folder list given, findExecutable searches those folders and not PATH. If nothing is
    // found the name is empty, execute() returns a negative code and the function returns false.
    const QString lrelease = QStandardPaths::findExecutable("lrelease", {"/usr/lib/qt5/bin"});
    return QProcess::execute(lrelease, {"-silent", ts, "-qm", path}) == 0;
}

Settings *settings()
{
    return Settings::instance();
}

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultFolder();
    void languages();
    void install_data();
    void install();
    void nothingToLoad();

private:
    // Holds the compiled files for all tests and is deleted with the test object.
    QTemporaryDir m_dir;
};

void TestTranslator::initTestCase()
{
    // Keep this folder the same as the one makeTranslation searches.
    KELM_REQUIRE_PROGRAMS({QStringLiteral("lrelease")}, {QStringLiteral("/usr/lib/qt5/bin")});
    // The names are set before the first use of settings() in this file, because QSettings-style
    // storage is normally located by them.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("TranslatorTest"));
    // Two files carry a country and the Italian one does not, which the fallback row of install()
    // needs.
    QVERIFY(makeTranslation(m_dir.filePath("kelm_fr_FR.qm"), "fr_FR", "Bonjour"));
    QVERIFY(makeTranslation(m_dir.filePath("kelm_de_DE.qm"), "de_DE", "Hallo"));
    QVERIFY(makeTranslation(m_dir.filePath("kelm_it.qm"), "it", "Ciao"));
}

void TestTranslator::init()
{
    // QtTest calls init() before each data row as well, so a language set by one row of install()
    // does not reach the next.
    settings()->remove(Settings::Key("translations_path"));
    settings()->remove(Settings::Key("translations_lang"));
}

void TestTranslator::defaultFolder()
{
    const QString appFolder = QCoreApplication::applicationDirPath();
    // A missing value and "." both stand for the application folder. The first pass stores nothing
    // and relies on init() having removed the key.
    for (const QVariant &stored : {QVariant(), QVariant(".")}) {
        if (stored.isValid())
            settings()->setValue(Settings::Key("translations_path"), stored, Settings::LocalStore);
        MessageLog capture;
        Util::TranslatorImpl translator;
        QCOMPARE(translator.translationsPath(), appFolder);
        QVERIFY(capture.contains(QtDebugMsg, "translationsDefaultDir:"));
    }
    // Any other folder is kept, even one that does not exist.
    settings()->setValue(Settings::Key("translations_path"), "/no/such/folder", Settings::LocalStore);
    Util::TranslatorImpl translator;
    QCOMPARE(translator.translationsPath(), QStringLiteral("/no/such/folder"));
    QVERIFY(translator.availableLanguages().isEmpty());
    // With no language stored, the current one defaults to en_US, even though the folder offers no
    // files.
    QCOMPARE(translator.currentLanguage(), QStringLiteral("en_US"));
}

void TestTranslator::languages()
{
    settings()->setValue(Settings::Key("translations_path"), m_dir.path(), Settings::LocalStore);
    Util::TranslatorImpl translator;
    // An entry is the language's own name followed by the code from the file name, so kelm_it.qm
    // gives "it" without a country.
    QCOMPARE(translator.availableLanguages(),
             (QStringList{"Deutsch (de_DE)", "français (fr_FR)", "italiano (it)"}));
    translator.setLanguage(QStringLiteral("Deutsch (de_DE)"));
    // The chosen text is stored as given, not reduced to its code.
    QCOMPARE(settings()->value(Settings::Key("translations_lang"), QVariant(), Settings::LocalStore).toString(),
             QStringLiteral("Deutsch (de_DE)"));
    // The code is taken from the parentheses; text without them is returned unchanged.
    QCOMPARE(Util::TranslatorImpl::localeCode("Deutsch (de_DE)"), QStringLiteral("de_DE"));
    QCOMPARE(Util::TranslatorImpl::localeCode("de_DE"), QStringLiteral("de_DE"));
}

void TestTranslator::install_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("hello");

    // The capital differs from the listed "français", which does no harm because the code in
    // parentheses decides.
    QTest::newRow("entry of the list") << "Français (fr_FR)" << "Bonjour";
    QTest::newRow("locale code") << "de_DE" << "Hallo";
    // There is no kelm_it_IT.qm, so kelm_it.qm has to be found instead.
    QTest::newRow("fallback to the language") << "it_IT" << "Ciao";
}

void TestTranslator::install()
{
    QFETCH(QString, language);
    QFETCH(QString, hello);
    settings()->setValue(Settings::Key("translations_path"), m_dir.path(), Settings::LocalStore);
    Util::TranslatorImpl translator;
    translator.setLanguage(language);
    QVERIFY(translator.install());
    // The context "global" and the source text must match those written by makeTranslation,
    // otherwise translate() returns "Hello" itself.
    QCOMPARE(QCoreApplication::translate("global", "Hello"), hello);
}

void TestTranslator::nothingToLoad()
{
    settings()->setValue(Settings::Key("translations_path"), m_dir.path(), Settings::LocalStore);
    Util::TranslatorImpl translator;
    // Neither kelm_ja_JP.qm nor kelm_ja.qm exists, so the fallback finds nothing either.
    translator.setLanguage(QStringLiteral("ja_JP"));
    // Capturing starts after setLanguage(), so the warning must come from install().
    MessageLog capture;
    QVERIFY(!translator.install());
    QVERIFY(capture.contains(QtWarningMsg,
                             "TranslatorImpl error: \"Failed to load translation file for ja_JP qt " + m_dir.path()));
}

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
