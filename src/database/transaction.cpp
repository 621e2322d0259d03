/*
 * Implements a scoped transaction over the calling thread's Connection. The constructor joins a
 * transaction that is already open or begins its own, and the flags it sets decide what commit()
 * and the destructor do: the owner ends the transaction, a joined scope only reports success or
 * failure into it. Both fetch the connection again through Connection::get(), so a scope has to
 * end on the thread that opened it.
 */
#include "database/transaction.h"

#include "database/connection.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>

namespace Database {

Transaction::Transaction(const QString &schema)
{
    Connection *connection = Connection::get(schema);
    if (connection->inTransaction()) {
        // Joined before anything may reopen the connection outside the transaction.
        m_joined = true;
        m_valid = !connection->transactionFailed();
        if (!m_valid)
            qWarning() << "Database::Transaction: the transaction of this thread has failed; not joining it";
        return;
    }
    if (!connection->isOpen() && !connection->openWithRetry()) {
        qWarning() << "Database" << schema << "isn't connected. can't create transaction";
        return;
    }
    m_database = connection->database(true);
    if (m_database.driver()->hasFeature(QSqlDriver::Transactions)) {
        m_valid = connection->beginTransaction();
        if (!m_valid) {
            const QSqlError error = m_database.lastError();
            qWarning() << "Failed to start a transaction" << error.databaseText() << error.driverText()
                       << error.text() << error.nativeErrorCode() << error.nativeErrorCode();
        }
    } else {
        qWarning() << "The database driver does not support transactions!";
        // Without driver support the scope is valid but disabled: commit() gives true and the
        // destructor has nothing to roll back.
        m_valid = true;
        m_enabled = false;
    }
}

Transaction::~Transaction()
{
    if (m_joined) {
        if (!m_committed)
            Connection::get()->failTransaction();
        return;
    }
    if (m_enabled && m_valid && !m_committed) {
        qDebug() << "Rolling back transaction";
        Connection::get()->rollbackTransaction();
    }
}

bool Transaction::commit()
{
    if (!m_valid || m_committed) {
        qWarning() << "Trying to commit an invalid transaction!";
        return false;
    }
    // Set before the commit is tried, so the destructor doesn't roll back after a failed commit
    // and a second commit() is refused.
    m_committed = true;
    if (m_joined)
        return !Connection::get()->transactionFailed();
    if (!m_enabled)
        return true;
    return Connection::get()->commitTransaction();
}

} // namespace Database
