#pragma once

#include "util/counter.h"
#include "util/version.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

class QHostAddress;

namespace Database {

//! The calling thread's one connection to the MySQL server. Statements name
//! their schema in their text, so one connection serves every schema; the
//! schema names callers pass are only for their own bookkeeping. The live
//! connections are counted; each is deleted when its thread ends.
class Connection : public QObject, public Counter<Connection>
{
    Q_OBJECT
public:
    static constexpr const char *counterName = "databaseconnection";

    enum Status {
        NotOpened = 0,
        Ok = 1,
        NoHost = 2,
        NoDriver = 3,
        AccessDenied = 4,
        OpenError = 5,
        VersionMismatch = 6,
        UnknownDatabase = 7,
    };

    struct Result
    {
        qint32 status = NotOpened;
        QString message;
        bool isOk() const { return status == Ok; }
    };

    ~Connection() override;

    //! The calling thread's connection, made on first use.
    static Connection *get(const QString &schema = QString());

    bool open();
    bool openWithRetry();
    bool openWithRetry(QString &errorText);
    bool isOpen() const;
    QSqlDatabase database(bool open = true) const;
    void close();

    //! Prepares and runs a statement with the values bound in order. A failed
    //! statement gives an inactive query whose lastError() is valid.
    QSqlQuery exec(const QString &statement, const QString &schema, const QVariantList &values);

    void setHost(const QHostAddress &host);
    void setPort(quint16 port);
    void setUser(const QString &user);
    void setPassword(const QString &password);

    static Result checkSchemaVersions(const QString &schema);
    static QMap<QString, Version> schemaNames();
    static Version schemaVersion(const QString &schema);

    bool canRetry() const;
    //! Whether a failed open or statement is tried again; by default the setting
    //! "database/retry-connect" as it was when the connection was made.
    bool retry() const;
    void setRetry(bool retry);
    //! Waits before retry \a retry (counted from 1) of a failed open or
    //! statement; false gives the retries up. Without one, the shared back-off
    //! pause (Util::sleepBeforeRetry).
    using RetryWait = std::function<bool(quint32 retry)>;
    void setRetryWait(RetryWait wait);

    Status status() const;
    QString errorText() const;
    QString name() const;
    QString connectionName() const;

    //! Transaction bookkeeping for Database::Transaction. While a transaction is
    //! open, a lost connection or a silent reconnect fails it as a whole instead
    //! of letting later statements run outside it.
    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;
    bool transactionFailed() const;
    //! Fails the open transaction as a whole (a part of it could not be done):
    //! later statements are refused and its commit rolls back.
    void failTransaction();

    //! The clock of the keep-alive rule; tests replace it.
    using ClockFunction = std::function<QDateTime()>;
    static void setClock(ClockFunction clock);

    //! The server's id of the open session (0 when not open).
    quint64 serverConnectionId() const;

private:
    Connection();
    void keepAlive();
    bool attemptOpen();
    bool waitBeforeRetry(quint32 retry);
    void closeRegistered();
    QSqlQuery failedQuery(const QSqlError &error) const;

    class ConnectionImpl;
    ConnectionImpl *d;
    friend class ConnectionRegistry;
};

} // namespace Database
