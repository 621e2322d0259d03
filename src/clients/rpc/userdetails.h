#pragma once

#include <QDataStream>
#include <QDebug>
#include <QMetaType>
#include <QString>

namespace iadmin {

//! The credentials for mounting a share.
struct UserDetails
{
    QString username;
    QString password;

    bool operator==(const UserDetails &o) const { return username == o.username && password == o.password; }
};

QDataStream &operator<<(QDataStream &stream, const UserDetails &value);
QDataStream &operator>>(QDataStream &stream, UserDetails &value);
//! The password is shown masked.
QDebug operator<<(QDebug debug, const UserDetails &value);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::UserDetails)
