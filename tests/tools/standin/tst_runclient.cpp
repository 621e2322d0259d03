// The run command as a new user meets it, window and all: scripts/run.sh starts
// the site and the client on a display; the user types the printed name and
// password into the sign-in dialog; the window that opens reaches the site with
// the client's own calls (the media spaces, the template's fields, a search
// whose clips it then reads), and Ctrl+C leaves nothing of the run behind.

#include "support/xvfbdisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "clientwindow.h"
#include "siterun.h"

using namespace ClientWindow;
using namespace RunScriptTest;


class TestRunClient : public QObject
{
    Q_OBJECT

private slots:
    void signsInThroughTheDialogAndReachesTheSite();
};

void TestRunClient::signsInThroughTheDialogAndReachesTheSite()
{
    TestSupport::XvfbDisplay display;
    QVERIFY(display.isRunning());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SiteRun run(home.path(), true, display.display());
    QVERIFY2(run.waitUp(), run.output().constData());
    const QString password = run.password(QStringLiteral("demo"));
    QVERIFY2(!password.isEmpty(), run.output().constData());

    // The dialog, typed into as a user would.
    QVERIFY2(!signIn(display.display(), QStringLiteral("demo"), password,
                     sitesDialogsReady([&run] { return run.standinLog(); })).isEmpty(),
             run.output().right(4000).constData());

    // The window's own calls reach the site over its certificate authority:
    // the template's fields, and the clips a search listed, read one by one.
    QElapsedTimer waited;
    waited.start();
    // The clips are read in parallel, in no set order: wait for each of them.
    auto served = [&] {
        const QByteArray log = run.standinLog();
        if (!log.contains("GET /custom_metadata_fields"))
            return false;
        for (int id = 1; id <= 5; ++id) {
            if (!log.contains("GET /clips/" + QByteArray::number(id)))
                return false;
        }
        return true;
    };
    while (!served() && waited.elapsed() < windowWait)
        QTest::qWait(250);
    const QByteArray log = run.standinLog();
    QVERIFY2(log.contains("GET /custom_metadata_fields"), log.right(4000).constData());
    for (int id = 1; id <= 5; ++id)
        QVERIFY2(log.contains("GET /clips/" + QByteArray::number(id)), log.right(4000).constData());
    QVERIFY2(!run.output().contains("SSL handshake failed"), run.output().right(4000).constData());

    // A picture of the window as the user sees it.
    QDir().mkpath(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    QProcess picture;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.display()));
    picture.setProcessEnvironment(env);
    picture.start(QStringLiteral("import"),
                  { QStringLiteral("-window"), QStringLiteral("root"),
                    QStringLiteral(KELM_BINARY_DIR "/test-artefacts/run-client.png") });
    QVERIFY(picture.waitForFinished(60000) && picture.exitCode() == 0);

    QVERIFY(run.interrupt());
    QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
    QCOMPARE(leftovers(home.filePath(QStringLiteral("tmp"))), QStringList());
}

QTEST_GUILESS_MAIN(TestRunClient)
#include "tst_runclient.moc"
