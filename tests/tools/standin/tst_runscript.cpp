// The run command's local site as a new user meets it: scripts/run.sh starts the
// site (database, broker, stand-in) with its demo project, the client's own REST
// calls sign in with the printed password and find the demo clips; what is logged
// is still there at the next run; an interrupted run leaves no passwords, keys or
// servers behind, only the site's own data.

#include "clients/json/metadatajsonclient.h"
#include "clients/rpc/adminservicedetails.h"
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

#include "rawadmin.h"
#include "rawhttp.h"
#include "siterun.h"

using namespace RunScriptTest;

namespace {

//! Runs statements with the mariadb client as the given database user; its
//! output, whether it succeeded, and what the server answered when it did not.
QByteArray sql(const iadmin::ServiceDetails &server, const QString &statement, bool *ok, QByteArray *error = nullptr)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), server.password);
    client.setProcessEnvironment(env);
    client.start(QStringLiteral("mariadb"),
                 { QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"), QStringLiteral("-h"),
                   server.address.toString(), QStringLiteral("-P"), QString::number(server.port), QStringLiteral("-u"),
                   server.username, QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"), statement });
    *ok = client.waitForFinished(30000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    if (error)
        *error = client.readAllStandardError();
    return client.readAllStandardOutput().trimmed();
}

//! The database server's details as the admin server gives them to a signed-in
//! connection; empty when it does not.
iadmin::ServiceDetails databaseDetails(quint16 adminPort, const QString &password, bool *refusedBefore)
{
    RawAdmin::RawAdminConnection connection;
    if (!connection.open(adminPort))
        return {};
    *refusedBefore = RawAdmin::refusedForNoLogin(connection.call(18));
    if (connection.login(QStringLiteral("demo"), password).status != 0)
        return {};
    const RawAdmin::Reply reply = connection.call(18);
    iadmin::ServiceDetails details;
    if (reply.status != 0)
        return details;
    QDataStream in(reply.body);
    in >> details;
    return details;
}

} // namespace


class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void siteKeepsWhatWasLoggedAndNoSecrets();
    void databaseIsTheSitesOnlyAndDurable();
    void answeredEntrySurvivesAKillOfSiteAndDatabase();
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

void TestRunScript::databaseIsTheSitesOnlyAndDurable()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SiteRun site(home.path(), quickSite(true));
    QVERIFY2(site.waitUp(), site.output().constData());
    const QString password = site.password(QStringLiteral("demo"));
    QVERIFY(site.adminPort() > 0);

    // Any program of the machine that has not signed in learns nothing of the database.
    bool refusedBefore = false;
    const iadmin::ServiceDetails database = databaseDetails(site.adminPort(), password, &refusedBefore);
    QVERIFY(refusedBefore);
    QVERIFY(!database.password.isEmpty());

    // The signed-in user's account reads and writes rows of the client's schemas,
    // and nothing else of the server: not the site's own records, where its users
    // and their rights are.
    bool ok = false;
    sql(database, QStringLiteral("SELECT COUNT(*) FROM quillmere.clips"), &ok);
    QVERIFY(ok);
    // A log row is anybody's to make and to take back.
    sql(database,
        QStringLiteral("INSERT INTO quillmere.logging (comment) VALUES ('typed by SQL'); "
                       "DELETE FROM quillmere.logging WHERE entry_id = LAST_INSERT_ID()"),
        &ok);
    QVERIFY(ok);
    QCOMPARE(sql(database, QStringLiteral("SELECT COUNT(*) FROM quillmere.logging WHERE comment = 'typed by SQL'"), &ok),
             QByteArray("0"));
    // This site has no user records, so demo holds no right to make or remove
    // clip records: the database refuses what the metadata service refuses.
    QByteArray refusal;
    sql(database, QStringLiteral("INSERT INTO quillmere.clips (clip_id) VALUES (990001)"), &ok, &refusal);
    QVERIFY(!ok);
    QVERIFY2(refusal.contains("Forbidden: demo"), refusal.constData());
    const QString ca = site.caFile();
    QVERIFY(!ca.isEmpty());
    const QByteArray post = "POST /clips HTTP/1.1\r\nAuthorization: " + RawHttp::basic(QStringLiteral("demo"), password)
        + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    QCOMPARE(RawHttp::tlsRequest(site.metadataPort(), post, ca).status, 403);
    // A clip record the site made is read through the account, and stays.
    iadmin::ServiceDetails own = database;
    own.username = site.fixtureValue(QStringLiteral("db"), QStringLiteral("KELM_DB_SITE_USER"));
    own.password = site.fixtureValue(QStringLiteral("db"), QStringLiteral("KELM_DB_SITE_PASSWORD"));
    QVERIFY(!own.username.isEmpty() && !own.password.isEmpty());
    sql(own, QStringLiteral("INSERT INTO quillmere.clips (clip_id) VALUES (990001)"), &ok);
    QVERIFY(ok);
    QCOMPARE(sql(database, QStringLiteral("SELECT COUNT(*) FROM quillmere.clips WHERE clip_id = 990001"), &ok),
             QByteArray("1"));
    sql(database, QStringLiteral("DELETE FROM quillmere.clips WHERE clip_id = 990001"), &ok, &refusal);
    QVERIFY2(!ok && refusal.contains("Forbidden: demo"), refusal.constData());
    sql(own, QStringLiteral("DELETE FROM quillmere.clips WHERE clip_id = 990001"), &ok);
    QVERIFY(ok);
    for (const QString &statement :
         { QStringLiteral("SELECT COUNT(*) FROM kelm_site.records"),
           QStringLiteral("UPDATE kelm_site.records SET body = '{}' WHERE collection = 'users'"),
           QStringLiteral("DROP TABLE kelm_site.records") }) {
        sql(database, statement, &ok);
        QVERIFY2(!ok, qPrintable(statement));
    }
    const QByteArray grants = sql(database, QStringLiteral("SHOW GRANTS"), &ok);
    QVERIFY(ok);
    QVERIFY2(!grants.contains("WITH GRANT OPTION"), grants.constData());
    QVERIFY2(!grants.contains("kelm\\_site") && !grants.contains("kelm_site"), grants.constData());
    for (const QByteArray &grant : grants.split('\n')) {
        if (grant.contains(" ON *.* "))
            QVERIFY2(grant.startsWith("GRANT USAGE ON *.*"), grant.constData());
    }
    sql(database, QStringLiteral("SELECT COUNT(*) FROM mysql.user"), &ok);
    QVERIFY(!ok);
    sql(database, QStringLiteral("CREATE DATABASE elsewhere"), &ok);
    QVERIFY(!ok);
    sql(database, QStringLiteral("CREATE DATABASE kelm_siteX"), &ok);
    QVERIFY(!ok);

    // What the site answered for is on disk: each commit is flushed, pages go through the doublewrite buffer.
    QCOMPARE(sql(database, QStringLiteral("SELECT @@innodb_flush_log_at_trx_commit, @@innodb_doublewrite"), &ok),
             QByteArray("1\t1"));
    QVERIFY(site.interrupt());
}

void TestRunScript::answeredEntrySurvivesAKillOfSiteAndDatabase()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    int entryId = -1;
    {
        SiteRun site(home.path(), quickSite(true));
        QVERIFY2(site.waitUp(), site.output().constData());
        QVERIFY(!site.caFile().isEmpty());
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), site.caFile(), Settings::SessionStore);
        Metadata::JSONClient client(Util::Credentials(QStringLiteral("demo"), site.password(QStringLiteral("demo"))));
        client.pointAt(QHostAddress(QHostAddress::LocalHost), site.metadataPort(), 1);
        client.setRetry(false);
        Kelm::LogEntryData entry;
        entry.setCaptureID(100);
        entry.setComment(QStringLiteral("Answered just before the power went"));
        QVERIFY(client.createLogEntry(entry));
        entryId = entry.logEntryID();
        // The site and its database end at once, the moment the answer is in.
        QVERIFY(site.killSiteAtOnce());
        QVERIFY(site.waitEnded(120000) >= 0);
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
    }
    SiteRun again(home.path(), quickSite(false));
    QVERIFY2(again.waitUp(), again.output().constData());
    QVERIFY(!again.caFile().isEmpty());
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), again.caFile(), Settings::SessionStore);
    Metadata::JSONClient client(Util::Credentials(QStringLiteral("demo"), again.password(QStringLiteral("demo"))));
    client.pointAt(QHostAddress(QHostAddress::LocalHost), again.metadataPort(), 1);
    client.setRetry(false);
    QCOMPARE(client.getLogEntry(entryId, false).comment(), QStringLiteral("Answered just before the power went"));
    Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
    QVERIFY(again.interrupt());
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
