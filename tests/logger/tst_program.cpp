/*
 * Runs the built program as a child process and judges it from outside, by its exit code, output,
 * settings file and logs. A Home supplies a temporary home folder and the environment, its run()
 * follows the process to its end and returns a Run, and the test then looks at the files left in
 * that Home. Runs on the same Home share settings and logs, which the version test needs; separate
 * Home objects share nothing. The files vanish with the Home, so it has to live until the last
 * check.
 */
#include <QtTest>


namespace {

const QString program = QStringLiteral(KELM_BINARY_DIR "/src/logger/kelm-logger");

// Runs the program with a home of its own.
struct Run
{
    // Stays -1 if the run crashes or is killed at the deadline, so a comparison with a real exit
    // code fails in both cases.
    int status = -1;
    QString output; // standard output and error together
    bool reachedSignIn = false;
};

// What the program writes when its login dialog waits for the user.
const QByteArray signInLine = "Startup: waiting for the user to sign in";

// Changes only its own copy of the environment, which is handed to the child; the test process
// keeps its own.
class Home
{
public:
    Home()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_dir.path());
        // The XDG variables take precedence over HOME, so values inherited from the user's session
        // would otherwise lead the program to the real settings and logs.
        m_env.insert("XDG_CONFIG_HOME", m_dir.filePath(".config"));
        m_env.insert("XDG_DATA_HOME", m_dir.filePath(".local/share"));
        m_env.insert("XDG_CACHE_HOME", m_dir.filePath(".cache"));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    //! As on a machine with no desktop session: no display, no platform asked for.
    void withoutDisplay()
    {
        // QT_QPA_PLATFORM has to go too, because the constructor set it to offscreen, which would
        // make a display unnecessary.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            m_env.remove(name);
    }

    Run run(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        Run result;
        // A run that gets as far as sign-in waits for the user; the test stops it
        // there as a user closing the login dialog would (a kill signal ends the
        // dialog's loop, which counts as a cancelled login).
        QByteArray output;
        // One limit of 60 seconds for the whole run, not for each wait.
        QDeadlineTimer deadline(60000);
        bool stopped = false;
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // Waits in slices of 1 to 1000 ms: with 60000 left it waits 1000, with 250 left 250,
            // and with 0 left 1. The loop thus regularly looks at the process state and the
            // deadline again.
            process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 1000))));
            output += process.readAll();
            // Searches everything read so far, since the line may arrive split over two reads;
            // "stopped" keeps terminate() from being sent again on later rounds.
            if (!stopped && output.contains(signInLine)) {
                stopped = true;
                process.terminate();
            }
        }
        // Out of time: the child is killed and waited for, and the untouched Run goes back with
        // status -1 and no output.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // Picks up what was written between the last read and the exit.
        output += process.readAll();
        result.reachedSignIn = stopped;
        // Decoded only once complete, so a multi-byte character split between two reads stays
        // intact.
        result.output = QString::fromUtf8(output);
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

    QString settingsFile() const { return m_dir.filePath(".config/Quillmere/Logger.conf"); }
    QDir logFolder() const { return QDir(m_dir.filePath(".local/share/Quillmere/Logger")); }
    // A folder that was never created gives an empty list, which the tests for "no log written"
    // rely on.
    QStringList logFiles() const { return logFolder().entryList({"*.log"}, QDir::Files, QDir::Name); }
    QString readLog(const QString &name) const
    {
        QFile file(logFolder().filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

// Without the multiline option, ^ matches only at the very start, so the header must be the first
// thing in the log.
const QString header = QStringLiteral("^\\*{16}\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\*{4}0\\*{16}\n\n");

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLineEndsTheRun_data();
    void commandLineEndsTheRun();
    void invalidOptionWithLogReachesTheFile();
    void normalRunWritesBannerToLog();
    void newVersionClearsSettings();
    void withoutDisplay_data();
    void withoutDisplay();
};

void TestProgram::initTestCase()
{
    // When initTestCase fails, QtTest skips the other tests, so a program that was not built is
    // reported once, with its path.
    QVERIFY2(QFile::exists(program), qPrintable(program));
}

void TestProgram::commandLineEndsTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // lines the output must hold

    QTest::newRow("version") << QStringList{"-v"} << QStringList{"Logger", "Build 2023.1 - "};
    // The two usage lines differ: -help prints "kelm-logger", while an invalid option prints
    // "Logger".
    QTest::newRow("help") << QStringList{"-help"}
                          << QStringList{"Usage: kelm-logger [options]", "Options:", "  -help ", "  -v ", "  -log ",
                                         "  -process "};
    QTest::newRow("invalid option") << QStringList{"-nosuch"}
                                    << QStringList{"WARNING: Invalid option 'nosuch'", "Usage: Logger [options]"};
}

void TestProgram::commandLineEndsTheRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    Home home;
    const Run run = home.run(arguments);
    QCOMPARE(run.status, 0);
    const QStringList lines = run.output.split('\n');
    // Each expected text must begin some line, in any order. It is escaped because "[options]"
    // would otherwise be read as a character class.
    for (const QString &start : expected)
        QVERIFY2(!lines.filter(QRegularExpression("^" + QRegularExpression::escape(start))).isEmpty(),
                 qPrintable(start + " not in:\n" + run.output));
    // Nothing else starts: no settings, no migration, no log file.
    QVERIFY(!QFile::exists(home.settingsFile()));
    QVERIFY(!run.output.contains("Settings::migrate"));
    QVERIFY(home.logFiles().isEmpty());
}

void TestProgram::invalidOptionWithLogReachesTheFile()
{
    Home home;
    const Run run = home.run({"-nosuch", "-log"});
    QCOMPARE(run.status, 0);
    const QStringList files = home.logFiles();
    QCOMPARE(files.size(), 1);
    // The hyphen tells the numbered name from the live "kelm-logger.log", so the file must have
    // been renamed even on this early exit.
    QVERIFY2(files.first().startsWith("kelm-logger-"), qPrintable(files.first()));
    const QString log = home.readLog(files.first());
    QVERIFY(QRegularExpression(header).match(log).hasMatch());
    QVERIFY(log.contains(": WARNING: Invalid option 'nosuch'\n"));
    QVERIFY(log.contains(": Usage: Logger [options]\n"));
}

void TestProgram::normalRunWritesBannerToLog()
{
    Home home;
    const Run run = home.run({});
    QCOMPARE(run.status, 0);
    // Exit code 0 alone could also come from a run that ended before the login dialog.
    QVERIFY(run.reachedSignIn);
    QVERIFY2(run.output.contains("tryOpen: opened file for writing: " + home.logFolder().filePath("kelm-logger.log")),
             qPrintable(run.output));
    // The live file was closed at the end and moved to its numbered name.
    const QStringList files = home.logFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression("^kelm-logger-\\d{8}\\.\\d{9}\\.000\\.log$").match(files.first()).hasMatch());
    const QString log = home.readLog(files.first());
    QVERIFY2(QRegularExpression(header).match(log).hasMatch(), qPrintable(log.left(200)));
    // The leading newline ties each entry to the start of a line, and the tabs and spaces must
    // match exactly.
    for (const char *line : {"\nLogger\n", "\nRelease:\n", "\n  what: 2023.1 (", "\nBuild:\n", "\nSystem:\t",
                                "\nMemory:\t", "\nCPU Cores (total):\t", "\nIdeal Thread Count: ", "\nNetwork:\n",
                                "\nHost name:\t", "\nComputer name:\t", "\nUTC:          \t"})
        QVERIFY2(log.contains(QString::fromUtf8(line)), line);
    // The closing mark must be the last thing in the file, which shows that the program shut down
    // in order after terminate() and wrote nothing later.
    QVERIFY(log.endsWith("\n\n*************exit***************"));

    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value("version").toString(), QStringLiteral("2023.1"));
    QCOMPARE(settings.value("logging").toString(), QStringLiteral("true"));
}

void TestProgram::newVersionClearsSettings()
{
    Home home;
    QCOMPARE(home.run({}).status, 0);
    {
        // QSettings writes its changes at the latest when destroyed, so the block ends before the
        // second run starts and reads the file.
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue("version", "2022.4");
        // A marker that only clearing removes; the version is written anew, so it could not show
        // this by itself.
        settings.setValue("username", "alice");
    }
    const Run second = home.run({});
    QCOMPARE(second.status, 0);
    QVERIFY(second.output.contains("version changed from 2022.4 to 2023.1 - clearing settings."));
    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    QVERIFY(!settings.contains("username"));
    QCOMPARE(settings.value("version").toString(), QStringLiteral("2023.1"));
    // The earlier run's log keeps its name; the new run adds its own.
    QCOMPARE(home.logFiles().size(), 2);
}

void TestProgram::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // a line of the output starts with it
    QTest::addColumn<bool>("ran");         // the run went on: settings and a log were written

    QTest::newRow("version") << QStringList{"-v"} << 0 << "Build 2023.1 - " << false;
    QTest::newRow("help") << QStringList{"-help"} << 0 << "Usage: kelm-logger [options]" << false;
    // Without a display the normal run ends with status 1 and a message, not with an abort, which
    // run() would report as -1.
    QTest::newRow("run") << QStringList{} << 1
                         << "Logger needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." << false;
    QTest::newRow("run with a log") << QStringList{"-log"} << 1 << "Logger needs a display" << false;
    // The platform given as an argument replaces the missing display, so this run reaches sign-in,
    // is stopped there and ends with 0.
    QTest::newRow("offscreen when asked") << QStringList{"-platform", "offscreen"} << 0 << "Logger" << true;
}

void TestProgram::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(bool, ran);
    Home home;
    home.withoutDisplay();
    const Run run = home.run(arguments);
    QVERIFY2(run.status == status, qPrintable(run.output)); // -1 for a crash or an abort
    QVERIFY2(!run.output.split('\n').filter(QRegularExpression("^" + QRegularExpression::escape(expected))).isEmpty(),
             qPrintable(run.output));
    QCOMPARE(QFile::exists(home.settingsFile()), ran);
    // A refused run must leave no log even with -log, while the offscreen run leaves exactly one.
    QCOMPARE(home.logFiles().size(), ran ? 1 : 0);
}

// The test itself opens no window, so it needs no GUI application and can run where there is no
// display.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
