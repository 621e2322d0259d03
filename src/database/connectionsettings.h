#pragma once

#include <QString>

namespace Database {

//! The two settings a connection reads once, when it is made.
struct ConnectionSettings
{
    QString connectOptions = QStringLiteral("MYSQL_OPT_RECONNECT=1");
    bool retry = true;

    static ConnectionSettings read();
};

} // namespace Database
