/*
 * Keeps one MySQL connection per thread and runs statements on it, reconnecting and retrying a
 * limited number of times. get() hands out the thread's connection, exec() opens the session when
 * needed, and the transaction methods mark a span in which a failed statement goes straight back
 * to the caller. The server's session id is noted when a transaction begins and compared later,
 * because a changed id means the server has dropped the work. Login values set on one connection
 * are also stored in a mutex-guarded table, from which connections of other threads fill their
 * gaps when they open.
 */
#include "database/connection.h"

#include "database/connectionsettings.h"
#include "database/databaseutil.h"
#include "database/secretvalue.h"
#include "util/retrydelay.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QThread>
#include <QThreadStorage>

#include <mysql.h>

namespace Database {

namespace {

const char *const driverName = "QMYSQL";
const char *const connectionBaseName = "kelmmysql";
// Counts the first try as well: six attempts have at most five waits between them.
constexpr int maxAttempts = 6;
// Four hours. get() reopens a connection that was not asked for during a longer time.
constexpr qint64 keepAliveSeconds = 14400;

// Errors a retry cannot cure: unknown column, duplicate key, syntax error, value
// count mismatch, unknown table, value out of range, foreign key failure,
// incorrect value, and a write the server's checks refused (a trigger's signal:
// the signed-in user may not change that row).
const QList<int> finalErrors = {1054, 1062, 1064, 1136, 1146, 1264, 1452, 1525, 1644};

// The client lost the server in the middle of a statement: the server may or may
// not have run it.
bool isConnectionLost(int error)
{
    return error == 2006 || error == 2013 || error == 2055;
}

// A deadlock rolls the whole transaction back on the server.
bool endsTransaction(int error)
{
    return isConnectionLost(error) || error == 1213;
}

// Looks at the first 16 characters only. A SELECT behind a comment, a parenthesis or 12 spaces
// (which leave just "SELE") counts as a write. That errs on the careful side: a write is not
// repeated after error 2013.
bool isReadOnlyStatement(const QString &statement)
{
    const QStringRef head = statement.midRef(0, 16).trimmed();
    return head.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
        || head.startsWith(QLatin1String("SHOW"), Qt::CaseInsensitive);
}

// Login values shared by the threads, keyed by connection base name. Hold the lock for every
// access to the maps.
struct Parameters
{
    QMutex lock;
    QMap<QString, QString> host;
    QMap<QString, quint16> port;
    QMap<QString, QString> user;
    QMap<QString, QString> password;
};

// A function-local static is built on first use, under the language's own thread protection, so it
// is ready even for a caller that runs during static initialisation.
Parameters &parameters()
{
    static Parameters p;
    return p;
}

QMutex clockLock;
Connection::ClockFunction &clockHook()
{
    static Connection::ClockFunction f = [] { return QDateTime::currentDateTimeUtc(); };
    return f;
}

QDateTime now()
{
    // The function is copied under the lock and called after it is released, so a slow clock holds
    // up no other thread and a clock that calls setClock() does not deadlock.
    Connection::ClockFunction f;
    {
        QMutexLocker locker(&clockLock);
        f = clockHook();
    }
    return f();
}

// The result behind a failed statement: inactive, no rows, with the error.
class FailedResult : public QSqlResult
{
public:
    explicit FailedResult(const QSqlError &error) : QSqlResult(nullptr) { setLastError(error); }

protected:
    QVariant data(int) override { return QVariant(); }
    bool isNull(int) override { return true; }
    bool reset(const QString &) override { return false; }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    // -1 is Qt's value for a size or row count that is not known.
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
};

} // namespace

class Connection::ConnectionImpl : public QObject
{
public:
    QString driver = QLatin1String(driverName);
    QString name = QLatin1String(connectionBaseName);
    QString connectionName;
    QString errorText;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    QString connectOptions;
    qint32 status = NotOpened;
    // Invalid until the first get(), so a new connection skips the idle check there.
    QDateTime lastUse;
    bool retry = true;
    Connection::RetryWait retryWait;

    bool inTransaction = false;
    // Once set, exec() refuses to run anything in this transaction and the commit turns into a
    // roll-back. Beginning, committing or rolling back clears it.
    bool transactionFailed = false;
    // Server session id taken when the transaction began; a different id later means the
    // transaction is gone.
    quint64 transactionSession = 0;
};

// Owns the connections of one thread; deleted with the thread's storage.
class ConnectionRegistry
{
public:
    ~ConnectionRegistry() { qDeleteAll(connections); }
    QMap<QString, Connection *> connections;
};

namespace {
// QThreadStorage deletes a thread's registry when that thread ends, so the connections are closed
// in the thread that made them, as Qt SQL requires.
QThreadStorage<ConnectionRegistry *> registry;
}

Connection::Connection() : d(new ConnectionImpl)
{
    const ConnectionSettings settings = ConnectionSettings::read();
    d->connectOptions = settings.connectOptions;
    d->retry = settings.retry;
    // Qt's connection names are global to the process, so the thread's address is added as 16 hex
    // digits to keep live threads apart: 0x7f20 gives "kelmmysql-0000000000007f20".
    d->connectionName = QStringLiteral("%1-%2")
                            .arg(d->name)
                            .arg(reinterpret_cast<quintptr>(QThread::currentThread()), 16, 16, QLatin1Char('0'));
    qDebug() << "Creating a database connection" << d->name << d->connectionName << " on thread"
             << QThread::currentThread();
}

Connection::~Connection()
{
    close();
    delete d;
}

// Returns the calling thread's connection, created on first use but not opened then. The schema
// argument is ignored: one session serves all schemas, so statements have to name theirs. The
// registry owns the object; callers must neither delete it nor use it from another thread.
Connection *Connection::get(const QString &)
{
    if (!registry.hasLocalData())
        registry.setLocalData(new ConnectionRegistry);
    ConnectionRegistry *reg = registry.localData();
    const QString key = QLatin1String(connectionBaseName);
    Connection *connection = reg->connections.value(key);
    if (!connection) {
        connection = new Connection;
        reg->connections.insert(key, connection);
    }
    const QDateTime current = now();
    // Last used at 08:00:00, a connection is kept at 12:00:00 (exactly 14400 s) and reopened at
    // 12:00:01. Closing it in the middle of a transaction marks that transaction as failed.
    if (connection->d->lastUse.isValid() && connection->d->lastUse.secsTo(current) > keepAliveSeconds) {
        qDebug() << "Database::Connection::keepAlive. Timeout for" << connection->d->connectionName
                 << "Reopening connection";
        connection->close();
        // When reopening fails, lastUse keeps its old value, so the next get() tries again. The
        // caller receives a closed connection, which exec() will try to open.
        if (!connection->open())
            return connection;
    }
    // This is the time of the last get(), not of the last statement: a caller that keeps the
    // pointer does not refresh it.
    connection->d->lastUse = current;
    return connection;
}

// Reports what the client side believes, without asking the server: a session the server has
// dropped can still show as open until a statement fails.
bool Connection::isOpen() const
{
    if (!QSqlDatabase::contains(d->connectionName))
        return false;
    return QSqlDatabase::database(d->connectionName, false).isOpen();
}

QSqlDatabase Connection::database(bool open) const
{
    return QSqlDatabase::database(d->connectionName, open);
}

// Drops only the Qt connection. Unlike close(), it leaves the error text and the transaction flags
// alone, so exec() can use it between attempts.
void Connection::closeRegistered()
{
    if (!QSqlDatabase::contains(d->connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(d->connectionName, false);
        if (db.isOpen())
            db.close();
    }
    // The handle above had to go out of scope first: Qt warns and invalidates handles when a
    // connection is removed while one still refers to it.
    QSqlDatabase::removeDatabase(d->connectionName);
}

void Connection::close()
{
    d->errorText.clear();
    if (d->inTransaction) {
        // Whatever the transaction did is gone with the session.
        d->transactionFailed = true;
    }
    closeRegistered();
}

// Makes a single attempt and records its outcome in status, which canRetry() then reads. An open
// connection is left as it is.
bool Connection::open()
{
    d->errorText.clear();
    if (isOpen()) {
        d->status = Ok;
        return true;
    }
    if (!QSqlDatabase::isDriverAvailable(d->driver)) {
        d->errorText = QCoreApplication::translate("Database::Connection", "No Qt %1 driver available").arg(d->driver);
        qWarning() << d->errorText;
        d->status = NoDriver;
        return false;
    }
    // A failed attempt leaves its connection registered, so the name is freed before it is added
    // again.
    closeRegistered();
    QSqlDatabase db = QSqlDatabase::addDatabase(d->driver, d->connectionName);
    QElapsedTimer timer;
    timer.start();

    {
        Parameters &p = parameters();
        QMutexLocker locker(&p.lock);
        // The connection's own values win and the shared ones only fill gaps. What is filled in
        // stays here, so a later change made through another thread's connection does not reach
        // this one.
        if (d->host.isEmpty())
            d->host = p.host.value(d->name);
        if (d->port == 0)
            d->port = p.port.value(d->name);
        if (d->user.isEmpty())
            d->user = p.user.value(d->name);
        if (d->password.isEmpty())
            d->password = p.password.value(d->name);
    }
    // Without a host there is nothing to try. NoHost also makes canRetry() false, which ends the
    // retry loops at once.
    if (d->host.isEmpty()) {
        qDebug() << "no database host, waiting for a connection";
        d->status = NoHost;
        return false;
    }
    db.setHostName(d->host);
    // Port 0 means not set and leaves the choice to the driver's default.
    if (d->port != 0)
        db.setPort(d->port);
    db.setUserName(d->user);
    db.setPassword(d->password);
    db.setConnectOptions(ConnectionSettings::withTimeouts(d->connectOptions));
    if (db.open()) {
        qDebug() << "Database - connected to" << d->name << "at" << d->host << "(took" << timer.elapsed() << "ms)";
        d->errorText.clear();
        d->status = Ok;
        return true;
    }
    const QString driverText = db.lastError().driverText() + QLatin1Char(' ') + db.lastError().databaseText();
    // The two cases are told apart by the message text. AccessDenied ends the retry loops, so a
    // wrong password is not sent six times, while OpenError is tried again.
    d->status = driverText.contains(QLatin1String("Access denied")) ? AccessDenied : OpenError;
    d->errorText = QCoreApplication::translate("Database::Connection", "Error opening database: %1.").arg(driverText.trimmed());
    qWarning() << d->errorText;
    return false;
}

// Judges by the status of the last open(): a missing host or driver, or a refused login, will not
// change by waiting.
bool Connection::canRetry() const
{
    return d->retry && d->status != NoHost && d->status != NoDriver && d->status != AccessDenied
        && d->status != VersionMismatch;
}

bool Connection::retry() const
{
    return d->retry;
}

void Connection::setRetry(bool retry)
{
    d->retry = retry;
}

void Connection::setRetryWait(RetryWait wait)
{
    d->retryWait = std::move(wait);
}

// Waits before the given retry, counted from 1. False means give up, either because the hook says
// so or because a stop was requested.
bool Connection::waitBeforeRetry(quint32 retry)
{
    if (d->retryWait)
        return d->retryWait(retry) && !Util::stopRequested();
    return Util::sleepBeforeRetry(retry);
}

bool Connection::openWithRetry()
{
    QString ignored;
    return openWithRetry(ignored);
}

// Tries to open up to six times, waiting before attempts two to six with retry numbers 1 to 5. The
// caller's errorText is written on failure only.
bool Connection::openWithRetry(QString &errorText)
{
    if (isOpen())
        return true;
    for (int n = 0; n < maxAttempts; ++n) {
        if (n > 0 && !waitBeforeRetry(static_cast<quint32>(n)))
            break;
        d->errorText.clear();
        if (isOpen())
            closeRegistered();
        if (open()) {
            if (n > 0)
                qDebug() << "Success after retry" << n;
            return true;
        }
        qDebug() << "Failed to connect to the database:" << d->errorText;
        // Leaving here skips a wait that no further attempt would follow.
        if (!canRetry() || n + 1 == maxAttempts)
            break;
    }
    if (canRetry())
        qWarning() << "Failed to open despite" << maxAttempts << "retries";
    errorText = QStringLiteral("Error opening '%1' database: %2").arg(d->name, d->errorText);
    return false;
}

QSqlQuery Connection::failedQuery(const QSqlError &error) const
{
    QSqlError e = error;
    // A default error counts as no error, so a failed statement would look like a success to a
    // caller that checks lastError().
    if (!e.isValid())
        e = QSqlError(QStringLiteral("database"), QStringLiteral("statement failed"), QSqlError::UnknownError);
    // The query takes ownership of the result and deletes it.
    return QSqlQuery(new FailedResult(e));
}

// Returns the id of the server session, or 0 when the connection is closed or the driver's handle
// is not a MySQL one. The id is read from the client library's own data, without a round trip.
quint64 Connection::serverConnectionId() const
{
    if (!isOpen())
        return 0;
    const QVariant handle = database(false).driver()->handle();
    if (qstrcmp(handle.typeName(), "MYSQL*") != 0)
        return 0;
    // The variant holds the pointer itself, so its data is a pointer to a pointer. The type name
    // check above has to come first, or the cast would read some other driver's handle.
    MYSQL *mysql = *static_cast<MYSQL *const *>(handle.data());
    return mysql ? static_cast<quint64>(mysql_thread_id(mysql)) : 0;
}

// Runs one statement and returns its query, or an inactive one carrying the error. Outside a
// transaction it makes up to six attempts; inside one the first failure is returned. The second
// argument is ignored, as in get().
QSqlQuery Connection::exec(const QString &statement, const QString &, const QVariantList &values)
{
    QSqlError lastError;
    const bool readOnly = isReadOnlyStatement(statement);
    for (int n = 0; n < maxAttempts; ++n) {
        // Stands before the wait and the reconnect, so a pass that has just marked the transaction
        // as failed and continued ends here without touching the server.
        if (d->inTransaction && d->transactionFailed) {
            qWarning() << "Database::Connection::exec: the transaction has failed; not running:" << statement;
            return failedQuery(QSqlError(QStringLiteral("transaction"), QStringLiteral("the transaction has failed"),
                                         QSqlError::TransactionError));
        }
        if (n > 0 && !waitBeforeRetry(static_cast<quint32>(n)))
            return failedQuery(lastError);
        // Reconnecting here would run the statement on a new session, outside the transaction and
        // committed on its own.
        if (!isOpen() && d->inTransaction) {
            qWarning() << "Database::Connection::exec: the connection was lost inside a transaction";
            d->transactionFailed = true;
            continue;
        }
        if (!isOpen()) {
            qDebug() << "Database" << d->name << "isn't connected. Trying to reconnect";
            d->errorText.clear();
            closeRegistered();
            if (!open()) {
                qDebug() << "Failed to connect to the database:" << d->errorText;
                lastError = QSqlError(d->errorText, d->errorText, QSqlError::ConnectionError);
                // A failed reconnect uses up one of the six attempts, unless its status rules out
                // trying again.
                if (!canRetry())
                    return failedQuery(lastError);
                continue;
            }
        }
        if (d->inTransaction && serverConnectionId() != d->transactionSession) {
            // The client library reconnected on its own: the server has already
            // rolled the transaction back, and this statement would run outside it.
            qWarning() << "Database::Connection::exec: the connection was re-established inside a transaction;"
                          " the transaction has failed";
            d->transactionFailed = true;
            continue;
        }

        QSqlQuery query(database(false));
        // Has to be set before the statement runs. Callers can only step forward through the rows
        // with next().
        query.setForwardOnly(true);
        bool executed = false;
        if (readOnly && values.isEmpty()) {
            // Nothing to bind: one round trip instead of prepare and execute. A
            // read is safe to run again whatever happened to the connection.
            executed = query.exec(statement);
            if (executed) {
                if (n > 0)
                    qDebug() << "Success after retry" << n;
                return query;
            }
            qWarning().noquote() << "Failed to execute the query\n query:     " << statement << "\n error text:"
                                 << query.lastError().text() << "\n error no.: " << query.lastError().nativeErrorCode();
        } else if (!query.prepare(statement)) {
            qWarning().noquote() << "Failed to prepare the query\n query:     " << statement << "\n error text:"
                                 << query.lastError().text() << "\n error no.: " << query.lastError().nativeErrorCode();
        } else {
            for (const QVariant &value : values)
                query.addBindValue(bindable(value));
            executed = query.exec();
            if (executed && d->inTransaction && serverConnectionId() != d->transactionSession) {
                // The client library re-established the session inside the
                // statement: it ran outside the transaction, which is lost.
                qWarning() << "Database::Connection::exec: the connection was re-established inside a transaction;"
                              " the transaction has failed";
                d->transactionFailed = true;
                return failedQuery(QSqlError(QStringLiteral("transaction"), QStringLiteral("the transaction has failed"),
                                             QSqlError::TransactionError));
            }
            if (executed) {
                if (n > 0)
                    qDebug() << "Success after retry" << n;
                return query;
            }
            qWarning().noquote() << "Failed to execute the query\n query:     " << statement << "\n error text:"
                                 << query.lastError().text() << "\n error no.: " << query.lastError().nativeErrorCode();
        }
        if (!values.isEmpty())
            qWarning().noquote() << " values: " << printableValues(values);
        // Copied now because the query may be replaced below.
        lastError = query.lastError();

        bool ok = false;
        // The code arrives as text. If it is not a number, ok stays false and the statement is not
        // retried.
        const int error = lastError.nativeErrorCode().toInt(&ok);
        if (ok && isConnectionLost(error)) {
            // Start the next attempt from a fresh session rather than relying on
            // the client library to reconnect by itself.
            query = QSqlQuery();
            // The query was emptied first because it still referred to the connection being
            // removed.
            closeRegistered();
        }
        if (d->inTransaction) {
            // A duplicate key (1062) leaves the transaction usable, and the caller may go on and
            // commit. After a deadlock (1213) further statements are refused and the commit fails.
            if (ok && endsTransaction(error)) {
                qWarning() << "Database::Connection::exec: the transaction was lost with error" << error;
                d->transactionFailed = true;
            }
            // Inside a transaction a retry would run outside it or after a partial
            // roll-back; the caller's transaction decides.
            return failedQuery(lastError);
        }
        // A deadlock is not among the final errors, so outside a transaction the statement is run
        // again.
        if (!d->retry || d->status == NoHost || d->status == NoDriver || d->status == AccessDenied
            || d->status == VersionMismatch || !ok || finalErrors.contains(error))
            return failedQuery(lastError);
        // A read that fails with the same error goes round again on a fresh session.
        if (!readOnly && error == 2013) {
            // The server may have run the statement before the connection went;
            // running it again could write it twice.
            qWarning() << "Database::Connection::exec: connection lost while writing; not retried:" << statement;
            return failedQuery(lastError);
        }
    }
    if (canRetry())
        qWarning() << "Failed to execute query despite" << maxAttempts << "retries";
    return failedQuery(lastError);
}

// Makes one attempt to open, without the retry loop. The state is set only after the transaction
// has started, so a failure leaves no transaction marked as open.
bool Connection::beginTransaction()
{
    if (!isOpen() && !open())
        return false;
    QSqlDatabase db = database(false);
    if (!db.transaction())
        return false;
    d->inTransaction = true;
    d->transactionFailed = false;
    // Taken after the start, so that it names the session in which the transaction really runs.
    d->transactionSession = serverConnectionId();
    return true;
}

bool Connection::commitTransaction()
{
    if (!d->inTransaction)
        return false;
    // Cleared before the outcome is known: the transaction is over either way, and a later
    // rollbackTransaction() does nothing.
    d->inTransaction = false;
    // If the transaction began on session 41 and the client library has since reconnected as 42, a
    // commit would succeed on 42 with nothing in it. Comparing the ids turns that into a failure.
    if (d->transactionFailed || !isOpen() || serverConnectionId() != d->transactionSession) {
        qWarning() << "Database::Connection: the transaction failed and was rolled back";
        if (isOpen())
            database(false).rollback();
        d->transactionFailed = false;
        return false;
    }
    const bool ok = database(false).commit();
    if (!ok)
        qWarning() << "Database::Connection: commit failed:" << database(false).lastError().text();
    return ok;
}

// Does nothing when no transaction is open, so it may follow a commit, even a failed one.
void Connection::rollbackTransaction()
{
    if (!d->inTransaction)
        return;
    d->inTransaction = false;
    d->transactionFailed = false;
    if (isOpen())
        database(false).rollback();
}

bool Connection::inTransaction() const
{
    return d->inTransaction;
}

bool Connection::transactionFailed() const
{
    return d->inTransaction && d->transactionFailed;
}

// Lets a caller doom the open transaction: later statements are refused and commitTransaction()
// rolls back and returns false.
void Connection::failTransaction()
{
    if (d->inTransaction)
        d->transactionFailed = true;
}

// Stores the host here and for connections that have none yet. A session already open is not
// touched; the value counts from the next open(). A null address becomes an empty text, and that
// open() then ends with NoHost.
void Connection::setHost(const QHostAddress &host)
{
    d->host = host.toString();
    Parameters &p = parameters();
    QMutexLocker locker(&p.lock);
    p.host[d->name] = d->host;
}

void Connection::setPort(quint16 port)
{
    d->port = port;
    Parameters &p = parameters();
    QMutexLocker locker(&p.lock);
    p.port[d->name] = port;
}

void Connection::setUser(const QString &user)
{
    d->user = user;
    Parameters &p = parameters();
    QMutexLocker locker(&p.lock);
    p.user[d->name] = user;
}

void Connection::setPassword(const QString &password)
{
    d->password = password;
    Parameters &p = parameters();
    QMutexLocker locker(&p.lock);
    p.password[d->name] = password;
}

// The schemas this client knows, each with the version that checkSchemaVersions() demands of it.
QMap<QString, Version> Connection::schemaNames()
{
    return {
        {QStringLiteral("admin"), Version(5, 0, 1)},
        {QStringLiteral("quillmere"), Version(5, 0, 10)},
        {QStringLiteral("settings"), Version(5, 0, 0)},
        {QStringLiteral("kelm_custom"), Version(5, 0, 0)},
        {QStringLiteral("kelm_scan"), Version(5, 0, 8)},
        {QStringLiteral("kelm_bins"), Version(5, 0, 1)},
        {QStringLiteral("kelm_automation"), Version(5, 0, 0)},
        {QStringLiteral("kelm_render"), Version(5, 0, 1)},
        {QStringLiteral("kelm_ingest"), Version(5, 0, 0)},
    };
}

Version Connection::schemaVersion(const QString &schema)
{
    // A schema name cannot be bound as a value, so it becomes part of the statement text.
    // checkSchemaVersions() looks the name up in schemaNames() before it calls this.
    const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT major, minor, revision FROM %1.version").arg(schema), schema, 3);
    // A failed or empty read gives a default Version, which checkSchemaVersions() tests with
    // isValid().
    if (row.size() != 3)
        return Version();
    return Version(row.at(0).toInt(), row.at(1).toInt(), row.at(2).toInt());
}

Connection::Result Connection::checkSchemaVersions(const QString &schema)
{
    const QMap<QString, Version> names = schemaNames();
    if (!names.contains(schema)) {
        qWarning() << "checkSchemaVersions: unknown database" << schema;
        return {UnknownDatabase, QStringLiteral("Unknown database")};
    }
    Connection *connection = get(schema);
    QString error;
    if (!connection->openWithRetry(error))
        return {connection->d->status, connection->d->errorText};
    const Version found = schemaVersion(schema);
    if (!found.isValid())
        return {VersionMismatch, QStringLiteral("Could not verify the database version number.")};
    qDebug() << "Database - version of" << schema << "is" << found.toString();
    const Version required = names.value(schema);
    // All three parts must be equal, so a newer database is refused too: with 5.0.10 required,
    // both 5.0.9 and 5.0.11 are a mismatch.
    if (found.majorVersion() != required.majorVersion() || found.minorVersion() != required.minorVersion()
        || found.revision() != required.revision()) {
        return {VersionMismatch, QStringLiteral("Incompatible database version. Requires v%1 - the database is v%2.")
                                     .arg(required.toString(), found.toString())};
    }
    return {Ok, QString()};
}

// Tells how the last open() went, not the last statement; closing the connection does not change
// it.
Connection::Status Connection::status() const
{
    return static_cast<Status>(d->status);
}

// Holds errors from opening. The error of a failed statement travels in the query that exec()
// returns.
QString Connection::errorText() const
{
    return d->errorText;
}

QString Connection::name() const
{
    return d->name;
}

QString Connection::connectionName() const
{
    return d->connectionName;
}

// Replaces the clock for all threads; an empty function brings back the system's UTC time.
void Connection::setClock(ClockFunction clock)
{
    QMutexLocker locker(&clockLock);
    clockHook() = clock ? std::move(clock) : ClockFunction([] { return QDateTime::currentDateTimeUtc(); });
}

} // namespace Database
