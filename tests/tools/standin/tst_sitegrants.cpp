// The kept database of a run (mariadb-fixture.sh open, as the run command makes
// it), spoken to as its two users: the clients' one, which the admin server
// hands every signed-in client, reads and writes rows and changes no table; the
// site's own makes its schema's tables, the checking triggers on the clients'
// schemas and an account for each of its users. Every trigger left on the
// clients' schemas, and every user's account, is gone at the next start (the
// site makes its own anew).

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// KELM_SOURCE_DIR is a string literal joined to the rest at compile time, so the path holds from
// any working directory but needs the source tree in place when the test runs.
QString script()
{
    return QStringLiteral(KELM_SOURCE_DIR "/tests/support/mariadb-fixture.sh");
}

// The clients' schemas, handed to the script with "open" both at the first start and at the later
// ones that reuse the kept data.
QString schemas()
{
    return QStringLiteral(KELM_SOURCE_DIR "/tests/database/schema");
}

//! The server's administrator: the user running it, by socket authentication.
QString osUser()
{
    // getpwuid() returns null when the user id has no entry, as can happen in a container; "root"
    // is then the guess. The entry lies in static storage, so its name is copied out at once.
    const struct passwd *entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

} // namespace

// One server serves the whole class. The slots run in the order declared, and the last two close
// and reopen the server on the same data directory, so rows written earlier are still there and
// each slot uses entry ids of its own (9001 to 9004).
class TestSiteGrants : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clientsUser_data();
    void clientsUser();
    void sitesUserMakesItsTables();
    void sitesUserGivesEachUserAnAccount();
    void triggerOfAnEarlierSiteIsDropped();

private:
    // False when the script cannot start, runs too long, crashes or exits with another code than
    // 0. The standard output is stored on failure too, unless the script ran out of time.
    bool fixture(const QStringList &arguments, QByteArray *output = nullptr);
    bool readEnv();
    //! Runs \a statement as \a user; the server's error text when refused, else empty.
    QString run(const QString &user, const QString &password, const QString &statement);
    //! As the server's own administrator, over its socket.
    bool asRoot(const QString &statement);

    // Holds "state" (with the env file) and "data", which outlives a close and the next open. It
    // is removed with the test object, after cleanupTestCase() has closed the server.
    QTemporaryDir m_dir;
    // The KEY=value pairs of state/env. Read again after each open, since run() and asRoot() take
    // host, port, socket and passwords from here.
    QMap<QString, QString> m_env;
    // Counts the connections made, to give each a name of its own.
    int m_connections = 0;
};

bool TestSiteGrants::fixture(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The passwords and the site's schema are set here for close and reopen as well, so a later
    // open is asked for the same set-up as the first. The tests read the resulting values back
    // from the env file.
    environment.insert(QStringLiteral("KELM_DB_FIXTURE_PASSWORD"), QStringLiteral("grants-client-password"));
    environment.insert(QStringLiteral("KELM_DB_FIXTURE_SITE_SCHEMAS"), QStringLiteral("kelm_site"));
    environment.insert(QStringLiteral("KELM_DB_FIXTURE_SITE_PASSWORD"), QStringLiteral("grants-site-password"));
    environment.insert(QStringLiteral("TMPDIR"), m_dir.path());
    process.setProcessEnvironment(environment);
    // Run through bash by name, so the script needs no executable bit.
    process.start(QStringLiteral("bash"), QStringList{ script() } + arguments);
    // Three minutes at most. The wait also fails at once when bash could not be started; the kill
    // below then has nothing to do.
    if (!process.waitForFinished(180000)) {
        process.kill();
        // Collects the killed process, so that the QProcess is not destroyed while its child still
        // runs.
        process.waitForFinished(5000);
        return false;
    }
    const QByteArray err = process.readAllStandardError();
    if (output)
        *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is asked for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("mariadb-fixture.sh %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), err.constData());
        return false;
    }
    return true;
}

bool TestSiteGrants::readEnv()
{
    QFile file(m_dir.filePath(QStringLiteral("state/env")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Without this a key that the new start no longer writes would keep its old value.
    m_env.clear();
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Split at the first '=' only: "A=b=c" gives key "A" and value "b=c". A line without '='
        // (-1) or with an empty key (0) is passed over, as is the empty piece after the last
        // newline.
        const int equals = line.indexOf('=');
        if (equals > 0)
            m_env.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    // An env file without a port or without the site's user fails here, where the cause is plain,
    // and not later as a refused connection.
    return m_env.contains(QStringLiteral("KELM_DB_PORT")) && m_env.contains(QStringLiteral("KELM_DB_SITE_USER"));
}

// Opens a fresh connection for the one statement. A failed sign-in is told apart by the prefix
// "cannot connect", which the tests look for: a refused statement and a refused login are
// different answers.
QString TestSiteGrants::run(const QString &user, const QString &password, const QString &statement)
{
    // Qt keeps connections by name, and adding one under a name in use replaces the old one.
    const QString name = QStringLiteral("grants-%1").arg(++m_connections);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(m_env.value(QStringLiteral("KELM_DB_HOST")));
        db.setPort(m_env.value(QStringLiteral("KELM_DB_PORT")).toInt());
        db.setUserName(user);
        db.setPassword(password);
        if (!db.open()) {
            error = QStringLiteral("cannot connect: ") + db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement))
                error = query.lastError().databaseText();
            // The driver may report an error with no server text. The full text is taken then, so
            // that a failure is not returned as the empty string that means success.
            if (error.isEmpty() && query.lastError().isValid())
                error = query.lastError().text();
        }
    }
    // Comes after the inner block on purpose: the connection and its query must be destroyed
    // first, or Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);
    return error;
}

// Uses the command-line client and not run(), because this sign-in goes by the socket and the
// operating system's user, without a password. The option --no-defaults has to come first to be
// accepted; it keeps the user's own option files out of the call.
bool TestSiteGrants::asRoot(const QString &statement)
{
    QProcess process;
    process.start(QStringLiteral("mariadb"),
                  { QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_env.value(QStringLiteral("KELM_DB_SOCKET")),
                    QStringLiteral("-u") + osUser(),
                    QStringLiteral("-e"), statement });
    if (!process.waitForFinished(30000))
        return false;
    if (process.exitCode() != 0)
        qWarning("mariadb: %s", process.readAllStandardError().constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestSiteGrants::initTestCase()
{
    // Every path below is built on this directory.
    QVERIFY(m_dir.isValid());
    QVERIFY(fixture({ QStringLiteral("open"), m_dir.filePath(QStringLiteral("state")), schemas(),
                      m_dir.filePath(QStringLiteral("data")) }));
    QVERIFY(readEnv());
}

void TestSiteGrants::cleanupTestCase()
{
    // The result is not checked: this also runs after a failed initTestCase(), when there may be
    // no server to close. fixture() still logs what the script wrote on failure.
    fixture({ QStringLiteral("close"), m_dir.filePath(QStringLiteral("state")) });
}

void TestSiteGrants::clientsUser_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");
    // What the client issues: rows read and written, on each of its schemas.
    QTest::newRow("select") << QStringLiteral("SELECT COUNT(*) FROM quillmere.logging") << true;
    // The rows run in this order: entry 9001 is inserted here, then changed, locked and deleted.
    // So the update and the locking read meet a real row, and the table ends without it.
    QTest::newRow("insert") << QStringLiteral("INSERT INTO quillmere.logging (entry_id, comment) VALUES (9001, 'a')")
                            << true;
    QTest::newRow("update") << QStringLiteral("UPDATE quillmere.logging SET comment = 'b' WHERE entry_id = 9001") << true;
    // The lock goes with the connection, which run() closes before the delete below asks for the
    // same row.
    QTest::newRow("select for update") << QStringLiteral("SELECT entry_id FROM quillmere.logging WHERE entry_id = 9001 FOR UPDATE")
                                       << true;
    QTest::newRow("delete") << QStringLiteral("DELETE FROM quillmere.logging WHERE entry_id = 9001") << true;
    QTest::newRow("admin") << QStringLiteral("SELECT COUNT(*) FROM admin.version") << true;
    QTest::newRow("settings") << QStringLiteral("SELECT COUNT(*) FROM settings.settings_keys") << true;
    QTest::newRow("kelm_custom") << QStringLiteral("SELECT COUNT(*) FROM kelm_custom.custom_fields") << true;
    QTest::newRow("kelm_bins") << QStringLiteral("SELECT COUNT(*) FROM kelm_bins.version") << true;
    // What it never issues: a table's change, a trigger, a view, a routine, a
    // grant, or the site's own records.
    QTest::newRow("trigger") << QStringLiteral("CREATE TRIGGER quillmere.refuse BEFORE INSERT ON quillmere.logging FOR "
                                               "EACH ROW SIGNAL SQLSTATE '45000'")
                             << false;
    QTest::newRow("alter table") << QStringLiteral("ALTER TABLE quillmere.logging ADD COLUMN extra INT") << false;
    QTest::newRow("create table") << QStringLiteral("CREATE TABLE quillmere.extra (id INT)") << false;
    QTest::newRow("drop table") << QStringLiteral("DROP TABLE quillmere.logging") << false;
    // Emptying a table this way needs the right to drop it, not the right to delete rows, so it is
    // refused although the delete above is allowed.
    QTest::newRow("truncate") << QStringLiteral("TRUNCATE TABLE quillmere.logging") << false;
    QTest::newRow("index") << QStringLiteral("CREATE INDEX extra ON quillmere.logging (name)") << false;
    QTest::newRow("view") << QStringLiteral("CREATE VIEW quillmere.extra AS SELECT 1") << false;
    QTest::newRow("routine") << QStringLiteral("CREATE PROCEDURE quillmere.extra() SELECT 1") << false;
    QTest::newRow("drop schema") << QStringLiteral("DROP DATABASE kelm_bins") << false;
    // Passing a right on needs the grant option, which the right itself does not bring.
    QTest::newRow("grant") << QStringLiteral("GRANT SELECT ON quillmere.* TO 'kelm_standin'@'127.0.0.1'") << false;
    // clientsUser() makes this table first with the site's user, so the refusal is about rights
    // and not about a table that does not exist.
    QTest::newRow("the site's records") << QStringLiteral("SELECT COUNT(*) FROM kelm_site.records") << false;
}

void TestSiteGrants::clientsUser()
{
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    // The site's schema exists, as at any run's start.
    for (const char *made : { "CREATE DATABASE IF NOT EXISTS kelm_site",
                              "CREATE TABLE IF NOT EXISTS kelm_site.records (id INT)" })
        QCOMPARE(run(m_env.value(QStringLiteral("KELM_DB_SITE_USER")),
                     m_env.value(QStringLiteral("KELM_DB_SITE_PASSWORD")), QLatin1String(made)),
                 QString());
    const QString error =
        run(m_env.value(QStringLiteral("KELM_DB_USER")), m_env.value(QStringLiteral("KELM_DB_PASSWORD")), statement);
    // A connection that fails gives an error text as well, and would let each forbidden row pass.
    // The prefix check makes sure that the client's user got in and that the statement itself was
    // refused.
    if (allowed)
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(!error.isEmpty() && !error.startsWith(QLatin1String("cannot connect")), qPrintable(statement));
}

void TestSiteGrants::sitesUserMakesItsTables()
{
    const QString user = m_env.value(QStringLiteral("KELM_DB_SITE_USER"));
    const QString password = m_env.value(QStringLiteral("KELM_DB_SITE_PASSWORD"));
    // IF NOT EXISTS, because clientsUser() has already made the schema on this server.
    QCOMPARE(run(user, password, QStringLiteral("CREATE DATABASE IF NOT EXISTS kelm_site")), QString());
    QCOMPARE(run(user, password, QStringLiteral("CREATE TABLE IF NOT EXISTS kelm_site.settings (name VARCHAR(64))")),
             QString());
    // It writes the clients' rows as a client does, and changes none of their tables.
    QCOMPARE(run(user, password, QStringLiteral("DELETE FROM quillmere.logging WHERE entry_id = 9002")), QString());
    // Four statements, the last one written as two joined literals. Any error text will do here,
    // since the same account has just connected and written above.
    for (const char *change : { "ALTER TABLE quillmere.logging ADD COLUMN extra INT", "DROP TABLE quillmere.logging",
                                "CREATE TABLE quillmere.extra (id INT)", "GRANT SELECT ON kelm_site.* TO "
                                                                         "'kelm_test'@'127.0.0.1'" })
        QVERIFY2(!run(user, password, QLatin1String(change)).isEmpty(), change);
}

// Goes through an account's whole life: the site's user makes a trigger and an account, the
// account writes a row and is refused the rest, then a restart takes the account away. The trigger
// sets a column to its own value, so it changes no row.
void TestSiteGrants::sitesUserGivesEachUserAnAccount()
{
    const QString user = m_env.value(QStringLiteral("KELM_DB_SITE_USER"));
    const QString password = m_env.value(QStringLiteral("KELM_DB_SITE_PASSWORD"));
    // The checks on the clients' rows, and an account of a user with the
    // clients' rights only.
    QCOMPARE(run(user, password,
                 QStringLiteral("CREATE OR REPLACE TRIGGER quillmere.kelm_site_check_i_logging BEFORE INSERT ON "
                                "quillmere.logging FOR EACH ROW SET NEW.comment = NEW.comment")),
             QString());
    QCOMPARE(run(user, password, QStringLiteral("CREATE USER IF NOT EXISTS 'kelm_u_99'@'%' IDENTIFIED BY 'account-pw'")),
             QString());
    // The site's user may hand on these four rights on the clients' schema, while its grant on its
    // own schema is refused in sitesUserMakesItsTables().
    QCOMPARE(run(user, password, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `quillmere`.* TO 'kelm_u_99'@'%'")),
             QString());
    // This insert fires the trigger made above. A trigger runs with the rights of the user who
    // defined it, so the account needs none for it.
    QCOMPARE(run(QStringLiteral("kelm_u_99"), QStringLiteral("account-pw"),
                 QStringLiteral("INSERT INTO quillmere.logging (entry_id, comment) VALUES (9004, 'a')")),
             QString());
    QVERIFY(!run(QStringLiteral("kelm_u_99"), QStringLiteral("account-pw"),
                 QStringLiteral("CREATE TRIGGER quillmere.refuse BEFORE INSERT ON quillmere.logging FOR EACH ROW "
                                "SIGNAL SQLSTATE '45000'"))
                 .isEmpty());
    QVERIFY(!run(QStringLiteral("kelm_u_99"), QStringLiteral("account-pw"),
                 QStringLiteral("SELECT COUNT(*) FROM kelm_site.records"))
                 .isEmpty());
    // The next start of the kept site makes its users' accounts anew: the
    // earlier run's passwords open nothing.
    QVERIFY(fixture({ QStringLiteral("close"), m_dir.filePath(QStringLiteral("state")) }));
    // The same state and data directories as before: the accounts kept in the data would still be
    // valid if opening did not remove them.
    QVERIFY(fixture({ QStringLiteral("open"), m_dir.filePath(QStringLiteral("state")), schemas(),
                      m_dir.filePath(QStringLiteral("data")) }));
    // Needed before the check below: with an outdated port the connection would fail too, and the
    // test would pass for the wrong reason.
    QVERIFY(readEnv());
    // SELECT 1 needs no right on any schema, so the login is what is tested here.
    QVERIFY(run(QStringLiteral("kelm_u_99"), QStringLiteral("account-pw"), QStringLiteral("SELECT 1"))
                .startsWith(QLatin1String("cannot connect")));
}

void TestSiteGrants::triggerOfAnEarlierSiteIsDropped()
{
    // Made when a client's user could: the next start of the kept site drops it.
    QVERIFY(asRoot(QStringLiteral("CREATE TRIGGER quillmere.left_behind BEFORE INSERT ON quillmere.logging FOR EACH "
                                  "ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'left behind'")));
    // The server has to be stopped first, as it is the start on kept data that drops the trigger.
    QVERIFY(fixture({ QStringLiteral("close"), m_dir.filePath(QStringLiteral("state")) }));
    QVERIFY(fixture({ QStringLiteral("open"), m_dir.filePath(QStringLiteral("state")), schemas(),
                      m_dir.filePath(QStringLiteral("data")) }));
    QVERIFY(readEnv());
    // With the trigger still in place this insert would come back with the error "left behind". An
    // empty text shows that it is gone and that the clients' user can write again.
    QCOMPARE(run(m_env.value(QStringLiteral("KELM_DB_USER")), m_env.value(QStringLiteral("KELM_DB_PASSWORD")),
                 QStringLiteral("INSERT INTO quillmere.logging (entry_id, comment) VALUES (9003, 'kept')")),
             QString());
}

// Runs on a QCoreApplication, with no display needed. The include after it brings in the moc code,
// which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestSiteGrants)
#include "tst_sitegrants.moc"
