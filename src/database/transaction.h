#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Database {

//! Opens a transaction on the calling thread's connection and rolls it back
//! unless committed. Every statement the thread runs meanwhile belongs to it;
//! if the connection is lost or re-established inside it, the transaction
//! fails as a whole: later statements are refused and commit() gives false.
//! A scope opened while the thread's transaction is open joins it: its commit
//! commits nothing yet, and ending without its commit fails the whole.
class Transaction
{
public:
    explicit Transaction(const QString &schema);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isValid() const { return m_valid; }
    bool commit();

private:
    bool m_committed = false;
    bool m_valid = false;
    bool m_enabled = true;
    bool m_joined = false;
    QSqlDatabase m_database;
};

} // namespace Database
