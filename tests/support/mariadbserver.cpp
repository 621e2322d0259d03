/*
 * Reads the KEY=VALUE file that a fixture script leaves in a state folder and gives tests SQL
 * access to, and process control over, the MariaDB server it describes. load() fills a
 * process-wide State that the other MariaDbServer functions read, so it has to run before them.
 * SQL goes through one named connection that openSide() reopens on demand, which is how work
 * continues after halt() and resume(). freeze() and thaw() bypass the script and signal the server
 * process directly. OwnMariaDb shares none of this state: it runs the script itself and keeps its
 * own folder and values.
 */
#include "support/mariadbserver.h"

#include "support/guiwatchdog.h"

#include "support/testsupport.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <limits>

#include <signal.h>
#include <sys/types.h>

namespace TestSupport {

namespace {

// What load() read, plus the table list that reset() caches. No lock guards it.
struct State
{
    QString dir;
    QMap<QString, QString> env;
    // Filled by the first reset() and reused for the rest of the process, so a table created later
    // is not in it.
    QStringList tables;
};

State &state()
{
    static State s;
    return s;
}

// Names the connection shared by exec(), scalar() and reset(). halt() closes it, so a test should
// give openSide() another name for its own use.
const char *const adminName = "kelm-test-admin";

// The versions the client requires; reset() puts them back after a test changed one.
const QStringList versionRows = {
    QStringLiteral("admin 5 0 1"),       QStringLiteral("quillmere 5 0 10"),     QStringLiteral("settings 5 0 0"),
    QStringLiteral("kelm_custom 5 0 0"), QStringLiteral("kelm_scan 5 0 8"),      QStringLiteral("kelm_bins 5 0 1"),
    QStringLiteral("kelm_automation 5 0 0"), QStringLiteral("kelm_render 5 0 1"), QStringLiteral("kelm_ingest 5 0 0"),
};

// Empty until load() has read a state file that holds the key.
QString script()
{
    return state().env.value(QStringLiteral("KELM_DB_SCRIPT"));
}

} // namespace

bool MariaDbServer::load(const QString &stateDir, QString *why)
{
    QFile file(stateDir + QStringLiteral("/env"));
    // Opening comes before any change to the state, so a failed load leaves the earlier values in
    // place.
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("no MariaDB fixture at %1").arg(stateDir);
        return false;
    }
    State &s = state();
    s.dir = stateDir;
    // Without this, keys of an earlier fixture that the new file lacks would survive.
    s.env.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int eq = line.indexOf(QLatin1Char('='));
        // Splits at the first equals sign only: "A=b=c" gives key A and value "b=c". Lines without
        // a sign or with nothing before it are skipped.
        if (eq > 0)
            s.env.insert(line.left(eq), line.mid(eq + 1));
    }
    return true;
}

QString MariaDbServer::host() { return state().env.value(QStringLiteral("KELM_DB_HOST")); }
// A missing or non-numeric value, or one above 65535, gives port 0.
quint16 MariaDbServer::port() { return state().env.value(QStringLiteral("KELM_DB_PORT")).toUShort(); }
QString MariaDbServer::user() { return state().env.value(QStringLiteral("KELM_DB_USER")); }
QString MariaDbServer::password() { return state().env.value(QStringLiteral("KELM_DB_PASSWORD")); }
QString MariaDbServer::socket() { return state().env.value(QStringLiteral("KELM_DB_SOCKET")); }

QSqlDatabase MariaDbServer::openSide(const QString &name)
{
    // Adding a connection under a name already in use would replace the existing one, so a known
    // name is looked up instead. The false keeps Qt from opening it here, before the settings
    // below are applied.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (!db.isOpen()) {
        db.setHostName(host());
        db.setPort(port());
        db.setUserName(user());
        db.setPassword(password());
        if (!db.open())
            qWarning() << "MariaDbServer: cannot open the side connection:" << db.lastError().text();
    }
    return db;
}

bool MariaDbServer::exec(const QString &statement)
{
    QSqlDatabase db = openSide(QLatin1String(adminName));
    QSqlQuery query(db);
    // The cause of the failure is not examined, so a statement with a plain SQL error is also sent
    // twice before the warning.
    if (!query.exec(statement)) {
        // The side connection may have been cut by a server restart; one fresh try.
        db.close();
        db = openSide(QLatin1String(adminName));
        QSqlQuery again(db);
        if (!again.exec(statement)) {
            qWarning() << "MariaDbServer::exec failed:" << statement << again.lastError().text();
            return false;
        }
    }
    return true;
}

bool MariaDbServer::exec(const QStringList &statements)
{
    // Stops at the first failure; the statements before it have already run.
    for (const QString &statement : statements) {
        if (!exec(statement))
            return false;
    }
    return true;
}

QVariant MariaDbServer::scalar(const QString &statement)
{
    QSqlQuery query(openSide(QLatin1String(adminName)));
    // A query that yields no row is treated like a failed one. Unlike exec(), there is no second
    // try.
    if (!query.exec(statement) || !query.next()) {
        qWarning() << "MariaDbServer::scalar failed:" << statement << query.lastError().text();
        return QVariant();
    }
    return query.value(0);
}

bool MariaDbServer::reset()
{
    State &s = state();
    if (s.tables.isEmpty()) {
        QSqlQuery query(openSide(QLatin1String(adminName)));
        // The version tables are left out because their rows are rewritten below from versionRows.
        query.exec(QStringLiteral(
            "SELECT CONCAT(table_schema, '.', table_name) FROM information_schema.tables WHERE table_schema IN "
            "('admin','quillmere','settings','kelm_custom','kelm_scan','kelm_bins','kelm_automation',"
            "'kelm_render','kelm_ingest') AND table_name <> 'version'"));
        while (query.next())
            s.tables << query.value(0).toString();
    }
    // With the checks off, tables can be emptied in whatever order the query listed them. The
    // setting belongs to the session, so it must go through the same connection as the deletes.
    QStringList statements{QStringLiteral("SET FOREIGN_KEY_CHECKS=0")};
    for (const QString &table : qAsConst(s.tables))
        statements << QStringLiteral("DELETE FROM %1").arg(table);
    for (const QString &row : versionRows) {
        const QStringList p = row.split(QLatin1Char(' '));
        // The row "admin 5 0 1" becomes DELETE FROM admin.version and INSERT INTO admin.version
        // VALUES (5, 0, 1).
        statements << QStringLiteral("DELETE FROM %1.version").arg(p[0])
                   << QStringLiteral("INSERT INTO %1.version VALUES (%2, %3, %4)").arg(p[0], p[1], p[2], p[3]);
    }
    statements << QStringLiteral("SET FOREIGN_KEY_CHECKS=1");
    return exec(statements);
}

bool MariaDbServer::halt()
{
    // Closed before the server goes away, so that the next openSide() sees a closed connection and
    // opens a new one.
    QSqlDatabase::database(QLatin1String(adminName), false).close();
    return runProgram(script(), {QStringLiteral("halt"), state().dir}) == 0;
}

bool MariaDbServer::resume()
{
    return runProgram(script(), {QStringLiteral("resume"), state().dir}) == 0;
}

namespace {

// The process id of the fixture's server, 0 if none runs. Tests freeze and thaw
// the server with signals from this process, from the window's thread while they
// measure how long that thread stands still: a shell started for it took seconds
// on a busy machine.
qint64 serverPid()
{
    QFile pidFile(state().env.value(QStringLiteral("KELM_DB_PIDFILE")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        qWarning() << "MariaDbServer: no pid file" << pidFile.fileName();
        return 0;
    }
    bool ok = false;
    const qint64 pid = QString::fromLatin1(pidFile.read(32)).trimmed().toLongLong(&ok);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // A process id of 0 or below would make kill() address whole groups of processes, and 1 is the
    // init process. The name check catches a stale file whose number now belongs to another
    // program.
    if (!ok || pid <= 1 || pid > std::numeric_limits<pid_t>::max() || !comm.open(QIODevice::ReadOnly)
        || comm.readAll().trimmed() != "mariadbd") {
        qWarning() << "MariaDbServer: the pid file names no running server" << pidFile.fileName();
        return 0;
    }
    return pid;
}

// Whether every thread of the process has come to a stop. A stop signal halts
// the threads one after another: the one the kernel picks must first be run to
// tell the others, and on a busy machine a thread already woken by a query may
// answer it meanwhile.
bool allThreadsStopped(qint64 pid)
{
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No entries means the process is gone or cannot be read, which does not count as stopped.
    if (threads.isEmpty())
        return false;
    for (const QString &thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // the thread has ended
        const QByteArray line = stat.readAll();
        // "tid (name) state ...": the name may hold spaces and brackets.
        const int close = line.lastIndexOf(')');
        // In "123 (a b) S" the last bracket is at index 8 and the state letter at index 10.
        // Searching from the end keeps a bracket inside the name from being taken for the closing
        // one.
        if (close < 0 || close + 2 >= line.size())
            return false;
        const char state = line.at(close + 2);
        // T is stopped, t is stopped by a tracer, and Z and X are threads that have already ended.
        // Any other state might still run.
        if (state != 'T' && state != 't' && state != 'Z' && state != 'X')
            return false;
    }
    return true;
}

} // namespace

bool MariaDbServer::freeze()
{
    // The test waits for the server's threads, not the product for a server.
    GuiWatchdog::Pause ownWait;
    const qint64 pid = serverPid();
    // Success here means only that the signal was sent; the loop below waits for its effect.
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    // Stopped only once no thread of the server can answer any more.
    QElapsedTimer waited;
    waited.start();
    while (!allThreadsStopped(pid)) {
        if (waited.elapsed() > 10000) {
            qWarning() << "MariaDbServer: the server's threads did not all stop within 10 s";
            return false;
        }
        QThread::usleep(200);
    }
    return true;
}

bool MariaDbServer::thaw()
{
    // The lookup reads only files, so it also works while the server is frozen.
    const qint64 pid = serverPid();
    return pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0;
}

QStringList MariaDbServer::cliArguments()
{
    // The client accepts --no-defaults only as its first argument. The password is joined to -p
    // because a separate word would be read as a database name.
    return {QStringLiteral("--no-defaults"), QStringLiteral("-h") + host(),
            QStringLiteral("-P") + QString::number(port()), QStringLiteral("-u") + user(),
            QStringLiteral("-p") + password()};
}

QString OwnMariaDb::script() const
{
    // Taken from the source tree at compile time, unlike the script path MariaDbServer reads from
    // its state.
    return QStringLiteral(KELM_SOURCE_DIR "/tests/support/mariadb-fixture.sh");
}

bool OwnMariaDb::start()
{
    QProcess process;
    process.start(script(), {QStringLiteral("start"), m_dir.path(),
                             QStringLiteral(KELM_SOURCE_DIR "/tests/database/schema")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return false;
    // Set before the state file is read, so that stop() still shuts the server down if the read
    // fails.
    m_started = true;
    QFile file(m_dir.path() + QStringLiteral("/env"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            m_env.insert(line.left(eq), line.mid(eq + 1));
    }
    return true;
}

void OwnMariaDb::stop()
{
    // Lets the destructor call stop() again after an explicit call. The destructor's body runs
    // before m_dir is destroyed, so the folder still exists while the script works.
    if (!m_started)
        return;
    m_started = false;
    QProcess process;
    process.start(script(), {QStringLiteral("stop"), m_dir.path()});
    process.waitForFinished(60000);
}

} // namespace TestSupport
