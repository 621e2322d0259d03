// The run command's local site as a new user meets it: scripts/run.sh starts the
// site (database, broker, stand-in) with its demo project, the client's own REST
// calls sign in with the printed password and find the demo clips; what is logged
// is still there at the next run; an interrupted run leaves no passwords, keys or
// servers behind, only the site's own data.

#include "clients/json/metadatajsonclient.h"
#include "data/clipdata.h"
#include "data/logentrydata.h"
#include "util/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "siterun.h"

using namespace RunScriptTest;


class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void siteKeepsWhatWasLoggedAndNoSecrets();
};

void TestRunScript::siteKeepsWhatWasLoggedAndNoSecrets()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    int entryId = -1;
    for (int run = 0; run < 2; ++run) {
        SiteRun site(home.path(), run == 0);
        QVERIFY2(site.waitUp(), site.output().constData());
        const QString password = site.password(QStringLiteral("demo"));
        QVERIFY2(!password.isEmpty(), site.output().constData());
        QVERIFY2(site.metadataPort() > 0, site.output().constData());
        const QString ca = site.caFile();
        QVERIFY(!ca.isEmpty());
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), ca, Settings::SessionStore);
        {
            Metadata::JSONClient client(Util::Credentials(QStringLiteral("demo"), password));
            client.pointAt(QHostAddress(QHostAddress::LocalHost), site.metadataPort(), 1);
            client.setRetry(false);
            QCOMPARE(client.getClip(1).metadata().clipName(), QStringLiteral("Harbour interview"));
            QCOMPARE(client.getProjectNames(), QStringList{ QStringLiteral("Demo project") });
            if (run == 0) {
                Kelm::LogEntryData entry;
                entry.setCaptureID(100);
                entry.setComment(QStringLiteral("Typed in the first run"));
                QVERIFY(client.createLogEntry(entry));
                entryId = entry.logEntryID();
            } else {
                // The next run finds it, and the demo project was not made again.
                QCOMPARE(client.getLogEntry(entryId, false).comment(), QStringLiteral("Typed in the first run"));
                QCOMPARE(client.getLogEntriesForCapture(100).size(), 3);
                QVERIFY(!site.output().contains("preparing the demo project"));
            }
            // A wrong password gets nothing.
            Metadata::JSONClient old(Util::Credentials(QStringLiteral("demo"), password + QStringLiteral("x")));
            old.pointAt(QHostAddress(QHostAddress::LocalHost), site.metadataPort(), 1);
            old.setRetry(false);
            old.getClip(1);
            QVERIFY(old.hasError());
        }
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
        // A broker that died does not hold up the clean-up.
        if (run == 0 && !site.killBroker())
            qInfo("the run used a broker of the machine; its node was not killed");
        QElapsedTimer stopping;
        stopping.start();
        QVERIFY(site.interrupt());
        QVERIFY2(stopping.elapsed() < 120000, qPrintable(QString::number(stopping.elapsed())));
        // Nothing of the run is left but the site's data: no passwords, sockets or keys.
        QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
        QCOMPARE(leftovers(home.filePath(QStringLiteral("tmp"))), QStringList());
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("site/db/mysql"))));
        QCOMPARE(QFileInfo(home.filePath(QStringLiteral("site"))).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
