#pragma once

// Shared set-up of the tests that run against the throwaway server.

#include "database/connection.h"
#include "database/databaseutil.h"
#include "support/mariadbserver.h"
#include "util/retrydelay.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QTest>

#include <functional>

namespace DatabaseTest {

//! The pauses the connection asked for instead of sleeping, in order.
struct Sleeps
{
    QMutex lock;
    QList<int> seconds;
    std::function<void(int)> onSleep;

    QList<int> take()
    {
        QMutexLocker locker(&lock);
        const QList<int> s = seconds;
        seconds.clear();
        return s;
    }
};

inline Sleeps &sleeps()
{
    static Sleeps s;
    return s;
}

//! Points the process-wide connection parameters at the test server and
//! replaces the retry pauses by a record (no test ever sleeps).
inline bool connectToServer()
{
    QString why;
    if (!TestSupport::MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), &why)) {
        qWarning() << why;
        return false;
    }
    Util::setRetrySleeper([](quint64 s) {
        std::function<void(int)> hook;
        {
            QMutexLocker locker(&sleeps().lock);
            sleeps().seconds << int(s);
            hook = sleeps().onSleep;
        }
        if (hook)
            hook(int(s));
    });
    Database::Connection *c = Database::Connection::get();
    c->setHost(QHostAddress(TestSupport::MariaDbServer::host()));
    c->setPort(TestSupport::MariaDbServer::port());
    c->setUser(TestSupport::MariaDbServer::user());
    c->setPassword(TestSupport::MariaDbServer::password());
    return true;
}

//! Known state for one test: empty tables, required versions, no recorded pauses.
inline bool resetServer()
{
    sleeps().take();
    sleeps().onSleep = nullptr;
    return TestSupport::MariaDbServer::reset();
}

//! Collects every log line while it lives (from any thread).
class LogCapture
{
public:
    LogCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }
    bool contains(const QString &text) const
    {
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *c = nullptr;
        return c;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LogCapture *c = current()) {
            QMutexLocker locker(&c->m_lock);
            c->m_lines << message;
        }
    }
    mutable QMutex m_lock;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

//! Counts the statements run while it lives (through the debug-query log).
class StatementCounter
{
public:
    StatementCounter();
    ~StatementCounter();
    int count() const
    {
        int n = 0;
        for (const QString &line : m_log.lines())
            n += line.startsWith(QLatin1String("query:")) ? 1 : 0;
        return n;
    }

private:
    LogCapture m_log;
};

} // namespace DatabaseTest

inline DatabaseTest::StatementCounter::StatementCounter()
{
    DatabaseUtil::setDebugQueries(true);
}

inline DatabaseTest::StatementCounter::~StatementCounter()
{
    DatabaseUtil::setDebugQueries(false);
}

#define KELM_DB_INIT_TESTCASE() QVERIFY2(DatabaseTest::connectToServer(), "the MariaDB test fixture is not running")
#define KELM_DB_INIT() QVERIFY(DatabaseTest::resetServer())
