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
    //! The options of the exchange's next declaration: the first one of the
    //! two orders followExchangeDeclaration() names, or the other one after
    //! the broker answered the first with the error that order expects.
    int exchangeDeclareOptions();
    //! Follows \a channel, the one the exchange is declared on (\a declared
    //! says whether the broker confirmed the exchange since). Passive first
    //! (a publisher: nothing it sends is lost to a refused declaration): a
    //! not-found is answered by declaring, which creates the exchange where the
    //! account may. Otherwise (a subscriber, which binds only once the exchange
    //! is confirmed, and so tells an exchange of another type): a refusal is
    //! answered by the passive declaration, which an account without the right
    //! to configure the exchange may. Either way the channel is opened again,
    //! and its opening declares once more.
    void followExchangeDeclaration(QAmqpChannel *channel, bool passiveFirst, std::function<bool()> declared);
    //! The channel's last error was the one answered so: its error() still
    //! names it, but it is no longer what the broker says of the connection.
    bool isDeclarationErrorAnswered() const { return m_errorAnswered; }

    QString m_host;
    quint16 m_port = 5672;
    QString m_user;
    QString m_password;
    QString m_virtualHost = QStringLiteral("/");
    QString m_exchange;
    int m_ttl = 0;
    int m_reconnectInterval = 0;

private:
    bool m_passiveFirst = false;
    bool m_passiveSent = false;
    bool m_fallbackNext = false;
    bool m_reopenToDeclare = false;
    bool m_errorAnswered = false;
};

} // namespace Kelm::AMQP
