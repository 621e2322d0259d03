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

#include "siterun.h"

using namespace RunScriptTest;

namespace {

//! Runs xdotool on the display; its output, or an empty array after a failure
//! or `timeout` milliseconds (`ok` tells the two apart).
QByteArray xdotool(const QByteArray &display, const QStringList &arguments, bool *ok = nullptr, int timeout = 30000)
{
    if (ok)
        *ok = false;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished(5000);
        return QByteArray();
    }
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.exitCode() == 0 ? process.readAllStandardOutput().trimmed() : QByteArray();
}

//! The first window on the display whose name matches `pattern`, waiting up to
//! `timeout` milliseconds for it.
QByteArray windowNamed(const QByteArray &display, const QString &pattern, int timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        const QByteArray found = xdotool(display, { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern });
        if (!found.isEmpty())
            return found.split('\n').first();
        QTest::qWait(250);
    }
    return QByteArray();
}

} // namespace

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
    const QByteArray dialog = windowNamed(display.display(), QStringLiteral("^Login - KELM Logger$"), 120000);
    QVERIFY2(!dialog.isEmpty(), run.output().right(4000).constData());
    // OK is on once the dialog has found the admin server, which it then asks
    // for a single sign-on server: a Return pressed earlier does nothing.
    QDeadlineTimer ready(120000);
    while (!run.standinLog().contains("GET /service-details/sso") && !ready.hasExpired())
        QTest::qWait(250);
    QVERIFY2(run.standinLog().contains("GET /service-details/sso"), run.latestOutput().right(6000).constData());
    bool focused = false;
    xdotool(display.display(), { QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(dialog) },
            &focused);
    QVERIFY(focused);
    xdotool(display.display(), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("demo") });
    xdotool(display.display(), { QStringLiteral("key"), QStringLiteral("Tab") });
    xdotool(display.display(), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), password });
    xdotool(display.display(), { QStringLiteral("key"), QStringLiteral("Return") });
    QVERIFY2(!windowNamed(display.display(), QStringLiteral("^KELM Logger$"), 120000).isEmpty(),
             run.latestOutput().right(6000).constData());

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
    while (!served() && waited.elapsed() < 120000)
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
