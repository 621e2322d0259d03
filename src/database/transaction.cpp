#include "database/transaction.h"

#include "database/connection.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>

namespace Database {

Transaction::Transaction(const QString &schema)
{
    Connection *connection = Connection::get(schema);
    if (!connection->isOpen() && !connection->openWithRetry()) {
        qWarning() << "Database" << schema << "isn't connected. can't create transaction";
        return;
    }
    m_database = connection->database(true);
    if (m_database.driver()->hasFeature(QSqlDriver::Transactions)) {
        if (connection->inTransaction()) {
            qWarning() << "Database::Transaction: a transaction is already open on this thread";
            return;
        }
        m_valid = connection->beginTransaction();
        if (!m_valid) {
            const QSqlError error = m_database.lastError();
            qWarning() << "Failed to start a transaction" << error.databaseText() << error.driverText()
                       << error.text() << error.nativeErrorCode() << error.nativeErrorCode();
        }
    } else {
        qWarning() << "The database driver does not support transactions!";
        m_valid = true;
        m_enabled = false;
    }
}

Transaction::~Transaction()
{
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
    m_committed = true;
    if (!m_enabled)
        return true;
    return Connection::get()->commitTransaction();
}

} // namespace Database
