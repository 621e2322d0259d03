#include <QPoint>
#include <QSize>
#include <QtTest>

#include "support/messagelog.h"
#include "util/commandlineparser.h"

using TestSupport::MessageLog;

class TestCommandLineParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void parse_data();
    void parse();
    void helpListsOptionsInRegistryOrder();
    void duplicateRegistrationKeepsFirst();
    void versionAndHelpBothRequestExit();
};

void TestCommandLineParser::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Logger"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2023.1 - test"));
    CommandLineParser::addOption(QStringLiteral("log"), QStringLiteral("Specify log file, filename optional"),
                                 QVariant::String, QStringLiteral("auto"));
    CommandLineParser::addOption(QStringLiteral("process"),
                                 QStringLiteral("Specify process log file, filename optional"), QVariant::String,
                                 QStringLiteral("auto"));
    CommandLineParser::addOption(QStringLiteral("template"), QStringLiteral("template name"), QVariant::String);
    CommandLineParser::addOption(QStringLiteral("fakedevices"), QStringLiteral("fake device folders"),
                                 QVariant::StringList);
    CommandLineParser::addOption(QStringLiteral("port"), QStringLiteral("port number"), QVariant::Int);
    CommandLineParser::addOption(QStringLiteral("nogl"), QStringLiteral("no OpenGL"));
    CommandLineParser::addOption(QStringLiteral("strict"), QStringLiteral("a bool option"), QVariant::Bool, true);
    CommandLineParser::addOption(QStringLiteral("size"), QStringLiteral("window size"), QVariant::Size);
    CommandLineParser::addOption(QStringLiteral("origin"), QStringLiteral("window origin"), QVariant::Point);
}

void TestCommandLineParser::init()
{
    CommandLineParser::instance()->reset();
}

void TestCommandLineParser::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("expected"); // every option not named here must be unset
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QStringList>("warnings"); // texts each warning must contain, in order

    const QVariant yes(true);
    QTest::newRow("nothing") << QStringList{} << QVariantMap{} << false << false << QStringList{};
    QTest::newRow("version") << QStringList{"-v"} << QVariantMap{{"v", yes}} << false << true << QStringList{};
    QTest::newRow("unknown") << QStringList{"-nosuch", "-nogl"} << QVariantMap{} << true << true
                             << QStringList{"WARNING: Invalid option"};
    QTest::newRow("double dash is not a prefix")
        << QStringList{"--log"} << QVariantMap{} << true << true << QStringList{"WARNING: Invalid option"};
    QTest::newRow("default when last") << QStringList{"-log"} << QVariantMap{{"log", "auto"}} << false << false
                                       << QStringList{};
    QTest::newRow("flag refused silently when a default exists")
        << QStringList{"-log", "-process"} << QVariantMap{{"log", "auto"}, {"process", "auto"}} << false << false
        << QStringList{};
    QTest::newRow("value taken") << QStringList{"-log", "my.log"} << QVariantMap{{"log", "my.log"}} << false
                                 << false << QStringList{};
    QTest::newRow("no default, last") << QStringList{"-template"} << QVariantMap{} << false << false
                                      << QStringList{};
    QTest::newRow("no default, empty value")
        << QStringList{"-template", ""} << QVariantMap{} << false << false
        << QStringList{"WARNING: No values provided for", "template name", "WARNING: extra arguments"};
    QTest::newRow("no default, flag follows")
        << QStringList{"-template", "-nogl"} << QVariantMap{{"nogl", yes}} << false << false
        << QStringList{"WARNING: Unexpected flag", "template name"};
    QTest::newRow("twice: last wins") << QStringList{"-template", "a", "-template", "b"}
                                      << QVariantMap{{"template", "b"}} << false << false
                                      << QStringList{"is appearing multiple times"};
    QTest::newRow("list collects")
        << QStringList{"-fakedevices", "a", "b", "-fakedevices", "c"}
        << QVariantMap{{"fakedevices", QVariantList{"a", "b", QStringList{"c"}}}} << false << false
        << QStringList{};
    QTest::newRow("int") << QStringList{"-port", "12110"} << QVariantMap{{"port", 12110}} << false << false
                         << QStringList{};
    QTest::newRow("int not a number") << QStringList{"-port", "abc"} << QVariantMap{{"port", 0}} << false
                                      << false << QStringList{};
    QTest::newRow("extra after flag") << QStringList{"-nogl", "x", "y"} << QVariantMap{{"nogl", yes}} << false
                                      << false << QStringList{"WARNING: extra arguments"};
    QTest::newRow("extra after single value")
        << QStringList{"-template", "a", "b"} << QVariantMap{{"template", "a"}} << false << false
        << QStringList{"WARNING: extra arguments"};
    QTest::newRow("after double dash") << QStringList{"--", "-nogl"} << QVariantMap{} << false << false
                                       << QStringList{"WARNING: extra arguments"};
    QTest::newRow("bool not convertible") << QStringList{"-strict", "no"} << QVariantMap{} << false << false
                                          << QStringList{"Argument type is not implemented for "};
    QTest::newRow("bool last takes default") << QStringList{"-strict"} << QVariantMap{{"strict", yes}} << false
                                             << false << QStringList{};
    QTest::newRow("size") << QStringList{"-size", "12x34"} << QVariantMap{{"size", QSize(12, 34)}} << false
                          << false << QStringList{};
    QTest::newRow("size malformed") << QStringList{"-size", "12-34"} << QVariantMap{} << false << false
                                    << QStringList{"WARNING: Invalid format ", "window size", "WARNING: extra"};
    QTest::newRow("point") << QStringList{"-origin", "5x7"} << QVariantMap{{"origin", QPoint(5, 7)}} << false
                           << false << QStringList{};
}

void TestCommandLineParser::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, expected);
    QFETCH(bool, error);
    QFETCH(bool, exit);
    QFETCH(QStringList, warnings);

    CommandLineParser *parser = CommandLineParser::instance();
    MessageLog capture;
    const bool ok = parser->parse(QStringList{"/usr/bin/kelm-logger"} + arguments);

    QCOMPARE(ok, !error);
    QCOMPARE(parser->hasError(), error);
    QCOMPARE(parser->exitRequested(), exit);
    for (const QString &name : CommandLineParser::optionNames()) {
        const bool set = expected.contains(name);
        QVERIFY2(CommandLineParser::isSet(name) == set, qPrintable(name));
        if (set)
            QCOMPARE(CommandLineParser::valueOr(name, QVariant()), expected.value(name));
    }
    const QStringList seen = capture.texts(QtWarningMsg);
    QCOMPARE(seen.size(), warnings.size());
    for (int i = 0; i < warnings.size(); ++i)
        QVERIFY2(seen.at(i).contains(warnings.at(i)), qPrintable(seen.at(i)));
    if (error)
        QCOMPARE(parser->errorText(), QStringLiteral("WARNING: Invalid option '%1'").arg(arguments.first().mid(1)));
}

void TestCommandLineParser::helpListsOptionsInRegistryOrder()
{
    MessageLog capture;
    QVERIFY(CommandLineParser::instance()->parse({"/opt/kelm/kelm-logger.exe", "-help"}));
    QVERIFY(CommandLineParser::instance()->exitRequested());
    const QStringList lines = capture.texts(QtDebugMsg);
    QVERIFY(lines.size() >= 4);
    QCOMPARE(lines.at(0), QStringLiteral("Usage: kelm-logger [options]"));
    QCOMPARE(lines.at(1), QStringLiteral("Options:"));
    // The longest name is "fakedevices" (11), so descriptions start at column 2 + 1 + 15.
    QCOMPARE(lines.at(2), QStringLiteral("  -help           this help"));
    QCOMPARE(lines.at(3), QStringLiteral("  -v              version information"));
    QCOMPARE(lines.at(4), QStringLiteral("  -log            Specify log file, filename optional"));
    QCOMPARE(lines.size(), 2 + CommandLineParser::optionNames().size());
}

void TestCommandLineParser::duplicateRegistrationKeepsFirst()
{
    MessageLog capture;
    const int count = CommandLineParser::optionNames().size();
    CommandLineParser::addOption(QStringLiteral("log"), QStringLiteral("other"), QVariant::Int, 3);
    QCOMPARE(CommandLineParser::optionNames().size(), count);
    QCOMPARE(CommandLineParser::findOption(QStringLiteral("log"))->description,
             QStringLiteral("Specify log file, filename optional"));
    QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("duplicate add of option named:")));
    QCOMPARE(CommandLineParser::findOption(QStringLiteral("nosuch")), nullptr);
    QCOMPARE(CommandLineParser::valueOr(QStringLiteral("nosuch"), 7), QVariant(7));
}

void TestCommandLineParser::versionAndHelpBothRequestExit()
{
    MessageLog capture;
    QVERIFY(CommandLineParser::instance()->parse({"kelm-logger", "-help", "-v"}));
    const QStringList lines = capture.texts(QtDebugMsg);
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines.mid(0, 3), (QStringList{"", "Logger", "Build 2023.1 - test"}));
    QCOMPARE(lines.at(3), QStringLiteral("Usage: kelm-logger [options]"));
}

QTEST_GUILESS_MAIN(TestCommandLineParser)
#include "tst_commandlineparser.moc"
