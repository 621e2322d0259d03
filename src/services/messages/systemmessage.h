#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

//! One system message: its key (such as "capture:logging:added"), its value and
//! the origin of the client that caused it.
class SystemMessage
{
public:
    SystemMessage() = default;
    SystemMessage(const QString &key, const QVariant &value) : key(key), value(value) {}
    SystemMessage(const QString &key, const QVariant &value, const QString &origin)
        : key(key), value(value), origin(origin)
    {
    }

    //! A message is valid when its key is not empty.
    bool isValid() const { return !key.isEmpty(); }

    //! Compact JSON: "key" always, "value" when valid, "origin" as the message's
    //! own trimmed origin, else the given default trimmed, else left out.
    QByteArray toJSON(const QString &defaultOrigin = QString()) const;
    //! The message a JSON object holds; the invalid default message for text
    //! that is no JSON object or has no key.
    static SystemMessage fromJSON(const QByteArray &json);
    //! A short form of a value for a log line, secrets masked: at most some 200
    //! characters and as much work, however many elements the value holds (a
    //! list of 100,000 ids is its first ids and its count).
    static QString excerpt(const QVariant &value);

    QString key;
    QVariant value;
    QString origin;
    //! The broker account that published a received message (its user-id);
    //! never part of the JSON.
    QString sender;
};

Q_DECLARE_METATYPE(SystemMessage)
