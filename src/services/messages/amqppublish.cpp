#include "amqppublish.h"

#include "amqp/qamqpclient.h"
#include "amqp/qamqpexchange.h"

#include <QDebug>

namespace Kelm::AMQP {

Publish::Publish(QObject *parent) : Connection(parent) {}

bool Publish::init()
{
    if (m_exchangeObject) {
        qWarning() << "Kelm::AMQP::Publish::init() - called twice";
        return false;
    }
    if (m_host.isNull()) {
        qWarning() << "Kelm::AMQP::Publish::init() - host not set";
        return false;
    }
    if (m_exchange.isEmpty()) {
        qWarning() << "Kelm::AMQP::Publish::init() - exchange not set";
        return false;
    }
    m_client = new QAmqpClient(this);
    m_client->setAutoReconnect(true, m_reconnectInterval);
    m_client->connectToHost(url());
    m_exchangeObject = m_client->createExchange(m_exchange);
    connect(m_exchangeObject, &QAmqpChannel::opened, this, &Publish::onExchangeOpened);
    followExchangeDeclaration(m_exchangeObject, true, [this] { return m_exchangeObject->isDeclared(); });
    declareExchange();
    return true;
}

void Publish::onExchangeOpened()
{
    // The first opening sends the declaration made in init(); after a
    // reconnection, or when the channel was opened again to create a missing
    // exchange, the declaration is made again.
    if (m_opens++ > 0)
        declareExchange();
}

void Publish::declareExchange()
{
    m_exchangeObject->declare(QStringLiteral("fanout"),
                              QAmqpExchange::ExchangeOptions(QFlag(exchangeDeclareOptions())));
}

bool Publish::isOpen() const
{
    return m_exchangeObject && m_exchangeObject->isOpen();
}

bool Publish::isBlocked() const
{
    return m_client && (m_client->isBlocked() || m_client->bytesToWrite() > maxBytesWaiting);
}

QString Publish::blockedReason() const
{
    if (!m_client)
        return QString();
    if (m_client->isBlocked())
        return m_client->blockedReason();
    return m_client->bytesToWrite() > maxBytesWaiting ? QStringLiteral("the broker reads too slowly") : QString();
}

bool Publish::canSend(const char *operation) const
{
    if (!m_exchangeObject) {
        qWarning().nospace() << "Kelm::AMQP::Publish::" << operation << "() - called before init";
        return false;
    }
    if (!m_exchangeObject->isOpen()) {
        qWarning().nospace() << "Kelm::AMQP::Publish::" << operation << "() - exchange is not open";
        return false;
    }
    // The caller keeps the message and tries again; it reports the state once.
    return !isBlocked();
}

QAmqpMessage::PropertyHash Publish::properties() const
{
    // The expiration goes out as the decimal text of the time-to-live.
    QAmqpMessage::PropertyHash properties;
    if (m_ttl != 0)
        properties.insert(QAmqpMessage::Expiration, uint(m_ttl));
    // The login as user-id: the broker refuses any other, so a receiver can
    // tell which account published a message.
    if (!m_user.isEmpty())
        properties.insert(QAmqpMessage::UserId, m_user);
    return properties;
}

bool Publish::sendMessage(const QByteArray &msg, const QString &mimeType)
{
    if (msg.isEmpty())
        return true;
    if (!canSend("sendMessage"))
        return false;
    m_exchangeObject->publish(msg, QString(), mimeType, properties());
    return true;
}

bool Publish::sendMessage(const QString &msg)
{
    if (msg.isEmpty())
        return true;
    if (!canSend("sendMessage"))
        return false;
    m_exchangeObject->publish(msg, QString(), properties());
    return true;
}

} // namespace Kelm::AMQP
