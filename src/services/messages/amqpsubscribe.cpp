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
    if (m_exchangeObject)
        m_exchangeObject->disconnect(this);
    m_queue = nullptr;
    m_exchangeObject = nullptr;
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
    declareQueue();
    m_exchangeObject = m_client->createExchange(m_exchange);
    declareExchange();
    connect(m_queue, &QAmqpQueue::declared, this, &Subscribe::onQueueDeclared);
    connect(m_exchangeObject, &QAmqpExchange::declared, this, &Subscribe::onQueueDeclared);
    connect(m_queue, &QAmqpQueue::messageReceived, this, &Subscribe::onNewMessage);
    connect(m_queue, &QAmqpChannel::opened, this, &Subscribe::onQueueOpened);
    connect(m_exchangeObject, &QAmqpChannel::opened, this, &Subscribe::onExchangeOpened);
    return true;
}

void Subscribe::declareExchange()
{
    m_exchangeObject->declare(QStringLiteral("fanout"), QAmqpExchange::Durable);
}

void Subscribe::onExchangeOpened()
{
    if (m_exchangeOpens++ > 0)
        declareExchange();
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
    // one is declared (the broker names it), then bound and consumed.
    if (m_opens++ == 0)
        return;
    m_queue->setName(QString());
    m_queue->setConsumerTag(QString());
    declareQueue();
}

void Subscribe::onQueueDeclared()
{
    // The exchange is declared on a channel of its own: the binding waits for
    // both, since the broker orders nothing across channels.
    if (!m_queue->isDeclared() || !m_exchangeObject->isDeclared())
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
        emit messageReceived(message.payload());
    }
}

bool Subscribe::isOpen() const
{
    return m_queue && m_queue->isOpen() && m_queue->isConsuming() && m_client && m_client->isConnected();
}

bool Subscribe::isErrored() const
{
    return m_queue && m_queue->error() != QAMQP::NoError;
}

QString Subscribe::brokerCloseText() const
{
    if (!m_client)
        return QString();
    const QString connection = m_client->brokerCloseText();
    if (!connection.isEmpty())
        return connection;
    // The exchange's words first: they name what is refused the same way at
    // each attempt, where the queue's name is a new one of the broker's each time.
    for (const QAmqpChannel *channel : { static_cast<const QAmqpChannel *>(m_exchangeObject),
                                         static_cast<const QAmqpChannel *>(m_queue) }) {
        if (channel && channel->error() != QAMQP::NoError) {
            if (channel->errorString().isEmpty())
                return QString::number(int(channel->error()));
            static const QRegularExpression brokerNamed(QStringLiteral("amq\\.gen-[A-Za-z0-9_-]+"));
            return QString(channel->errorString()).replace(brokerNamed, QStringLiteral("amq.gen-*"));
        }
    }
    return QString();
}

bool Subscribe::isRefused() const
{
    if (!m_client || !m_client->brokerCloseText().isEmpty())
        return false;
    return (m_queue && m_queue->error() != QAMQP::NoError)
        || (m_exchangeObject && m_exchangeObject->error() != QAMQP::NoError);
}

bool Subscribe::isSocketConnected() const
{
    return m_client && m_client->socketState() == QAbstractSocket::ConnectedState;
}

} // namespace Kelm::AMQP
