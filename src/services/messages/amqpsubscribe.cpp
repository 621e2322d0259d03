#include "amqpsubscribe.h"

#include "amqp/qamqpclient.h"
#include "amqp/qamqpexchange.h"
#include "amqp/qamqpqueue.h"

#include <QDebug>
#include <QRegularExpression>

namespace Kelm::AMQP {

Subscribe::Subscribe(QObject *parent) : Connection(parent) {}

Subscribe::~Subscribe()
{
    // The client (a child) takes its queue with it; no slot of this object may
    // run on the way.
    if (m_queue)
        m_queue->disconnect(this);
    m_queue = nullptr;
    m_client = nullptr;
}

bool Subscribe::init()
{
    if (m_queue) {
        qWarning() << "Kelm::AMQP::Subscribe::init() - called twice";
        return false;
    }
    if (m_host.isNull()) {
        qWarning() << "Kelm::AMQP::Subscribe::init() - host not set";
        return false;
    }
    if (m_exchange.isEmpty()) {
        qWarning() << "Kelm::AMQP::Subscribe::init() - exchange not set";
        return false;
    }
    m_client = new QAmqpClient(this);
    m_client->setAutoReconnect(true, m_reconnectInterval);
    m_client->connectToHost(url());
    m_queue = m_client->createQueue();
    // The exchange is declared on the queue's own channel: a broker that allows
    // one channel per connection takes the subscription too, and the broker
    // confirms the exchange before the queue, so the binding waits for the
    // queue alone.
    declareExchange();
    declareQueue();
    connect(m_queue, &QAmqpQueue::declared, this, &Subscribe::onQueueDeclared);
    connect(m_queue, &QAmqpQueue::messageReceived, this, &Subscribe::onNewMessage);
    connect(m_queue, &QAmqpChannel::opened, this, &Subscribe::onQueueOpened);
    followExchangeDeclaration(m_queue, false, [this] { return m_queue->isExchangeDeclared(); });
    return true;
}

void Subscribe::declareExchange()
{
    m_queue->declareExchange(m_exchange, QStringLiteral("fanout"), exchangeDeclareOptions());
}

void Subscribe::declareQueue()
{
    QAmqpTable arguments;
    if (m_ttl != 0)
        arguments.insert(QStringLiteral("x-message-ttl"), uint(m_ttl));
    m_queue->declare(QAmqpQueue::Exclusive, arguments);
}

void Subscribe::onQueueOpened()
{
    // The first opening sends the declaration made in init(). After a
    // reconnection the exclusive queue is gone with the old connection: a new
    // one is declared (the broker names it), then bound and consumed. So it is
    // when the channel was opened again to find an exchange the account may not
    // declare.
    if (m_opens++ == 0)
        return;
    m_queue->setName(QString());
    m_queue->setConsumerTag(QString());
    declareExchange();
    declareQueue();
}

void Subscribe::onQueueDeclared()
{
    if (!m_queue->isDeclared() || !m_queue->isExchangeDeclared())
        return;
    m_queue->bind(m_exchange, QString());
    if (!m_queue->consume(QAmqpQueue::coNoAck))
        qWarning() << "AMQP::Subscribe::onQueueDeclared consume failed!";
    if (!m_client->isConnected())
        qWarning() << "AMQP::Subscribe::onQueueDeclared not connected!";
}

void Subscribe::onNewMessage()
{
    while (m_queue && !m_queue->isEmpty()) {
        const QAmqpMessage message = m_queue->dequeue();
        // The broker checks the user-id against the publisher's login: it names
        // the account that sent the message, or is empty when none was given.
        emit messageReceived(message.payload(), message.property(QAmqpMessage::UserId).toString());
    }
}

bool Subscribe::isOpen() const
{
    return m_queue && m_queue->isOpen() && m_queue->isConsuming() && m_client && m_client->isConnected();
}

bool Subscribe::isErrored() const
{
    return m_queue && m_queue->error() != QAMQP::NoError && !isDeclarationErrorAnswered();
}

QString Subscribe::brokerCloseText() const
{
    if (!m_client)
        return QString();
    const QString connection = m_client->brokerCloseText();
    if (!connection.isEmpty())
        return connection;
    // The exchange is declared first, so a refused exchange is what the words
    // name; a refused queue's name is a new one of the broker's at each attempt.
    if (isErrored()) {
        if (m_queue->errorString().isEmpty())
            return QString::number(int(m_queue->error()));
        static const QRegularExpression brokerNamed(QStringLiteral("amq\\.gen-[A-Za-z0-9_-]+"));
        return QString(m_queue->errorString()).replace(brokerNamed, QStringLiteral("amq.gen-*"));
    }
    return QString();
}

bool Subscribe::isRefused() const
{
    if (!m_client || !m_client->brokerCloseText().isEmpty())
        return false;
    return isErrored();
}

bool Subscribe::isSocketConnected() const
{
    return m_client && m_client->socketState() == QAbstractSocket::ConnectedState;
}

} // namespace Kelm::AMQP
