#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QVariant>

//! Who is logged in where, as the "admin:user:disconnect" message carries it.
class UserSessions
{
public:
    struct Session
    {
        int app = 0; // an application code of the family's application table
        QHostAddress host;
    };

    //! Reads "username", "reason" and "sessions" (a list of maps, or one map).
    //! Missing keys give empty texts, an unknown application and a null address.
    bool fromVariant(const QVariant &value);
    //! "sessions" always, as a list; "username" and "reason" when not empty.
    QVariant toVariant() const;

    QString username;
    QList<Session> sessions;
    QString reason;
};
