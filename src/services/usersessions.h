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

    //! A user has a handful of sessions: a record naming more is read up to
    //! this many, so that one message costs a bounded time.
    static constexpr int maxSessions = 1000;

    //! Reads "username", "reason" and "sessions" (a list of maps, or one map),
    //! at most maxSessions of them (\a unread counts the others). Missing keys
    //! give empty texts, an unknown application and a null address; unknown
    //! applications are warned about once for the record.
    bool fromVariant(const QVariant &value);
    //! "sessions" always, as a list; "username" and "reason" when not empty.
    QVariant toVariant() const;

    QString username;
    QList<Session> sessions;
    QString reason;
    //! Sessions of the record beyond maxSessions, not read.
    int unread = 0;
};
