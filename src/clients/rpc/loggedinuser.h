#pragma once

#include "data/userdata.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QHostAddress>
#include <QString>

namespace iadmin {

//! A user signed in to the admin server, where and with which application.
struct LoggedInUser
{
    QString username;
    QHostAddress address;
    Kelm::App app = Kelm::NoApp;

    bool operator==(const LoggedInUser &o) const { return username == o.username && address == o.address && app == o.app; }
};

QDataStream &operator<<(QDataStream &stream, const LoggedInUser &value);
QDataStream &operator>>(QDataStream &stream, LoggedInUser &value);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<LoggedInUser> &list);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::LoggedInUser)
Q_DECLARE_METATYPE(QList<iadmin::LoggedInUser>)
