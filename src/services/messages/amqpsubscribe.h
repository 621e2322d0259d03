#pragma once

#include "amqpconnection.h"

#include <QByteArray>

class QAmqpClient;
class QAmqpQueue;

namespace Kelm::AMQP {

//! A connection of its own with a private, broker-named queue bound to the
//! message exchange; emits the body of every message it receives. It declares
//! the exchange too (as the publishers do; found, where the account may
//! not declare it), on the queue's channel, so that it can bind on a broker where
//! nobody has published yet and needs one channel. After a reconnection it declares, binds and
//! consumes again (an exclusive queue dies with its connection), and it counts
//! as open only while it consumes.
class Subscribe : public Connection
{
    Q_OBJECT

public:
    explicit Subscribe(QObject *parent = nullptr);
    ~Subscribe() override;

    bool init();
    //! Consuming on an open channel of a connected client.
    bool isOpen() const override;
    //! The queue's channel was closed by the broker with an error.
    bool isErrored() const;
    bool isSocketConnected() const;
    //! The broker's words when it closed the connection or the queue's channel
    //! with an error (a refused login, a refused declaration); empty while it has
    //! not, and when the broker could not be reached.
    QString brokerCloseText() const;
    //! The broker took the login and closed a channel of this connection with
    //! an error: it refuses what the connection declares (as for a user without
    //! the right to configure), where brokerCloseText() says why.
    bool isRefused() const;

signals:
    //! \a sender: the message's user-id, the broker account that published it
    //! (the broker refuses a user-id other than the publisher's login), or
    //! empty when the publisher gave none.
    void messageReceived(const QByteArray &message, const QString &sender);

public slots:
    //! Binds and consumes once both the queue and the exchange are declared.
    void onQueueDeclared();
    void onNewMessage();

private:
    void declareQueue();
    void declareExchange();
    void onQueueOpened();

    QAmqpClient *m_client = nullptr;
    QAmqpQueue *m_queue = nullptr;
    int m_opens = 0;
};

} // namespace Kelm::AMQP
