/*
 * Tests logging from the text of a single line up to files on disk. initTestCase() runs first and
 * sets the application name that the expected file names contain. formatLine(), contextText() and
 * specs() call the Log functions directly, while the two file tests switch a Util::Logging on,
 * send messages through Qt's own macros and read back what reached the file. Message handling and
 * log files are process-wide, so the tests that use them end their captures and switches by scope.
 */
#include <QLoggingCategory>
#include <QtTest>

#include "support/messagelog.h"
#include "support/util_stdcapture.h"
#include "util/logfile.h"
#include "util/logging.h"
#include "util/loggingobject.h"

using TestSupport::MessageLog;
using TestSupport::StdCapture;

Q_LOGGING_CATEGORY(httpSync, "http.sync")

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches a date and a time down to milliseconds. It has no anchors of its own, so the callers add
// ^ and $ where the whole line must match.
const QString timePattern = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}");

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatLine_data();
    void formatLine();
    void contextText();
    void specs();
    void fileLoggingRoundTrip();
    void debugSpecWritesDetail();
    void loggingObject();
};

void TestLogging::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Logger"));
}

void TestLogging::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("debug, no context") << int(QtDebugMsg) << "" << "^\\(D\\) " + timePattern + ": hello$";
    QTest::newRow("warning, category") << int(QtWarningMsg) << "http.sync"
                                       << "^\\(W\\) " + timePattern + ": http.sync: hello$";
    QTest::newRow("critical") << int(QtCriticalMsg) << "" << "^\\(C\\) " + timePattern + ": hello$";
    QTest::newRow("fatal") << int(QtFatalMsg) << "" << "^\\(F\\) " + timePattern + ": hello$";
    QTest::newRow("info") << int(QtInfoMsg) << "x" << "^\\(I\\) " + timePattern + ": x: hello$";
}

void TestLogging::formatLine()
{
    QFETCH(int, type);
    QFETCH(QString, context);
    QFETCH(QString, pattern);
    const QString line = Log::formatLine(QtMsgType(type), context, QStringLiteral("hello"));
    QVERIFY2(QRegularExpression(pattern).match(line).hasMatch(), qPrintable(line));
}

void TestLogging::contextText()
{
    // Qt's default category counts as no category: the short form drops it, as it does a context
    // without any category, while the detailed form still prints it.
    const QMessageLogContext plain(nullptr, 0, nullptr, "default");
    QCOMPARE(Log::contextText(plain, false), QString());
    QCOMPARE(Log::contextText(QMessageLogContext(), false), QString());
    QCOMPARE(Log::contextText(QMessageLogContext(nullptr, 0, nullptr, "http.sync"), false), QStringLiteral("http.sync"));
    // The detailed form is framed by tabs and keeps a place for missing parts: without file and
    // function, two tabs stand between #L0 and the category.
    QCOMPARE(Log::contextText(plain, true), QStringLiteral("\t#L0\t\tdefault\t"));
    QCOMPARE(Log::contextText(QMessageLogContext("a.cpp", 12, "void f()", "cat"), true),
             QStringLiteral("\ta.cpp#L12\tvoid f()\tcat\t"));
}

void TestLogging::specs()
{
    // The auto and debug specs share one file name, so they differ in what is written and not in
    // where. A full path is used unchanged.
    QCOMPARE(Log::fileNameForSpec("auto"), QStringLiteral("kelm-logger.log"));
    QCOMPARE(Log::fileNameForSpec("debug"), QStringLiteral("kelm-logger.log"));
    QCOMPARE(Log::fileNameForSpec(""), QStringLiteral("kelm-logger.log"));
    QCOMPARE(Log::fileNameForSpec("quillmere"), QStringLiteral("logger.log"));
    QCOMPARE(Log::fileNameForSpec("/var/tmp/x.log"), QStringLiteral("/var/tmp/x.log"));
}

void TestLogging::fileLoggingRoundTrip()
{
    const QDir folder(Log::dataLocation());
    const QString live = folder.filePath("kelm-logger.log");
    QStringList numbered;
    {
        // The switch is declared after both captures and is therefore destroyed before them, which
        // keeps anything it prints on the way out inside the captures.
        StdCapture err(2);
        StdCapture out(1);
        Util::Logging logging;
        logging.setEnabled(true, QStringLiteral("auto"));
        logging.setEnabled(true, QStringLiteral("quillmere")); // ignored: already on
        QCOMPARE(logging.spec(), QStringLiteral("auto"));
        qCWarning(httpSync) << "server gone";
        qDebug() << "plain debug";
        QVERIFY(QFile::exists(live));
        const QByteArray whileOn = readAll(live);
        QVERIFY(whileOn.startsWith("****************"));
        QVERIFY(whileOn.contains("****0****************\n\n"));
        logging.setEnabled(false, QStringLiteral("auto"));
        logging.setEnabled(false, QStringLiteral("auto")); // already off: no message
        QVERIFY(!QFile::exists(live));
        // Switching off leaves a numbered file in place of the live one. The count of exactly one
        // needs a folder that held no match before this test.
        numbered = folder.entryList({"kelm-logger-*.000.log"}, QDir::Files);
        QCOMPARE(numbered.size(), 1);
        // Each line goes to the standard error stream too.
        QVERIFY(QRegularExpression("\\(W\\) " + timePattern + ": http.sync: server gone\n")
                    .match(QString::fromUtf8(err.text()))
                    .hasMatch());
    }
    const QString text = QString::fromUtf8(readAll(folder.filePath(numbered.first())));
    const QStringList lines = text.split('\n');
    QVERIFY2(!text.contains("Enable logging"), qPrintable(text));
    QVERIFY(QRegularExpression("^\\(W\\) " + timePattern + ": http.sync: server gone$").match(lines.at(2)).hasMatch());
    QVERIFY(QRegularExpression("^\\(D\\) " + timePattern + ": plain debug$").match(lines.at(3)).hasMatch());
    QVERIFY(QRegularExpression("^\\(I\\) " + timePattern + ": Disable logging \\( \"auto\" \\)$")
                .match(lines.at(4))
                .hasMatch());
    QVERIFY(text.endsWith("\n\n\n*************exit***************"));
    QFile::remove(folder.filePath(numbered.first()));
}

void TestLogging::debugSpecWritesDetail()
{
    const QString live = QDir(Log::dataLocation()).filePath("kelm-logger.log");
    StdCapture err(2);
    StdCapture out(1);
    Util::Logging logging;
    logging.setEnabled(true, QStringLiteral("debug"));
    qDebug() << "detailed";
    const QByteArray text = readAll(live);
    QVERIFY(text.contains("****0****************\n\n")); // a new logger starts again at 0
    // #L0 with an empty file and function is what qDebug() yields when Qt records no source
    // position, so this pattern fits builds without QT_MESSAGELOGCONTEXT.
    QVERIFY2(QRegularExpression("\\(D\\) " + timePattern + ": \t#L0\t\tdefault\t: detailed\n")
                 .match(QString::fromUtf8(text))
                 .hasMatch(),
             text.constData());
    // Destroying the switch stops logging: the live file is closed and numbered.
}

void TestLogging::loggingObject()
{
    MessageLog capture;
    LoggingObject object(QStringLiteral("ServiceMonitorConsul"));
    QCOMPARE(object.prefix(), QByteArray("ServiceMonitorConsul:"));
    object.logInfo() << "polling is disabled";
    object.logError(QStringLiteral("lost"), 5);
    object.logError(QStringLiteral("quiet"));
    // The new prefix applies to later messages and not to those already sent: index 2 below keeps
    // the old name, index 3 has the new one.
    object.setName(QStringLiteral("ServiceMonitorSite(a)"), QStringLiteral("poll"));
    QCOMPARE(object.prefix(), QByteArray("ServiceMonitorSite(a): poll:"));
    object.logWarning() << "late";
    object.setName(QStringLiteral("Monitor"));
    QCOMPARE(object.prefix(), QByteArray("Monitor: "));

    const QList<MessageLog::Message> messages = capture.messages();
    QCOMPARE(messages.size(), 4);
    QCOMPARE(messages.at(0).type, QtInfoMsg);
    QCOMPARE(messages.at(0).text, QStringLiteral("ServiceMonitorConsul: polling is disabled"));
    QCOMPARE(messages.at(1).type, QtCriticalMsg);
    // The error code is printed as eight hexadecimal digits, so 5 becomes 0x00000005. Without a
    // code, the text is followed by a single space.
    QCOMPARE(messages.at(1).text, QStringLiteral("ServiceMonitorConsul: lost (error=0x00000005)"));
    QCOMPARE(messages.at(2).text, QStringLiteral("ServiceMonitorConsul: quiet "));
    QCOMPARE(messages.at(3).text, QStringLiteral("ServiceMonitorSite(a): poll: late"));
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
