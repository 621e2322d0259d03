#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace TestSupport {

//! The throwaway MariaDB server that the test command starts (see
//! mariadb-fixture.sh). Tests read its address from the fixture's state folder,
//! use an administrative connection of their own beside the client's, and put
//! the tables back to a known state before each test.
class MariaDbServer
{
public:
    //! Reads the fixture's state; false (with the reason) when no server runs.
    static bool load(const QString &stateDir, QString *why = nullptr);

    static QString host();
    static quint16 port();
    static QString user();
    static QString password();
    static QString socket();

    //! A connection of the test's own, on the calling thread, by a name of its own.
    static QSqlDatabase openSide(const QString &name);
    //! Runs statements on the test's own connection; false with a warning on failure.
    static bool exec(const QString &statement);
    static bool exec(const QStringList &statements);
    //! The first column of the first row of a query on the test's own connection.
    static QVariant scalar(const QString &statement);

    //! Empties every table of the client's schemas and puts the version rows back.
    static bool reset();

    //! Stops the server with its data kept, and starts it again.
    static bool halt();
    static bool resume();
    //! Stops the server's process by a signal (it takes connections and answers
    //! nothing), and lets it go on. freeze() returns once every thread of the
    //! server has stopped, false if they did not within seconds.
    static bool freeze();
    static bool thaw();

    //! The mariadb command-line client's arguments for this server.
    static QStringList cliArguments();
};

//! A throwaway server of a program's own, for programs that run outside the
//! test command (the benchmarks): started in a temporary folder with the
//! client's schemas, stopped at the latest by the destructor.
class OwnMariaDb
{
public:
    OwnMariaDb() = default;
    OwnMariaDb(const OwnMariaDb &) = delete;
    OwnMariaDb &operator=(const OwnMariaDb &) = delete;
    ~OwnMariaDb() { stop(); }

    bool start();
    void stop();
    //! A value of the fixture's state: KELM_DB_HOST, KELM_DB_PORT, KELM_DB_USER, KELM_DB_PASSWORD.
    QString value(const QString &key) const { return m_env.value(key); }

private:
    QString script() const;

    QTemporaryDir m_dir;
    QMap<QString, QString> m_env;
    bool m_started = false;
};

} // namespace TestSupport
