// The run command as a service manager, `timeout` or a logout ends it: a TERM,
// HUP or INT sent to the script alone while the client is open and signed in
// ends the client, the site, the database and the broker, and removes the run's
// folder, within 20 s.

#include "support/xvfbdisplay.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "clientwindow.h"
#include "siterun.h"

using namespace ClientWindow;
using namespace RunScriptTest;

class TestRunSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheWholeRun_data();
    void signalEndsTheWholeRun();
};

void TestRunSignals::signalEndsTheWholeRun_data()
{
    // What a service manager or `timeout` (TERM), a logout (HUP) and an
    // interrupt aimed at the script alone (INT) send.
    QTest::addColumn<int>("signal");
    QTest::newRow("TERM") << int(SIGTERM);
    QTest::newRow("HUP") << int(SIGHUP);
    QTest::newRow("INT") << int(SIGINT);
}

void TestRunSignals::signalEndsTheWholeRun()
{
    QFETCH(int, signal);
    TestSupport::XvfbDisplay display;
    QVERIFY(display.isRunning());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SiteRun run(home.path(), true, display.display());
    QVERIFY2(run.waitUp(), run.output().constData());
    QVERIFY2(!signIn(display.display(), QStringLiteral("demo"), run.password(QStringLiteral("demo")),
                     sitesDialogsReady([&run] { return run.standinLog(); })).isEmpty(),
             run.output().right(4000).constData());
    QVERIFY(processesNaming(home.path()).size() >= 4); // script, client, stand-in, database (and broker)

    // The signal reaches the script only, as from a service manager.
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(run.scriptProcess()), signal), 0);
    QDeadlineTimer deadline(20000);
    while ((run.isRunning() || !processesNaming(home.path()).isEmpty()) && !deadline.hasExpired())
        QTest::qWait(100);
    const qint64 took = ending.elapsed();
    qInfo("the run ended %lld ms after the signal", took);
    QVERIFY2(!run.isRunning(), run.readOutput().right(4000).constData());
    QCOMPARE(processesNaming(home.path()), QStringList());
    QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
    QCOMPARE(leftovers(home.filePath(QStringLiteral("tmp"))), QStringList());
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("site/join"))));
    QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("site/db/mysql"))));
}

QTEST_GUILESS_MAIN(TestRunSignals)
#include "tst_runsignals.moc"
