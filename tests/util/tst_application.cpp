/*
 * Builds one application object in main() and checks it through the slots: identity, init(), the
 * banner text, locale and codec settings, logging, sorting and the reaction to SIGTERM. The slots
 * run in declaration order and share that object and the Settings singleton, so a value written by
 * one is still there for the next. Log output counts as a result here: MessageLog records it from
 * its construction on, so it is created before the call it watches.
 */
#include <QTextCodec>
#include <QtTest>

#include <csignal>

#include "support/messagelog.h"
#include "util/application.h"
#include "util/logging.h"
#include "util/settings.h"

using TestSupport::MessageLog;

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void initRunsOnAndBuildsSettings();
    void bannerLines();
    void localeSettings_data();
    void localeSettings();
    void firstRunSwitchesLoggingOn();
    void sortLocaleAware();
    void killSignalQuitsTheLoop(); // last: it ends the event loop
};

void TestApplication::identity()
{
    QVERIFY(Util::Application::instance());
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quillmere"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Logger"));
    QVERIFY(QCoreApplication::applicationVersion().startsWith("2023.1 - "));
    QVERIFY(!Util::Application::instance()->disconnectedByAdministrator());
}

void TestApplication::initRunsOnAndBuildsSettings()
{
    MessageLog capture;
    // A false result is the expected one: it stands for a start that goes on.
    QVERIFY(!Util::Application::instance()->init());
    QVERIFY(capture.contains(QtDebugMsg, "Settings::migrate:"));
    QVERIFY(capture.contains(QtDebugMsg, "\n\nLogger\n\nRelease:\n"));
    QVERIFY(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                          "/Quillmere/Logger.conf"));
}

void TestApplication::bannerLines()
{
    const QStringList lines = Util::ApplicationMixin::bannerText("Logger").split('\n');
    const QStringList starts{"Release:", "  what: 2023.1 (", "  date: ", "Build:", "  when: ", "  why:  release",
                             "System:\t", "Memory:\t", "CPUs:\t", "CPU Cores (total):\t", "CPU Cores (logical):\t",
                             "Ideal Thread Count: ", "Network:", "Host name:\t", "Computer name:\t",
                             "UTC:          \t"};
    // The index is not reset between headings, so each search begins at the line where the
    // previous one matched. A heading that exists but stands too early is therefore reported like
    // a missing one.
    int at = 0;
    for (const QString &start : starts) {
        while (at < lines.size() && !lines.at(at).startsWith(start))
            ++at;
        QVERIFY2(at < lines.size(), qPrintable("missing or out of order: " + start));
    }
    // A line such as "Memory:", tab, "15.52 GB, swap 0.00 B" passes: two decimals are required,
    // the unit letter before B is optional. Calling first() relies on the loop above having found
    // a Memory line.
    QVERIFY(QRegularExpression("^Memory:\t\\d+\\.\\d\\d [KMGTP]?B, swap \\d+\\.\\d\\d [KMGTP]?B$")
                .match(lines.filter("Memory:").first())
                .hasMatch());
}

void TestApplication::localeSettings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("codec");
    // The problems are compared whole with the returned list, the warnings only as prefixes of the
    // logged lines, in order.
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("nothing set") << "" << "" << QStringList{} << QStringList{};
    QTest::newRow("known locale and codec") << "de_DE" << "ISO-8859-1" << QStringList{} << QStringList{};
    // One problem, but three warnings: the last is the codec list itself, matched by its opening
    // bracket only because its content depends on the Qt build.
    QTest::newRow("unknown codec") << "" << "no-such-codec" << QStringList{"Failed to set text codec to 'no-such-codec'"}
                                   << QStringList{"failed to set text codec to: \"no-such-codec\"",
                                                  "available codecs are:", "("};
    QTest::newRow("locale Qt cannot keep") << "xx_YY" << "" << QStringList{"Failed to set locale to 'xx_YY'"}
                                           << QStringList{"failed to set locale to: \"xx_YY\""};
}

void TestApplication::localeSettings()
{
    QFETCH(QString, locale);
    QFETCH(QString, codec);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, warnings);

    Settings *settings = Settings::instance();
    settings->setValue(Settings::Key("locale"), locale);
    settings->setValue(Settings::Key("text-codec"), codec);
    // A stored value, even false, keeps this from counting as a first run, in which
    // applyLocaleSettings() would switch logging on.
    settings->setValue(Settings::Key("logging"), false, Settings::LocalStore);
    QTextCodec *before = QTextCodec::codecForLocale();
    MessageLog capture;
    QCOMPARE(Util::Application::instance()->applyLocaleSettings(), problems);
    QStringList seen;
    for (const QString &warning : capture.texts(QtWarningMsg)) {
        if (!warning.startsWith("TranslatorImpl error:")) // no translation files beside the test
            seen << warning;
    }
    // Comparing the sizes first keeps seen.at(i) in range below.
    QCOMPARE(seen.size(), warnings.size());
    for (int i = 0; i < warnings.size(); ++i)
        QVERIFY2(seen.at(i).startsWith(warnings.at(i)), qPrintable(seen.at(i)));
    if (locale == "de_DE")
        QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    if (codec == "ISO-8859-1")
        QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("ISO-8859-1"));
    // Default locale and codec belong to the whole process, so both are put back before the next
    // row or slot runs.
    QLocale::setDefault(QLocale::c());
    QTextCodec::setCodecForLocale(before);
}

void TestApplication::firstRunSwitchesLoggingOn()
{
    Settings *settings = Settings::instance();
    settings->setValue(Settings::Key("locale"), QString());
    settings->setValue(Settings::Key("text-codec"), QString());
    // Removing the key is what makes a first run; storing false would not.
    settings->remove(Settings::Key("logging"));
    Util::Application *app = Util::Application::instance();
    QVERIFY(!app->logging()->isEnabled());
    MessageLog capture;
    app->applyLocaleSettings();
    QVERIFY(app->logging()->isEnabled());
    QCOMPARE(app->logging()->spec(), QStringLiteral("auto"));
    // The fallback is an invalid QVariant, whose toBool() is false, so a value that was never
    // stored fails here.
    QCOMPARE(settings->value(Settings::Key("logging"), QVariant(), Settings::LocalStore).toBool(), true);
    app->enableLogging(false);
    QVERIFY(!app->logging()->isEnabled());
}

void TestApplication::sortLocaleAware()
{
    QStringList list{"b", "A", "a", "C"};
    Util::sortLocaleAware(list);
    QCOMPARE(list.size(), 4);
    // Only neighbours are compared, since the place of "A" relative to "a" depends on the
    // platform's collation.
    for (int i = 1; i < list.size(); ++i)
        QVERIFY(QString::localeAwareCompare(list.at(i - 1), list.at(i)) <= 0);
}

void TestApplication::killSignalQuitsTheLoop()
{
    // The zero timer fires only inside exec(), so the signal finds a running loop to end.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer watchdog;
    bool timedOut = false;
    // Turns a loop that never ends into a failure: after ten seconds it exits with 1 instead of 0.
    watchdog.singleShot(10000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
}

int main(int argc, char **argv)
{
    // The application parses its own command line, not the test runner's.
    int appArgc = 1;
    // Qt keeps using argc and argv while the application exists, so these locals are declared
    // before it.
    char name[] = "tst_application";
    char *appArgv[] = {name, nullptr};
    Util::Application app(QStringLiteral("Logger"), appArgc, appArgv, true);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
