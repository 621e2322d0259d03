// The database accounts the site hands its users (admin RPC operation 18 and
// /service-details/mysql), as the kelm-standin program serves them over real
// sockets: each signed-in user gets an account of its own, and the database
// refuses through it what the REST side refuses the user (another user's log
// entries and settings, clip records without the right to write metadata,
// projects, custom fields), while the writes the user may make still work. One
// table of write, user and the database's answer.

#include "clients/rpc/adminservicedetails.h"
#include "data/clipmetadata.h"
#include "data/markerdata.h"
#include "database/databasetest.h"
#include "database/settingsstore.h"
#include "database/sqlcapture.h"
#include "database/sqlcustommetadata.h"
#include "database/sqllogging.h"
#include "support/mariadbserver.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include "rawadmin.h"
#include "rawhttp.h"

using namespace RawHttp;
using TestSupport::MariaDbServer;

namespace {

// The two sign-in names the tests work with. startSite has them written out again in its patterns,
// and resolve and the writes tests use them as "self" and "other", so a changed name has to be
// changed in those places too.
const QString demoUser = QStringLiteral("demo");
const QString viewer = QStringLiteral("viewer");

//! What the client writes through its database connection in a session.
enum class ClientWrite { Settings, Capture, CaptureMarker, OwnEntryCustomValue, OthersEntryCustomValue, EntriesMoved };

//! Runs \a work on a thread of its own, whose database connection opens with
//! the parameters set when it starts.
void onWorker(const std::function<void()> &work)
{
    // The wait makes this call synchronous. The lambdas passed in capture the caller's locals by
    // reference and write their results there, so those locals must outlive the thread, and the
    // caller may read them as soon as onWorker returns.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

} // namespace

// Lets QTest keep the enum in a QVariant, which addColumn and QFETCH need for the "write" column.
// The macro has to stand at global scope, after the enum and before its first use in a data table.
Q_DECLARE_METATYPE(ClientWrite)

class TestSiteDbAccounts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration, and some depend on it:
    // settingsStoreUnderOwnAccount looks at what writes left behind, and the restart test comes
    // last because it replaces the accounts, alters the users' rights and renames the viewer's
    // record.
    void initTestCase();
    void cleanupTestCase();
    void eachUserHasAnAccountOfItsOwn_data();
    void eachUserHasAnAccountOfItsOwn();
    void writes_data();
    void writes();
    void settingsStoreUnderOwnAccount();
    void clientWritesUnderTheUsersAccount_data();
    void clientWritesUnderTheUsersAccount();
    void accountOutlivesASignOutAndASecondSignIn();
    void passwordsAreNeitherLoggedNorKept();
    void restartMakesNewAccountsAndRightsHoldAtTheNextStatement();

private:
    //! Starts the site over the kept data folder and takes its users' passwords,
    //! ports and database accounts; false (with what it printed) when it did not come up.
    bool startSite(QByteArray *out);
    void stopSite();
    //! What the site logged so far.
    QByteArray siteLog() const
    {
        // startSite opens this file for appending, so after a restart it holds the output of both
        // runs. A file that cannot be opened reads as empty, which is enough for a failure
        // message.
        QFile file(m_dir.filePath(QStringLiteral("site.err")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Any name other than the viewer's gets demo's password, so callers with an empty user must
    // skip this call, as rest and rpcDetails do.
    QString password(const QString &user) const { return user == viewer ? m_viewerPassword : m_demoPassword; }
    RawReply rest(quint16 port, const QString &user, const QByteArray &method, const QByteArray &path,
                  const QByteArray &body = QByteArray());
    //! The details /service-details/mysql gives \a user (none: not signed in).
    iadmin::ServiceDetails restDetails(const QString &user, int *status);
    //! The details operation 18 gives \a user after its login.
    iadmin::ServiceDetails rpcDetails(const QString &user, bool *refused);
    //! Runs \a statements as \a user's account in one transaction that is rolled
    //! back; the server's error text of the first refused one, else empty.
    QString asUser(const QString &user, const QStringList &statements);
    //! Fills in the other user's name ("{other}"), its log entry and the caller's own.
    QByteArray resolve(const QString &user, QByteArray text) const;

    // Holds the site's data folder, its log and the client settings it writes. It lives as long as
    // the test object, so a second startSite finds the data of the first. Being declared before
    // m_site, it is destroyed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_site;
    QString m_demoPassword;
    QString m_viewerPassword;
    // Keyed "admin-rpc", "admin" and "metadata". The site is started with port 0 throughout, so
    // the numbers may differ after a restart and are read anew by each startSite.
    QMap<QString, int> m_ports;
    QString m_caFile;
    // The database account of each user as REST gave it at the last start. asUser signs in with
    // what stands here, not with details fetched later; the restart test relies on that when it
    // swaps former accounts in for a moment.
    QHash<QString, iadmin::ServiceDetails> m_accounts;
    // Log entry ids, kept as the digits the site replied with so that resolve can put them
    // straight into SQL text. They are set once in initTestCase and stay valid over the restart.
    QByteArray m_demoEntry;
    QByteArray m_viewerEntry;
    // Counts the connections asUser opens, so that each gets a name of its own: "accounts-1",
    // "accounts-2" and so on.
    int m_connections = 0;
};

void TestSiteDbAccounts::initTestCase()
{
    QVERIFY(DatabaseTest::connectToServer());
    QVERIFY(DatabaseTest::resetServer());
    // The site keeps its records in this database. Dropping it before the start means that no
    // users or rights of an earlier run carry over.
    QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
    QVERIFY(m_dir.isValid());
    QByteArray out;
    QVERIFY2(startSite(&out), (out + siteLog()).constData());
    // A log entry of each user, made as the client makes them.
    for (const QString &user : { demoUser, viewer }) {
        // Both entries are put on the same capture on purpose. The later test that moves log
        // entries needs another user's entry beside the caller's own, and counts two entries on
        // that capture afterwards.
        const RawReply made = rest(quint16(m_ports.value(QStringLiteral("metadata"))), user, "POST", "/log_entries",
                                   "{\"capture_id\":104,\"comment\":\"made by " + user.toUtf8() + "\"}");
        QCOMPARE(made.status, 200);
        (user == demoUser ? m_demoEntry : m_viewerEntry) = made.body.trimmed();
    }
    // The reply's body is the new entry's id. toInt gives 0 for text that is not a number, so this
    // also catches a reply of 200 that carries something else.
    QVERIFY(m_demoEntry.toInt() > 0 && m_viewerEntry.toInt() > 0);
    // Both users' settings rows (the site offers them their media space).
    for (const QString &user : { demoUser, viewer })
        QVERIFY(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM settings.settings_values v JOIN "
                                                     "settings.users u ON u.user_id = v.user_id WHERE u.user = '%1'")
                                          .arg(user))
                    .toInt()
                > 0);
}

void TestSiteDbAccounts::cleanupTestCase()
{
    // The site goes first, so that it no longer works on the database while its triggers and
    // accounts are dropped. Qt Test calls this slot even if initTestCase failed, and stopSite
    // copes with a site that was not started.
    stopSite();
    // The next tests of the shared server find it as the fixture made it: no
    // checks on the clients' tables, no users' accounts.
    QStringList statements;
    QSqlQuery query(MariaDbServer::openSide(QStringLiteral("accounts-cleanup")));
    // The names are gathered first and dropped together at the end, so nothing is removed while
    // the result is still being read. The escaped underscores match a literal underscore;
    // unescaped, each would match any one character in LIKE.
    QVERIFY(query.exec(QStringLiteral("SELECT TRIGGER_SCHEMA, TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                                      "TRIGGER_NAME LIKE 'kelm\\_site\\_check\\_%'")));
    while (query.next())
        statements << QStringLiteral("DROP TRIGGER `%1`.`%2`").arg(query.value(0).toString(), query.value(1).toString());
    // An account in MariaDB is a pair of user and host, so both columns are read and both go into
    // DROP USER. The prefix is the one eachUserHasAnAccountOfItsOwn expects of the names the site
    // makes.
    QVERIFY(query.exec(QStringLiteral("SELECT User, Host FROM mysql.user WHERE User LIKE 'kelm\\_u\\_%'")));
    while (query.next())
        statements << QStringLiteral("DROP USER '%1'@'%2'").arg(query.value(0).toString(), query.value(1).toString());
    statements << QStringLiteral("DROP DATABASE IF EXISTS kelm_site");
    QVERIFY(MariaDbServer::exec(statements));
}

bool TestSiteDbAccounts::startSite(QByteArray *out)
{
    const QString config = m_dir.filePath(QStringLiteral("join/client.ini"));
    m_site = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The server's password travels in the environment, and the command line names just the
    // variable that holds it. That keeps it out of the process list.
    environment.insert(QStringLiteral("KELM_ACCOUNTS_DB_PASSWORD"), MariaDbServer::password());
    m_site->setProcessEnvironment(environment);
    // What the site logs, kept to be read through.
    m_site->setStandardErrorFile(m_dir.filePath(QStringLiteral("site.err")), QIODevice::Append);
    QStringList options{ QStringLiteral("--data"), m_dir.filePath(QStringLiteral("site")),
                         QStringLiteral("--db-host"), MariaDbServer::host(),
                         QStringLiteral("--db-port"), QString::number(MariaDbServer::port()),
                         QStringLiteral("--db-user"), MariaDbServer::user(),
                         QStringLiteral("--db-password-env"), QStringLiteral("KELM_ACCOUNTS_DB_PASSWORD"),
                         QStringLiteral("--client-config"), config };
    // Port 0 leaves the choice of a free port to the system, so runs side by side do not collide.
    // The numbers chosen are learnt further down from the client settings the site writes.
    for (const char *option : { "--port", "--rest-port", "--services-port", "--metadata-port", "--search-port",
                                "--files-port", "--ingest-port", "--ingest-rest-port" })
        options << QLatin1String(option) << QStringLiteral("0");
    m_site->start(QStringLiteral(KELM_BINARY_DIR "/tools/standin/kelm-standin"), options);
    if (!m_site->waitForStarted(10000))
        return false;
    // Group 1 is the password: from a line with sign in as "demo" with the password "abc" it takes
    // abc. The closing quote is part of the pattern, so a password that has arrived in part does
    // not match yet.
    const QRegularExpression demoLine(QStringLiteral("sign in as \"demo\" with the password \"([^\"]+)\""));
    const QRegularExpression viewerLine(QStringLiteral("\"viewer\" with the password \"([^\"]+)\""));
    // Ten minutes for the site to fill its database and print both lines. The loop also ends as
    // soon as the process is gone, so a site that fails at its start does not use up the time.
    QDeadlineTimer deadline(600000);
    while (!(demoLine.match(QString::fromUtf8(*out)).hasMatch() && viewerLine.match(QString::fromUtf8(*out)).hasMatch())
           && !deadline.hasExpired() && m_site->state() == QProcess::Running) {
        // Waits at most a second, so the deadline and the process state are looked at again even
        // when nothing is printed. Output is added to one buffer and matched as a whole, which
        // lets a line arrive in pieces.
        m_site->waitForReadyRead(1000);
        *out += m_site->readAllStandardOutput();
    }
    // captured(1) is empty when nothing matched, so a loop that ended by the deadline or by the
    // process exiting turns into a false return just below.
    m_demoPassword = demoLine.match(QString::fromUtf8(*out)).captured(1);
    m_viewerPassword = viewerLine.match(QString::fromUtf8(*out)).captured(1);
    if (m_demoPassword.isEmpty() || m_viewerPassword.isEmpty())
        return false;
    // Read once the password lines are out, so this relies on the site having written its client
    // settings before it prints them. A missing port would read as 0.
    QSettings settings(config, QSettings::IniFormat);
    m_ports.insert(QStringLiteral("admin-rpc"), settings.value(QStringLiteral("admin-qrpc-port")).toInt());
    for (const char *kind : { "admin", "metadata" })
        m_ports.insert(QLatin1String(kind), settings.value(QStringLiteral("service-ports/") + QLatin1String(kind)).toInt());
    // rest checks the site's TLS certificate with this file, so without it no request could be
    // made and the start counts as failed.
    m_caFile = settings.value(QStringLiteral("http/tls-ca-file")).toString();
    if (!QFile::exists(m_caFile))
        return false;
    // Takes the accounts of this run in place of an earlier run's. Since each restDetails call
    // signs in with the password just read, a status of 200 also shows that the password works and
    // that the admin service answers.
    for (const QString &user : { demoUser, viewer }) {
        int status = 0;
        m_accounts.insert(user, restDetails(user, &status));
        if (status != 200)
            return false;
    }
    return true;
}

void TestSiteDbAccounts::stopSite()
{
    // terminate asks the site to end by itself and gives it 20 seconds; kill is the fallback. The
    // last wait lets a killed process finish before the object is destroyed, and returns at once
    // if it has already ended. Calling this with no site is harmless, as the pointer is tested
    // first.
    if (m_site) {
        m_site->terminate();
        if (!m_site->waitForFinished(20000))
            m_site->kill();
        m_site->waitForFinished(5000);
    }
    m_site.reset();
}

RawReply TestSiteDbAccounts::rest(quint16 port, const QString &user, const QByteArray &method, const QByteArray &path,
                                  const QByteArray &body)
{
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\n";
    // An empty user leaves the header out altogether, which is how the test of a caller who is not
    // signed in gets its 401. Otherwise the credentials go along with each request, so no session
    // state is kept between calls.
    if (!user.isEmpty())
        request += "Authorization: " + basic(user, password(user)) + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return tlsRequest(port, request, m_caFile);
}

iadmin::ServiceDetails TestSiteDbAccounts::restDetails(const QString &user, int *status)
{
    // The status is handed out before the body is looked at, so callers can tell a refusal from an
    // account. With any status other than 200 they get default-constructed details.
    const RawReply reply = rest(quint16(m_ports.value(QStringLiteral("admin"))), user, "GET", "/service-details/mysql");
    *status = reply.status;
    const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
    iadmin::ServiceDetails details;
    if (reply.status != 200)
        return details;
    details.address = QHostAddress(object.value(QStringLiteral("address")).toString());
    details.port = quint16(object.value(QStringLiteral("port")).toInt());
    details.username = object.value(QStringLiteral("username")).toString();
    details.password = object.value(QStringLiteral("password")).toString();
    return details;
}

iadmin::ServiceDetails TestSiteDbAccounts::rpcDetails(const QString &user, bool *refused)
{
    RawAdmin::RawAdminConnection admin;
    iadmin::ServiceDetails details;
    *refused = true;
    // refused was set to true above and is cleared only after a reply with status 0. A connection
    // that does not open, a failed login and a refused call therefore all come back as refused,
    // with empty details.
    if (!admin.open(quint16(m_ports.value(QStringLiteral("admin-rpc")))))
        return details;
    // With an empty user the login is skipped and operation 18 is sent on a connection nobody has
    // signed in on.
    if (!user.isEmpty() && admin.login(user, password(user)).status != 0)
        return details;
    const RawAdmin::Reply reply = admin.call(18);
    if (!reply.received || reply.status != 0)
        return details;
    *refused = false;
    QDataStream in(reply.body);
    in >> details;
    return details;
}

QByteArray TestSiteDbAccounts::resolve(const QString &user, QByteArray text) const
{
    const bool isViewer = user == viewer;
    // The braces belong to the keys, so "{other}" does not match inside "{otherentry}" and the
    // order of the replacements does not matter. For the viewer, "{other}" becomes demo and
    // "{ownentry}" the id of the viewer's entry; for demo it is the other way round. Other text in
    // braces, such as a custom field's uuid, stays as it is.
    text.replace("{otherentry}", isViewer ? m_demoEntry : m_viewerEntry);
    text.replace("{ownentry}", isViewer ? m_viewerEntry : m_demoEntry);
    text.replace("{other}", (isViewer ? demoUser : viewer).toUtf8());
    text.replace("{own}", user.toUtf8());
    return text;
}

QString TestSiteDbAccounts::asUser(const QString &user, const QStringList &statements)
{
    // A user that is not in m_accounts would give default details here, so startSite must have
    // succeeded before any call.
    const iadmin::ServiceDetails details = m_accounts.value(user);
    const QString name = QStringLiteral("accounts-%1").arg(++m_connections);
    QString error;
    {
        // The handle and the query live in a block of their own. removeDatabase below must run
        // after both are gone, since Qt warns about a connection still in use and its queries stop
        // working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(details.address.toString());
        db.setPort(details.port);
        db.setUserName(details.username);
        db.setPassword(details.password);
        if (!db.open()) {
            // The prefix tells a failed sign-in from a refused statement. The restart test looks
            // for exactly these words.
            error = QStringLiteral("cannot connect: ") + db.lastError().text();
        } else {
            QSqlQuery query(db);
            // The transaction lets each table row start from the same data: ids such as 990002 can
            // be inserted by the viewer and then again by demo, and removing a log entry does not
            // take it from the tests that follow.
            query.exec(QStringLiteral("START TRANSACTION"));
            for (const QString &statement : statements) {
                if (!query.exec(QString::fromUtf8(resolve(user, statement.toUtf8())))) {
                    // The server's own text carries the "Forbidden: " message the tests look for.
                    // text() steps in if that is empty, so a failed statement is not taken for an
                    // allowed one.
                    error = query.lastError().databaseText();
                    if (error.isEmpty())
                        error = query.lastError().text();
                    // The first refusal ends the list. In a row of two statements the second needs
                    // the row the first one made, so going on would show nothing.
                    break;
                }
            }
            // Runs after a refusal as well, because a failed statement undoes just itself and
            // leaves the earlier ones of the list pending.
            query.exec(QStringLiteral("ROLLBACK"));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

void TestSiteDbAccounts::eachUserHasAnAccountOfItsOwn_data()
{
    QTest::addColumn<QString>("user");
    // An empty name stands for a caller who has not signed in; both roads have to turn it away.
    QTest::newRow("none") << QString();
    QTest::newRow("viewer") << viewer;
    QTest::newRow("demo") << demoUser;
}

void TestSiteDbAccounts::eachUserHasAnAccountOfItsOwn()
{
    QFETCH(QString, user);
    int status = 0;
    // The account is asked for over REST and then over RPC, and the two answers must be equal. The
    // second request may thus not change what the first one handed out.
    const iadmin::ServiceDetails byRest = restDetails(user, &status);
    bool refused = false;
    const iadmin::ServiceDetails byRpc = rpcDetails(user, &refused);
    if (user.isEmpty()) {
        QCOMPARE(status, 401);
        QVERIFY(refused);
        return;
    }
    QCOMPARE(status, 200);
    QVERIFY(!refused);
    // The same account on both roads, the user's own: never the clients' shared one.
    QCOMPARE(byRpc, byRest);
    QVERIFY2(byRest.username.startsWith(QLatin1String("kelm_u_")), qPrintable(byRest.username));
    QVERIFY(byRest.username != MariaDbServer::user());
    QVERIFY(!byRest.password.isEmpty() && byRest.password != MariaDbServer::password());
    const QString other = user == viewer ? demoUser : viewer;
    // The other user's account is the one taken at the start, so this compares two users of the
    // same run and would fail if the site gave both the same login.
    QVERIFY(m_accounts.value(other).username != byRest.username);
    // asUser signs in with the details startSite stored, not with those just fetched. An empty
    // result therefore shows that the earlier details still open after two more requests, and that
    // the user may read the log.
    QCOMPARE(asUser(user, { QStringLiteral("SELECT COUNT(*) FROM quillmere.logging") }), QString());
}

// Each row says what one user may do through the account. The statements are written once with
// placeholders and turned into "own" and "other" per user by resolve when they run. So one row
// covers both directions, such as the viewer changing demo's entry and demo changing the viewer's.
void TestSiteDbAccounts::writes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("allowed");
    // These subselects are filled in twice: arg puts them in place of %1 while the table is built,
    // and resolve replaces the "{other}" or "{own}" inside them when the statement runs.
    const QString otherSettings = QStringLiteral("(SELECT user_id FROM settings.users WHERE user = '{other}')");
    const QString own = QStringLiteral("(SELECT user_id FROM settings.users WHERE user = '{own}')");
    // The answers for the two users are kept apart because they differ: demo may touch the
    // viewer's log entries, yet neither may touch the other's settings.
    struct Row
    {
        const char *name;
        QStringList statements;
        bool viewerMay;
        bool demoMay;
    };
    // Where a row has two statements, the first makes something for the second to act on and must
    // itself be allowed. Marker 990002 gets a row without values and then its first values, which
    // the viewer may do; marker 990003 already holds 'a', and changing that to 'b' is refused.
    // Adding 990000 to an entry's id names an entry that does not exist: 7 becomes 990007. A
    // revision of 4 may become 5, and a missing one 1, but the viewer may not set it to 0 or
    // change another column along with it.
    const QList<Row> rows{
        { "another's log entry changed",
          { QStringLiteral("UPDATE quillmere.logging SET comment = 'rewritten' WHERE entry_id = {otherentry}") },
          false, true },
        { "another's log entry removed", { QStringLiteral("DELETE FROM quillmere.logging WHERE entry_id = {otherentry}") },
          false, true },
        { "another's log entry's custom values",
          { QStringLiteral("INSERT INTO kelm_custom.link_custom_log_entry_data (log_entry_id) VALUES ({otherentry})") },
          false, true },
        // Values planted for an entry not made yet would show in the entry of
        // whoever makes it next.
        { "custom values of an entry not made yet",
          { QStringLiteral("INSERT INTO kelm_custom.link_custom_log_entry_data (log_entry_id, cf_text) "
                           "VALUES ({otherentry} + 990000, 'planted')") },
          false, true },
        { "own log entry's custom values moved to an entry not made yet",
          { QStringLiteral("INSERT IGNORE INTO kelm_custom.link_custom_log_entry_data (log_entry_id) VALUES ({ownentry})"),
            QStringLiteral("UPDATE kelm_custom.link_custom_log_entry_data SET log_entry_id = {ownentry} + 990000 "
                           "WHERE log_entry_id = {ownentry}") },
          false, true },
        { "another's settings user taken over by REPLACE",
          { QStringLiteral("REPLACE INTO settings.users (user_id, user) SELECT user_id, '{own}' FROM settings.users "
                           "WHERE user = '{other}'") },
          false, false },
        { "another's log entry changed through a join",
          { QStringLiteral("UPDATE quillmere.logging l JOIN quillmere.logging m ON m.entry_id = l.entry_id "
                           "SET l.comment = 'joined' WHERE l.entry_id = {otherentry}") },
          false, true },
        { "another's log entry's custom values replaced",
          { QStringLiteral("REPLACE INTO kelm_custom.link_custom_log_entry_data (log_entry_id, cf_text) "
                           "VALUES ({otherentry}, 'replaced')") },
          false, true },
        { "another's settings changed by INSERT ... ON DUPLICATE KEY UPDATE",
          { QStringLiteral("INSERT INTO settings.settings_values (user_id, key_id, setting_value) SELECT v.user_id, "
                           "v.key_id, 'x' FROM settings.settings_values v WHERE v.user_id = %1 "
                           "ON DUPLICATE KEY UPDATE setting_value = 'x'").arg(otherSettings) },
          false, false },
        { "sequence made", { QStringLiteral("INSERT INTO kelm_bins.sequences (asset_id) VALUES (1)") }, false, true },
        { "media space moved", { QStringLiteral("UPDATE quillmere.media_spaces SET media_space_server = 'elsewhere'") },
          false, false },
        { "own log entry changed",
          { QStringLiteral("UPDATE quillmere.logging SET comment = 'mine' WHERE entry_id = {ownentry}") }, true, true },
        { "own log entry removed", { QStringLiteral("DELETE FROM quillmere.logging WHERE entry_id = {ownentry}") },
          true, true },
        { "own log entry's custom values",
          { QStringLiteral("INSERT INTO kelm_custom.link_custom_log_entry_data (log_entry_id) VALUES ({ownentry})") },
          true, true },
        { "new log row", { QStringLiteral("INSERT INTO quillmere.logging (chain_id, comment) VALUES (NULL, 'new')") },
          true, true },
        { "capture marker made",
          { QStringLiteral("INSERT INTO quillmere.markers (chain_id, time, comment) VALUES (NULL, '10:00:00:00', 'm')") },
          true, true },
        { "new capture marker's custom values filled in",
          { QStringLiteral("INSERT INTO kelm_custom.link_custom_marker_data (marker_id) VALUES (990002)"),
            QStringLiteral("UPDATE kelm_custom.link_custom_marker_data SET cf_text = 'v', cf_int = 3 WHERE marker_id = 990002") },
          true, true },
        { "capture marker's custom values changed",
          { QStringLiteral("INSERT INTO kelm_custom.link_custom_marker_data (marker_id, cf_text) VALUES (990003, 'a')"),
            QStringLiteral("UPDATE kelm_custom.link_custom_marker_data SET cf_text = 'b' WHERE marker_id = 990003") },
          false, true },
        { "capture marker's custom values moved to another marker",
          { QStringLiteral("INSERT INTO kelm_custom.link_custom_marker_data (marker_id) VALUES (990004)"),
            QStringLiteral("UPDATE kelm_custom.link_custom_marker_data SET marker_id = 990005 WHERE marker_id = 990004") },
          false, true },
        { "clip's revision raised",
          { QStringLiteral("UPDATE quillmere.assets SET last_modified = NOW(), revision = IF(revision IS NULL OR "
                           "revision < 1, 1, revision + 1)") },
          true, true },
        { "clip's revision raised with its header changed",
          { QStringLiteral("UPDATE quillmere.assets SET revision = IF(revision IS NULL OR revision < 1, 1, revision + 1), "
                           "comments = 'changed'") },
          false, true },
        { "clip's revision set back", { QStringLiteral("UPDATE quillmere.assets SET revision = 0") }, false, true },
        { "another's settings removed",
          { QStringLiteral("DELETE FROM settings.settings_values WHERE user_id = %1").arg(otherSettings) }, false, false },
        { "another's settings changed",
          { QStringLiteral("UPDATE settings.settings_values SET setting_value = 'x' WHERE user_id = %1").arg(otherSettings) },
          false, false },
        { "another's settings user renamed",
          { QStringLiteral("UPDATE settings.users SET user = 'renamed' WHERE user = '{other}'") }, false, false },
        { "a settings user of another name",
          { QStringLiteral("INSERT INTO settings.users (user) VALUES ('somebody')") }, false, false },
        { "settings key removed (every user's values with it)",
          { QStringLiteral("DELETE FROM settings.settings_keys") }, false, false },
        { "new settings key", { QStringLiteral("INSERT INTO settings.settings_keys (keystring) VALUES ('test/new')") },
          true, true },
        { "clip renamed", { QStringLiteral("UPDATE quillmere.clip_meta_data SET clipname = 'renamed'") }, false, true },
        { "clip removed", { QStringLiteral("DELETE FROM quillmere.clips WHERE clip_id = 5") }, false, true },
        { "asset header changed", { QStringLiteral("UPDATE quillmere.assets SET comments = 'changed'") }, false, true },
        { "capture made", { QStringLiteral("INSERT INTO quillmere.chains (project) VALUES ('made')") }, false, true },
        { "custom field made",
          { QStringLiteral("INSERT INTO kelm_custom.custom_fields (custom_field_uuid, column_key, type, extends) "
                           "VALUES ('{5e1d0000-0000-4000-8000-0000000000ff}', 'cf_text', 'text', 0)") },
          false, true },
        { "project item made", { QStringLiteral("INSERT INTO kelm_bins.link_project_items (project_id) VALUES (1)") },
          false, true },
        { "site renamed", { QStringLiteral("UPDATE quillmere.sites SET name = 'renamed'") }, false, false },
        { "schema version changed", { QStringLiteral("UPDATE quillmere.version SET major = major + 1") }, false, false },
    };
    // Each entry yields two data rows, tagged for instance "sequence made, viewer" and "sequence
    // made, demo", so a failure names both the write and the user.
    for (const Row &row : rows) {
        QTest::addRow("%s, viewer", row.name) << viewer << row.statements << row.viewerMay;
        QTest::addRow("%s, demo", row.name) << demoUser << row.statements << row.demoMay;
    }
    // Each user's own settings rows, as the client's settings store writes them.
    for (const QString &user : { viewer, demoUser }) {
        QTest::addRow("own settings changed, %s", qPrintable(user))
            << user << QStringList{ QStringLiteral("UPDATE settings.settings_values SET setting_value = 'x' WHERE user_id = %1").arg(own) }
            << true;
        QTest::addRow("own settings removed, %s", qPrintable(user))
            << user << QStringList{ QStringLiteral("DELETE FROM settings.settings_values WHERE user_id = %1").arg(own) }
            << true;
        // The key has to exist before the value, because the second statement looks up its key_id
        // by the key's text. The rollback in asUser removes both again, so the same key can be
        // added for the second user.
        QTest::addRow("own settings added, %s", qPrintable(user))
            << user
            << QStringList{ QStringLiteral("INSERT INTO settings.settings_keys (keystring) VALUES ('test/own')"),
                            QStringLiteral("INSERT INTO settings.settings_values (user_id, key_id, setting_value) "
                                           "SELECT %1, key_id, 'v' FROM settings.settings_keys WHERE keystring = 'test/own'")
                                .arg(own) }
            << true;
    }
}

void TestSiteDbAccounts::writes()
{
    QFETCH(QString, user);
    QFETCH(QStringList, statements);
    QFETCH(bool, allowed);
    // Each statement must touch a row for its trigger to answer.
    const QString error = asUser(user, statements);
    if (allowed) {
        // An allowed row must run without any error at all, so a misspelt statement shows up here
        // with the server's text.
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        // A refusal has to name the user after "Forbidden: ". A syntax error, a missing table or a
        // failed connection gives other text and so does not pass for one.
        QVERIFY2(error.contains(QLatin1String("Forbidden: ") + user), qPrintable(error.isEmpty() ? QStringLiteral("allowed") : error));
    }
}

// Looks through the test's own server connection at what the rows of writes left behind. It covers
// the allowed writes as well as the refused ones, since asUser is expected to roll both back.
void TestSiteDbAccounts::settingsStoreUnderOwnAccount()
{
    // Nothing of the refused writes stayed: demo's settings and log entry are whole.
    QVERIFY(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM settings.settings_values v JOIN settings.users u "
                                                 "ON u.user_id = v.user_id WHERE u.user = 'demo'"))
                .toInt()
            > 0);
    // Among the rows of writes are some in which demo rewrites its entry's comment or deletes the
    // entry, and both are allowed. Finding the text from initTestCase again shows that they were
    // undone.
    QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT comment FROM quillmere.logging WHERE entry_id = %1")
                                       .arg(QString::fromLatin1(m_demoEntry)))
                 .toString(),
             QStringLiteral("made by demo"));
}

void TestSiteDbAccounts::clientWritesUnderTheUsersAccount_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<ClientWrite>("write");
    QTest::addColumn<bool>("allowed");
    // There is no column for demo, as the loop below enters true for it in each row; only the
    // viewer's answer varies.
    struct Row
    {
        const char *name;
        ClientWrite write;
        bool viewerMay;
    };
    const QList<Row> rows{
        { "settings saved", ClientWrite::Settings, true },
        { "capture made", ClientWrite::Capture, false },
        { "capture marker", ClientWrite::CaptureMarker, true },
        { "own log entry's custom value", ClientWrite::OwnEntryCustomValue, true },
        { "another's log entry's custom value", ClientWrite::OthersEntryCustomValue, false },
        { "log entries moved to another capture", ClientWrite::EntriesMoved, false },
    };
    for (const Row &row : rows) {
        QTest::addRow("%s, demo", row.name) << demoUser << row.write << true;
        QTest::addRow("%s, viewer", row.name) << viewer << row.write << row.viewerMay;
    }
}

void TestSiteDbAccounts::clientWritesUnderTheUsersAccount()
{
    QFETCH(QString, user);
    QFETCH(ClientWrite, write);
    QFETCH(bool, allowed);
    // The client's own database code, with its retries on, connected with the
    // account the admin server handed the user.
    QVERIFY(DatabaseTest::connectToServer());
    const iadmin::ServiceDetails account = m_accounts.value(user);
    Database::Connection *connection = Database::Connection::get();
    // Closed before the account is exchanged, so that no session of the fixture's account is
    // carried on. Connections that the worker threads open later take the parameters set here.
    connection->close();
    connection->setHost(account.address);
    connection->setPort(account.port);
    connection->setUser(account.username);
    connection->setPassword(account.password);
    // This goes through the fixture's own account, not the user's, as it prepares what the user
    // then writes to. Each data row runs it again, so the field definitions are deleted first and
    // not added twice.
    QVERIFY(MariaDbServer::exec(
        { QStringLiteral("DELETE FROM kelm_custom.custom_fields WHERE column_key = 'cf_text' AND extends IN (1, 2)"),
          QStringLiteral("INSERT INTO kelm_custom.custom_fields (custom_field_uuid, column_key, type, extends) VALUES "
                         "('{5e1d0000-0000-4000-8000-000000000001}', 'cf_text', 'QString', 1), "
                         "('{5e1d0000-0000-4000-8000-000000000002}', 'cf_text', 'QString', 2)"),
          QStringLiteral("INSERT INTO quillmere.chains (project) VALUES ('client-writes')") }));
    // Capture ids rise, so the highest is the one just inserted. It is the target for the marker
    // and for the log entries moved below.
    const int chain = MariaDbServer::scalar(QStringLiteral("SELECT MAX(chain_id) FROM quillmere.chains")).toInt();
    // The row's tag doubles as the value written, so what is found afterwards can only come from
    // this row. In the capture and marker cases it is also pasted between quotes in a lookup, so
    // the names of those rows must stay free of apostrophes; other rows may have them, as their
    // tag is compared in C++.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const int ownEntry = (user == viewer ? m_viewerEntry : m_demoEntry).toInt();
    const int othersEntry = (user == viewer ? m_demoEntry : m_viewerEntry).toInt();
    const int entriesChain =
        MariaDbServer::scalar(QStringLiteral("SELECT chain_id FROM quillmere.logging WHERE entry_id = %1").arg(ownEntry))
            .toInt();
    // A missing entry or one without a capture reads as 0, and the move below would then have no
    // capture to start from.
    QVERIFY(entriesChain > 0);
    QString table;
    QString key;
    // Kind 1 stands for log entries here: the table and key column it gives are used below with
    // entry ids.
    QVERIFY(SQL::CustomMetaData::tableForKind(1, &table, &key));
    // Empties the list of recorded pauses, so that whatever is in it after the write was caused by
    // the write.
    DatabaseTest::sleeps().take();

    bool stored = false;
    QString found;
    switch (write) {
    case ClientWrite::Settings: {
        Kelm::SettingsStore store(3600000);
        store.setUser(user);
        store.setValue(user, QStringLiteral("test/client-writes"), tag);
        // sync and shutdown both come before the lookup, so the value is searched for after the
        // store has finished with it. The lookup runs on the server connection and sees what
        // really reached the tables.
        store.sync();
        store.shutdown();
        found = MariaDbServer::scalar(
                    QStringLiteral("SELECT v.setting_value FROM settings.settings_values v JOIN settings.users u ON "
                                   "u.user_id = v.user_id JOIN settings.settings_keys k ON k.key_id = v.key_id WHERE "
                                   "u.user = '%1' AND k.keystring = 'test/client-writes'")
                        .arg(user))
                    .toString();
        // Looks for the tag within the stored text and not for equality, so a stored form that
        // wraps the value is accepted too.
        stored = found.contains(tag);
        break;
    }
    case ClientWrite::Capture:
        onWorker([&] {
            Kelm::CaptureData capture;
            capture.setProject(tag);
            capture.setTape(QStringLiteral("T1"));
            // Success needs both a true return and a real id, so a call that reports success
            // without having made a capture counts as not stored.
            stored = SQL::Capture::createCapture(capture) && capture.captureID() > 0;
        });
        // The client's answer has to agree with the table: one row after a success, none after a
        // refusal. A refused capture that left its row behind would fail here.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chains WHERE project = '%1'").arg(tag))
                     .toInt(),
                 stored ? 1 : 0);
        break;
    case ClientWrite::CaptureMarker:
        onWorker([&] {
            Kelm::OldCaptureMarker marker(Media::Timecode(1, 2, 3, 4, Media::FrameRate(25, 1, false)), tag,
                                          QColor(0x10, 0x20, 0x30));
            // The marker goes on the capture made above and its custom value is set before it is
            // added, so marker and value are written by one call. The lookup below joins the two
            // tables, and a marker that lost its value counts as not stored.
            marker.setCaptureID(chain);
            marker.setCustomValue(QStringLiteral("cf_text"), tag);
            stored = Kelm::Marker::addCaptureMarker(marker);
        });
        // The marker with its custom value.
        stored = stored
            && MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.markers m JOIN "
                                                    "kelm_custom.link_custom_marker_data c ON c.marker_id = m.marker_id "
                                                    "WHERE m.comment = '%1' AND c.cf_text = '%1'")
                                         .arg(tag))
                    .toInt()
                == 1;
        break;
    case ClientWrite::OwnEntryCustomValue:
    case ClientWrite::OthersEntryCustomValue: {
        const int entry = write == ClientWrite::OwnEntryCustomValue ? ownEntry : othersEntry;
        int result = 0;
        onWorker([&] { result = CustomMetaDataField::setValue(1, table, key, entry, QStringLiteral("cf_text"), tag); });
        // Only a result of 1 is taken as success. Whatever else setValue returns counts as not
        // stored and is then checked against the table.
        stored = result == 1;
        found = MariaDbServer::scalar(
                    QStringLiteral("SELECT cf_text FROM kelm_custom.%1 WHERE %2 = %3").arg(table, key).arg(entry))
                    .toString();
        // Compares what the client was told with what the column holds. Demo's and the viewer's
        // tags differ, so a value left by the other user's row is not mistaken for this one.
        QCOMPARE(found == tag, stored);
        break;
    }
    case ClientWrite::EntriesMoved:
        // Both users' entries are on the capture: moving them moves another's.
        onWorker([&] {
            // There and back, so an allowed move leaves the entries where the next row expects
            // them. The way back is tried only if the first move succeeded.
            stored = SQL::Logging::moveLogEntriesBetweenCaptures(entriesChain, chain)
                && SQL::Logging::moveLogEntriesBetweenCaptures(chain, entriesChain);
        });
        // Two is right in either case: after an allowed round trip both entries are back, and
        // after a refusal neither has left. A move that took the caller's own entry and stopped at
        // the other's would leave one.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.logging WHERE chain_id = %1 AND "
                                                      "entry_id IN (%2, %3)")
                                           .arg(entriesChain)
                                           .arg(ownEntry)
                                           .arg(othersEntry))
                     .toInt(),
                 2);
        break;
    }
    // A refusal is final: it fails at once, not after the client's retries.
    const QList<int> pauses = DatabaseTest::sleeps().take();
    // The client's connection is put back on the fixture's account before the two checks that
    // follow, so if one of them fails, the next row does not inherit this user's account.
    Database::Connection::get()->close();
    QVERIFY(DatabaseTest::connectToServer());
    QVERIFY2(pauses.isEmpty(), qPrintable(QStringLiteral("%1 pauses").arg(pauses.size())));
    // Compared last, after the pauses, so a write that was repeated is reported as such and not
    // merely as a wrong outcome.
    QCOMPARE(stored, allowed);
}

void TestSiteDbAccounts::accountOutlivesASignOutAndASecondSignIn()
{
    RawAdmin::RawAdminConnection admin;
    QVERIFY(admin.open(quint16(m_ports.value(QStringLiteral("admin-rpc")))));
    // A refused or missing reply gives default details, which do not equal the stored account, so
    // the comparison in the loop fails without a check of its own.
    const auto details = [&admin] {
        const RawAdmin::Reply reply = admin.call(18);
        iadmin::ServiceDetails given;
        if (reply.received && reply.status == 0) {
            QDataStream in(reply.body);
            in >> given;
        }
        return given;
    };
    // Both rounds use one connection. The second login must be given the same account as the
    // first, and the same one startSite got over REST.
    for (int signIn = 0; signIn < 2; ++signIn) {
        QCOMPARE(admin.login(viewer, m_viewerPassword).status, 0);
        QCOMPARE(details(), m_accounts.value(viewer));
        // After operation 5 the connection counts as not signed in, which the refused operation 18
        // on the next line confirms. It also puts the connection back to its starting state for
        // the second round.
        QVERIFY(admin.call(5).received);
        QVERIFY(RawAdmin::refusedForNoLogin(admin.call(18)));
    }
    // The account that was handed out before still opens, and is still checked.
    QCOMPARE(asUser(viewer, { QStringLiteral("SELECT COUNT(*) FROM quillmere.logging") }), QString());
    QVERIFY(asUser(viewer, { QStringLiteral("UPDATE quillmere.logging SET comment = 'x' WHERE entry_id = {otherentry}") })
                .contains(QLatin1String("Forbidden: viewer")));
}

void TestSiteDbAccounts::passwordsAreNeitherLoggedNorKept()
{
    // Nothing the site wrote, its log and data folder and the settings it gives
    // further clients, holds an account's password; nor does the server's own
    // record of the accounts.
    QStringList files{ m_dir.filePath(QStringLiteral("site.err")) };
    // Walks the whole temporary folder, hidden files included, so files the site adds later in its
    // data folder are searched without being listed here.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The log is in the list twice, once by name and once from the walk. More than two therefore
    // means that at least one further file was found and the search is not about the log alone.
    QVERIFY(files.size() > 2);
    for (const QString &user : { demoUser, viewer }) {
        const QByteArray secret = m_accounts.value(user).password.toUtf8();
        // A short secret could turn up in a file by chance, and an empty one is contained in any
        // text, so the length is checked before the search.
        QVERIFY(secret.size() >= 20);
        for (const QString &path : qAsConst(files)) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY2(!file.readAll().contains(secret), qPrintable(path));
        }
        // arg replaces just the %1 in the middle, so the pattern becomes the password with a % on
        // either side and matches it anywhere in the account's record. A count of 0 is what
        // passes.
        QVERIFY(!MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.global_priv WHERE Priv LIKE '%%1%'")
                                           .arg(QString::fromUtf8(secret)))
                     .toInt());
    }
}

void TestSiteDbAccounts::restartMakesNewAccountsAndRightsHoldAtTheNextStatement()
{
    // A copy, because startSite below overwrites m_accounts with the accounts of the new run.
    const QHash<QString, iadmin::ServiceDetails> former = m_accounts;
    // The site is stopped before its records are edited directly, and the new run then starts with
    // the changed record. The flag is what lets demo change the viewer's rights over REST further
    // down.
    stopSite();
    // An administrator's doing while the site was down: demo may change others' rights.
    QVERIFY(MariaDbServer::exec(QStringLiteral("UPDATE kelm_site.records SET body = JSON_SET(body, "
                                               "'$.is_administrator', true) WHERE collection = 'users' AND "
                                               "JSON_VALUE(body, '$.username') = 'demo'")));
    QByteArray out;
    QVERIFY2(startSite(&out), (out + siteLog()).constData());
    for (const QString &user : { demoUser, viewer }) {
        // The account keeps its name over a restart while its password is replaced, so details
        // handed out by an earlier run stop working.
        QCOMPARE(m_accounts.value(user).username, former.value(user).username);
        QVERIFY(m_accounts.value(user).password != former.value(user).password);
        // The former run's password opens nothing.
        const QHash<QString, iadmin::ServiceDetails> current = m_accounts;
        // asUser takes its login from m_accounts, so the former accounts are put there for one
        // call and the current ones restored after it. SELECT 1 needs no table, so the error
        // expected is that of the sign-in itself.
        m_accounts = former;
        QVERIFY(asUser(user, { QStringLiteral("SELECT 1") }).startsWith(QLatin1String("cannot connect")));
        m_accounts = current;
    }
    // The site addresses users by the id of their record, and this is the one for the path
    // "/users/<id>" used below.
    const int viewerId = MariaDbServer::scalar(QStringLiteral("SELECT id FROM kelm_site.records WHERE collection = "
                                                              "'users' AND JSON_VALUE(body, '$.username') = 'viewer'"))
                             .toInt();
    QVERIFY(viewerId > 0);
    // One session of the viewer's, open while its rights change.
    const iadmin::ServiceDetails account = m_accounts.value(viewer);
    // Opened directly and not through asUser, which makes a new connection for each call. Keeping
    // one session open shows that changed rights take effect in it without signing in again.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("viewer-session"));
    db.setHostName(account.address.toString());
    db.setPort(account.port);
    db.setUserName(account.username);
    db.setPassword(account.password);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    // Sets each name to itself: the rows are still matched, so their update triggers run, but the
    // data stays as it was and no rollback is needed.
    const QString rename = QStringLiteral("UPDATE quillmere.clip_meta_data SET clipname = clipname");
    const auto renamed = [&db, &rename] {
        QSqlQuery query(db);
        return query.exec(rename) ? QString() : query.lastError().databaseText();
    };
    const quint16 metadataPort = quint16(m_ports.value(QStringLiteral("metadata")));
    const QByteArray path = "/users/" + QByteArray::number(viewerId);
    // The starting point: the viewer has no right to write metadata yet, so the success in the
    // first round of the loop comes from the grant.
    QVERIFY(renamed().contains(QLatin1String("Forbidden: viewer")));
    // First the right is granted, then taken away. features and group_features get the same list
    // in each round, so the right does not remain through the group when the user's own list is
    // emptied.
    for (const char *features : { "[\"meta_data_writes\"]", "[]" }) {
        const bool granted = qstrcmp(features, "[]") != 0;
        const QByteArray body = "{\"features\":" + QByteArray(features) + ",\"group_features\":" + features + "}";
        QCOMPARE(rest(metadataPort, demoUser, "PUT", path, body).status, 200);
        // Both roads answer alike, at once.
        QCOMPARE(rest(metadataPort, viewer, "PUT", "/metadata/1", "{}").status == 403, !granted);
        // An empty text means the statement ran. It must in the first round and must not in the
        // second, on the session that was open all along.
        QCOMPARE(renamed().isEmpty(), granted);
    }
    // A project that has an owner is arranged by its owner, on both roads, also
    // by a user who may make projects.
    const RawReply made = rest(metadataPort, demoUser, "POST", "/projects", "{\"name\":\"Demo's own\"}");
    QCOMPARE(made.status, 200);
    const QByteArray project = made.body.trimmed();
    QVERIFY(project.toInt() > 0);
    // The viewer now holds the right to make projects and, after the loop, not the one to write
    // metadata. The refusals below thus come from who owns the project or from the kind of row,
    // not from a lack of project rights.
    QCOMPARE(rest(metadataPort, demoUser, "PUT", path, "{\"features\":[\"create_projects\"]}").status, 200);
    const QString item = QStringLiteral("INSERT INTO kelm_bins.link_project_items (project_id) VALUES (%1)");
    QCOMPARE(rest(metadataPort, viewer, "POST", "/project_entries", "{\"project_id\":" + project + "}").status, 403);
    QVERIFY(asUser(viewer, { item.arg(QString::fromLatin1(project)) }).contains(QLatin1String("Forbidden: viewer")));
    // The very statement refused to the viewer goes through for demo, who made the project, so the
    // refusal was about the user and not about the row.
    QCOMPARE(asUser(demoUser, { item.arg(QString::fromLatin1(project)) }), QString());
    const RawReply viewers = rest(metadataPort, viewer, "POST", "/projects", "{\"name\":\"The viewer's own\"}");
    QCOMPARE(viewers.status, 200);
    // The counterpart: in a project of its own the viewer may add items. The same insert is tried
    // again after the rename below, where it must fail.
    QCOMPARE(asUser(viewer, { item.arg(QString::fromUtf8(viewers.body.trimmed())) }), QString());
    // A sequence is edited material: the right to make projects makes none.
    QCOMPARE(rest(metadataPort, viewer, "POST", "/sequences", "{\"name\":\"cut\"}").status, 403);
    // Run for both users: the viewer is refused in spite of its right to make projects, while
    // demo's success shows that the rows themselves are valid.
    for (const char *sequenceRow : { "INSERT INTO kelm_bins.sequences (asset_id) VALUES (NULL)",
                                     "INSERT INTO kelm_bins.playlist_extended_entries (type) VALUES (1)" }) {
        QVERIFY2(asUser(viewer, { QLatin1String(sequenceRow) }).contains(QLatin1String("Forbidden: viewer")), sequenceRow);
        QCOMPARE(asUser(demoUser, { QLatin1String(sequenceRow) }), QString());
    }
    // A user whose record is renamed holds no record's rights under its sign-in
    // name, on either road; what it logged stays its own.
    QCOMPARE(rest(metadataPort, demoUser, "PUT", path, "{\"username\":\"viewer-renamed\"}").status, 200);
    // The expected answer is 403 and not 401: the old name and password still sign in, but no
    // rights are found for that name. The same request was answered with 200 before the rename.
    QCOMPARE(rest(metadataPort, viewer, "POST", "/projects", "{\"name\":\"After the rename\"}").status, 403);
    QVERIFY(asUser(viewer, { item.arg(QString::fromUtf8(viewers.body.trimmed())) })
                .contains(QLatin1String("Forbidden: viewer")));
    // An entry belongs to the name it was logged under, so this update needs no right from the
    // renamed record and still runs.
    QCOMPARE(asUser(viewer, { QStringLiteral("UPDATE quillmere.logging SET comment = 'mine' WHERE entry_id = {ownentry}") }),
             QString());
    // Qt wants no handle left when a connection is removed. The lambda above holds a reference to
    // db and not a copy, so emptying db lets go of the last one in this function.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("viewer-session"));
}

// A main function with a QCoreApplication, which the process and the SQL driver need, but without
// a GUI, so the test runs with no display. The moc output is included below because the class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSiteDbAccounts)
#include "tst_sitedbaccounts.moc"
