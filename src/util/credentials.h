#pragma once

#include <QString>

namespace Util {

//! A user name and password carried by the HTTP and JSON clients. It has no
//! debug form on purpose: the password must never reach a log.
struct Credentials
{
    Credentials() = default;
    Credentials(const QString &user, const QString &pass) : userName(user), password(pass) {}

    QString userName;
    QString password;
};

} // namespace Util
