/*
 * Runs SyncSubprocess on small real programs and checks what a caller can see: the result of
 * run(), the collected standard output and the logged warnings. Each test gives a program and a
 * separate argument list, calls run() with a limit in milliseconds and then reads the output,
 * which is kept after a failure too. Where warnings matter, the MessageLog is created before the
 * process, because the constructor can already log one.
 */
#include "support/messagelog.h"
#include "util/syncsubprocess.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::MessageLog;

class TestSyncSubprocess : public QObject
{
    Q_OBJECT

private slots:
    void success();
    void argumentsAreNeverShellText();
    void programWithBlank();
    void commandLineAsProgram();
    void missingProgram();
    void failures_data();
    void failures();
    void timeOutEndsAtDestruction();
    void largeOutput();
};

void TestSyncSubprocess::success()
{
    MessageLog log;
    SyncSubprocess process("/bin/sh", {"-c", "printf 'a\\nb'; echo warn >&2"});
    QVERIFY(process.run(10000));
    QCOMPARE(process.standardOutput(), QByteArray("a\nb"));
    // Read a second time to show that reading does not use up the output.
    QCOMPARE(process.standardOutput(), QByteArray("a\nb"));
    // Text on standard error is no warning as long as the program succeeds.
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
}

void TestSyncSubprocess::argumentsAreNeverShellText()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    // Holds three ways a shell would run touch: after a semicolon, in $( ) and in backquotes. The
    // second argument, "*", would be expanded to file names. The exact echo and the missing marker
    // show that no shell saw either.
    const QString argument = "x; touch " + marker + " $(touch " + marker + ") `touch " + marker + "`";
    SyncSubprocess process("echo", {argument, "*"});
    QVERIFY(process.run(10000));
    QCOMPARE(process.standardOutput(), (argument + " *\n").toUtf8());
    QVERIFY(!QFile::exists(marker));
}

void TestSyncSubprocess::programWithBlank()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("my tool");
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$#:$1\"\n");
    // Closed before it is run, because Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    MessageLog log;
    SyncSubprocess process(program, {"one two"});
    // The text is matched as it is logged, including its spelling. The warning is only a hint, and
    // the program still runs below.
    QVERIFY(log.contains(QtWarningMsg, "SycnSubprocess: looks like supplied command has arguments."
                                       " These should be passed separately \"" + program + "\""));
    QVERIFY(process.run(10000));
    // The script prints its argument count first, so "1:" shows that the blank did not split the
    // argument.
    QCOMPARE(process.standardOutput(), QByteArray("1:one two\n"));
}

void TestSyncSubprocess::commandLineAsProgram()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    MessageLog log;
    // The whole text is taken as the name of one program, which does not exist, so nothing is
    // started.
    SyncSubprocess process("touch " + marker, {});
    QVERIFY(log.contains(QtWarningMsg, "looks like supplied command has arguments"));
    QVERIFY(!process.run(10000));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("subprocess failed to start: \"touch %1\" () FailedToStart").arg(marker)));
    QVERIFY(!QFile::exists(marker));
}

void TestSyncSubprocess::missingProgram()
{
    MessageLog log;
    SyncSubprocess process("/nonexistent/kelm-tool", {"-v"});
    QVERIFY(!process.run(10000));
    QVERIFY(log.contains(QtWarningMsg, "subprocess failed to start: \"/nonexistent/kelm-tool\" (\"-v\") FailedToStart"));
    QVERIFY(process.standardOutput().isEmpty());
}

void TestSyncSubprocess::failures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("code");

    QTest::newRow("exit code 1") << "echo partial; echo 'bad input' >&2; exit 1" << "NormalExit" << 1;
    // $$ is the shell's own process id, so the shell kills itself after writing both lines.
    QTest::newRow("killed") << "echo partial; echo 'bad input' >&2; kill -9 $$" << "CrashExit" << 9;
}

void TestSyncSubprocess::failures()
{
    QFETCH(QString, script);
    QFETCH(QString, status);
    QFETCH(int, code);
    MessageLog log;
    SyncSubprocess process("/bin/sh", {"-c", script});
    QVERIFY(!process.run(10000));
    const QStringList warnings = log.texts(QtWarningMsg);
    // Exactly two warnings, in a fixed order: the exit first, then the text from standard error.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).startsWith("subprocess exited with error:"), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(0).contains("exit status " + status), qPrintable(warnings.at(0)));
    // The exit code has a meaning only after a normal exit, so it is not checked for the killed
    // program.
    if (status == "NormalExit")
        QVERIFY2(warnings.at(0).endsWith("exit code " + QString::number(code)), qPrintable(warnings.at(0)));
    QCOMPARE(warnings.at(1), QStringLiteral("subprocess stderr bad input\n"));
    QCOMPARE(process.standardOutput(), QByteArray("partial\n"));
}

void TestSyncSubprocess::timeOutEndsAtDestruction()
{
    MessageLog log;
    QElapsedTimer timer;
    timer.start();
    {
        // exec replaces the shell with sleep, so ending the direct child ends the sleep as well.
        SyncSubprocess process("/bin/sh", {"-c", "echo started; exec sleep 30"});
        QVERIFY(!process.run(300));
        QVERIFY(log.contains(QtWarningMsg, "subprocess failed to finish: \"/bin/sh\" (\"-c\", \"echo started; exec sleep 30\") Timedout"));
        QCOMPARE(process.standardOutput(), QByteArray("started\n"));
    }
    // Destruction ends the program instead of waiting for it.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

void TestSyncSubprocess::largeOutput()
{
    // Both amounts are far above what a pipe holds, commonly 64 KiB on Linux. Unless both streams
    // are read while the program runs, it blocks on writing and run() reaches its limit.
    SyncSubprocess process("/bin/sh", {"-c", "head -c 3000000 /dev/zero; head -c 500000 /dev/zero >&2"});
    QVERIFY(process.run(20000));
    QCOMPARE(process.standardOutput().size(), 3000000);
}

QTEST_GUILESS_MAIN(TestSyncSubprocess)
#include "tst_syncsubprocess.moc"
