#pragma once

#include "amqpconnection.h"

#include "amqp/qamqpmessage.h"

#include <QByteArray>

class QAmqpClient;
class QAmqpExchange;

namespace Kelm::AMQP {

//! A connection of its own that declares the message exchange (found
//! where it is, created as a durable fanout where it is not) and publishes on it. After a reconnection it declares the exchange
//! again, so a broker that lost it takes messages again.
class Publish : public Connection
{
    Q_OBJECT

public:
    explicit Publish(QObject *parent = nullptr);

    //! Starts connecting; false (with a warning) without host or exchange, or
    //! when called twice.
    bool init();
    //! The exchange's channel is open.
    bool isOpen() const override;
    //! Nothing more should be published for now: the broker blocks publishing
    //! (a resource alarm), or more than maxBytesWaiting bytes of earlier
    //! messages still wait in the socket. sendMessage() then refuses, so that
    //! the caller's bounded queue keeps the messages instead of the socket.
    bool isBlocked() const;
    //! Why the broker blocks publishing, as it said.
    QString blockedReason() const;

    static constexpr qint64 maxBytesWaiting = 1 << 20;

public slots:
    bool sendMessage(const QString &msg);
    bool sendMessage(const QByteArray &msg, const QString &mimeType);

private:
    bool canSend(const char *operation) const;
    QAmqpMessage::PropertyHash properties() const;
    void onExchangeOpened();
    void declareExchange();

    QAmqpClient *m_client = nullptr;
    QAmqpExchange *m_exchangeObject = nullptr;
    int m_opens = 0;
};

} // namespace Kelm::AMQP
