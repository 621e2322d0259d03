#include "util/httpconnectionpool.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QHostAddress>
#include <QThread>
#include <QThreadStorage>

namespace {

struct ThreadTable
{
    SyncHttp::ConnectionPool::Table table;
    ~ThreadTable() { qDeleteAll(table); }
};

QThreadStorage<ThreadTable *> &threadTables()
{
    static QThreadStorage<ThreadTable *> storage;
    return storage;
}

} // namespace

SyncHttp::ConnectionPool::ConnectionPool() = default;

SyncHttp::ConnectionPool::~ConnectionPool()
{
    qDeleteAll(m_table);
}

SyncHttp::ConnectionPool::Table &SyncHttp::ConnectionPool::table()
{
    if (!m_useThreadTables)
        return m_table;
    QThreadStorage<ThreadTable *> &storage = threadTables();
    if (!storage.hasLocalData())
        storage.setLocalData(new ThreadTable);
    return storage.localData()->table;
}

QString SyncHttp::ConnectionPool::key(const QString &host, quint16 port, int useHttps, const QString &user,
                                      bool ignoreSslErrors)
{
    // Put together piece by piece: arg() would read "%1" inside a host or user name.
    return (useHttps == 1 ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':')
        + QString::number(port) + QLatin1Char('/') + user + (ignoreSslErrors ? QStringLiteral("__1") : QStringLiteral("__0"));
}

QString SyncHttp::ConnectionPool::key(const QString &host, quint16 port, int useHttps, const QString &user,
                                      const QString &password, bool ignoreSslErrors)
{
    const QString base = key(host, port, useHttps, user, ignoreSslErrors);
    if (password.isEmpty())
        return base;
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
    return base + QLatin1Char('#') + QString::fromLatin1(digest.left(16));
}

SyncHttp *SyncHttp::connectionFor(ConnectionPool &pool, const QString &host, quint16 port, int useHttps,
                                  const QString &user, const QString &password, bool ignoreSslErrors)
{
    if (host.isEmpty())
        return nullptr;
    const QString key = ConnectionPool::key(host, port, useHttps, user, password, ignoreSslErrors);
    QMutexLocker locker(pool.tableLock());
    ConnectionPool::Table &table = pool.table();
    if (SyncHttp *connection = table.value(key, nullptr))
        return connection;
    SyncHttp *connection = nullptr;
    if (useHttps == 1) {
        qDebug() << "Creating a https connection" << host << port << "for" << user << " on thread "
                 << QThread::currentThread();
        connection = new SyncHttp(host, 1, port, ignoreSslErrors);
        connection->setCredentials(user, password);
    } else {
        if (user.isEmpty())
            qDebug() << "Creating a http connection" << host << port << " on thread " << QThread::currentThread();
        else
            qDebug() << "Creating a http connection" << host << port << "for" << user << " on thread "
                     << QThread::currentThread();
        connection = new SyncHttp(host, 0, port, false);
        if (!user.isEmpty())
            connection->setCredentials(user, password);
    }
    table.insert(key, connection);
    return connection;
}

SyncHttp *SyncHttp::connectionForAddress(ConnectionPool &pool, const QHostAddress &address, quint16 port,
                                         int useHttps, const QString &user, const QString &password,
                                         bool ignoreSslErrors)
{
    return connectionFor(pool, address.toString(), port, useHttps, user, password, ignoreSslErrors);
}
