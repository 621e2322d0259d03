#pragma once

#include "util/credentials.h"

#include <QObject>
#include <QString>

#include <functional>

class QAmqpChannel;

namespace Kelm::AMQP {

//! What a publishing or subscribing connection needs to reach the broker:
//! address, login, exchange and message time-to-live. The owner sets every
//! field before init(); nothing changes them afterwards.
class Connection : public QObject
{
    Q_OBJECT

public:
    explicit Connection(QObject *parent = nullptr);

    void setHost(const QString &host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }
    void setExchange(const QString &exchange) { m_exchange = exchange; }
    void setTtl(int ttl) { m_ttl = ttl; }
    void setCredentials(const QString &user, const QString &password);
    //! Milliseconds between reconnection attempts; 0 backs off (1 s, 5 s, 25 s, 125 s).
    void setReconnectInterval(int ms) { m_reconnectInterval = ms; }

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString exchange() const { return m_exchange; }
    int ttl() const { return m_ttl; }

    //! "amqp://user:password@host:port/vhost". The log line it writes shows
    //! the address without the login.
    QString url() const;

    virtual bool isOpen() const = 0;

    //! The broker login used until the owner gives another one ("amqp-user",
    //! "amqp-password").
    static Util::Credentials defaultCredentials();

protected:
    //! The options of the exchange's next declaration. It asks first whether
    //! the exchange is there (passive), which an account without the right to
    //! configure it may; only when the broker said it is not there does the
    //! declaration create it, where the account may.
    int exchangeDeclareOptions();
    //! Follows \a channel, the one the exchange is declared on: when the broker
    //! closes it because a passive declaration found no exchange (\a declared
    //! says whether the exchange was confirmed since), the channel is opened
    //! again, and its opening declares once more, creating the exchange.
    void createMissingExchange(QAmqpChannel *channel, std::function<bool()> declared);
    //! The channel's last error was such a not-found, answered by creating the
    //! exchange: the channel's error() still names it, but it is no refusal.
    bool isMissingExchangeAnswered() const { return m_missingAnswered; }

    QString m_host;
    quint16 m_port = 5672;
    QString m_user;
    QString m_password;
    QString m_virtualHost = QStringLiteral("/");
    QString m_exchange;
    int m_ttl = 0;
    int m_reconnectInterval = 0;

private:
    bool m_passiveSent = false;
    bool m_createNext = false;
    bool m_reopenToCreate = false;
    bool m_missingAnswered = false;
};

} // namespace Kelm::AMQP
