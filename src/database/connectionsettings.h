#pragma once

#include <QString>

namespace Database {

//! The two settings a connection reads once, when it is made.
struct ConnectionSettings
{
    QString connectOptions = QStringLiteral("MYSQL_OPT_RECONNECT=1");
    bool retry = true;

    static ConnectionSettings read();

    //! The options a connection opens with: \a options with the client library's
    //! connect, read and write time-outs added where they do not name their own.
    //! Without them a server that takes no connection (a host behind a firewall
    //! that drops packets) or stops answering in the middle of a statement holds
    //! the waiting thread for minutes, until the system's own TCP time-outs.
    static QString withTimeouts(const QString &options);
    static constexpr int connectTimeoutSeconds = 3;
    static constexpr int readWriteTimeoutSeconds = 30;
};

} // namespace Database
