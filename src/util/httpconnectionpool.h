#pragma once

#include "util/synchttp.h"

#include <QMap>
#include <QMutex>
#include <QString>

//! The connections (SyncHttp objects) a client uses, one per server, scheme, user and
//! certificate policy, created on first use. With thread tables on, each thread has
//! a table of its own, shared by every pool of that thread that made the same choice.
//! A table owns its connections: the pool's own table releases them with the pool, a
//! thread's table when its thread ends.
class SyncHttp::ConnectionPool
{
public:
    using Table = QMap<QString, SyncHttp *>;

    ConnectionPool();
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    void setUseThreadTables(bool use) { m_useThreadTables = use; }
    bool useThreadTables() const { return m_useThreadTables; }

    //! The own table, or the calling thread's table (created on first use).
    Table &table();

    //! The lock of the own table (null with thread tables, which one thread owns).
    QMutex *tableLock() { return m_useThreadTables ? nullptr : &m_lock; }

    //! The table key of a connection. It names the scheme, so that an https request
    //! never travels over a plain-http connection that carries Basic credentials.
    static QString key(const QString &host, quint16 port, int useHttps, const QString &user,
                       bool ignoreSslErrors);
    //! The key with a digest of the password: a connection belongs to one user and
    //! password, so one that another thread may be using never has its credentials
    //! changed. The password itself never appears in a key.
    static QString key(const QString &host, quint16 port, int useHttps, const QString &user,
                       const QString &password, bool ignoreSslErrors);

private:
    bool m_useThreadTables = false;
    Table m_table;
    QMutex m_lock;
};
