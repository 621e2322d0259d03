// A second client joins a running site with the README's command
// (scripts/run.sh --join): it trusts the site's certificate authority through
// the settings the site wrote for its clients, signs in as the other user, and
// an entry typed live in one client reaches the other's table through the
// broker, without a refresh.

#include "support/xvfbdisplay.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "clientwindow.h"
#include "siterun.h"

using namespace ClientWindow;
using namespace RunScriptTest;

class TestRunJoin : public QObject
{
    Q_OBJECT

private slots:
    void secondClientJoinsAndSeesEntriesAtOnce();
};

void TestRunJoin::secondClientJoinsAndSeesEntriesAtOnce()
{
    TestSupport::XvfbDisplay display;
    QVERIFY(display.isRunning());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The site alone, on its usual ports, as KELM_RUN_SITE_ONLY=yes starts it.
    SiteRun::Options siteOnly;
    siteOnly.fresh = true;
    siteOnly.siteOnly = true;
    siteOnly.usualPorts = true;
    SiteRun site(home.path(), siteOnly);
    QVERIFY2(site.waitUp(), site.output().constData());
    QVERIFY(site.output().contains("scripts/run.sh --join"));
    const QString settings = home.filePath(QStringLiteral("site/join/Quillmere/Logger.conf"));
    const QString ca = home.filePath(QStringLiteral("site/join/Quillmere/kelm-site-ca.pem"));
    QCOMPARE(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("http/tls-ca-file")).toString(), ca);
    for (const QString &file : { settings, ca })
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());

    // Two clients join it with the README's command; each signs in as a user of the site.
    SiteRun::Options join;
    join.join = true;
    join.siteOnly = false;
    join.display = display.display();
    SiteRun first(home.path(), join);
    QVERIFY2(first.waitUp(), first.output().constData());
    const auto siteLog = [&site] { return site.standinLog(); };
    const QByteArray firstWindow =
        signIn(display.display(), QStringLiteral("demo"), site.password(QStringLiteral("demo")), sitesDialogsReady(siteLog));
    QVERIFY2(!firstWindow.isEmpty(), first.readOutput().right(4000).constData());
    const int asked = site.standinLog().count("GET /service-details/sso");
    SiteRun second(home.path(), join);
    QVERIFY2(second.waitUp(), second.output().constData());
    const QByteArray secondWindow = signIn(display.display(), QStringLiteral("viewer"), site.password(QStringLiteral("viewer")),
                                           sitesDialogsReady(siteLog, asked), { firstWindow });
    QVERIFY2(!secondWindow.isEmpty(), second.readOutput().right(4000).constData());
    QVERIFY(!first.readOutput().contains("SSL handshake failed"));
    QVERIFY(!second.readOutput().contains("SSL handshake failed"));
    // One above the other (the display is 1024 high; the first's lowest panel hides).
    xdotool(display.display(), { QStringLiteral("windowmove"), QString::fromLatin1(secondWindow), QStringLiteral("0"),
                                 QStringLiteral("483") });

    // Both log live against the site's capture.
    QVERIFY(chooseLiveCapture(display.display(), secondWindow, QStringLiteral("join-second-live.png")));
    QVERIFY(chooseLiveCapture(display.display(), firstWindow, QStringLiteral("join-first-live.png")));
    const QPoint text = textEntry(windowPicture(display.display(), firstWindow));
    QVERIFY(!text.isNull());
    // The preview plays before the entry is typed, so that the entry takes its time:
    // the window's picture moves.
    const QImage still = windowPicture(display.display(), firstWindow);
    QTRY_VERIFY_WITH_TIMEOUT(windowPicture(display.display(), firstWindow) != still, 60000);
    clickAt(display.display(), firstWindow, text);
    xdotool(display.display(), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                 QStringLiteral("Typed in the first client") });
    xdotool(display.display(), { QStringLiteral("key"), QStringLiteral("Return") });

    // The first client stores it; the second, told by the broker, reads it into its table.
    const QRegularExpression posted(QStringLiteral("POST /log_entries by demo"));
    const QRegularExpression fetched(QStringLiteral("GET /log_entries/(\\d+)\\S* by viewer"));
    // The second client read the entries that were there when it started: only a
    // read after the post counts.
    const auto heard = [&] {
        const QString log = QString::fromUtf8(site.standinLog());
        const int post = log.indexOf(posted);
        return post >= 0 && fetched.match(log, post).hasMatch();
    };
    QDeadlineTimer deadline(60000);
    while (!heard() && !deadline.hasExpired())
        QTest::qWait(250);
    const QString log = QString::fromUtf8(site.standinLog());
    QVERIFY2(posted.match(log).hasMatch(), qPrintable(log.right(800)));
    // What the second client said of the system messages, should it not have heard.
    const auto messagesSaid = [&second] {
        QStringList said;
        for (const QByteArray &line : second.readOutput().split('\n')) {
            if (line.contains("SystemMessageHandler") || line.contains("AMQP"))
                said.append(QString::fromUtf8(line));
        }
        return said.mid(qMax(0, said.size() - 20)).join(QLatin1Char('\n'));
    };
    if (!heard())
        qInfo().noquote() << "the second client's system messages:\n" + messagesSaid();
    QVERIFY2(heard(), qPrintable(log.right(800)));
    keepPicture(windowPicture(display.display(), firstWindow), QStringLiteral("join-first-logged.png"));
    keepPicture(windowPicture(display.display(), secondWindow), QStringLiteral("join-second-heard.png"));

    QVERIFY(second.interrupt());
    QVERIFY(first.interrupt());
    QVERIFY(site.interrupt());
    QCOMPARE(processesNaming(home.path()), QStringList());
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("site/join"))));
}

QTEST_GUILESS_MAIN(TestRunJoin)
#include "tst_runjoin.moc"
