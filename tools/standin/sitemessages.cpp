/*
 * Turns changes into JSON messages and publishes them in the order they were queued. post() builds
 * the text on the caller's thread and leaves the rest to the object's own thread, so the queue
 * needs no lock. flush() runs after each queued message and on a 250 ms timer.
 */
#include "standin/sitemessages.h"

#include "services/messages/amqppublish.h"
#include "services/messages/systemmessage.h"

#include <QDebug>

namespace StandIn {

namespace {

constexpr int maxWaiting = 1000;

} // namespace

SiteMessages::SiteMessages(QObject *parent) : QObject(parent)
{
    m_retry.setInterval(250);
    connect(&m_retry, &QTimer::timeout, this, &SiteMessages::flush);
}

SiteMessages::~SiteMessages() = default;

bool SiteMessages::start(const QString &host, quint16 port, const QString &user, const QString &password)
{
    if (host.isEmpty()) {
        qWarning() << "SiteMessages::start - no broker: changes are not announced";
        return false;
    }
    m_publish = new Kelm::AMQP::Publish(this);
    m_publish->setHost(host);
    m_publish->setPort(port);
    m_publish->setCredentials(user, password);
    m_publish->setExchange(QStringLiteral("kelm_system_messages"));
    m_publish->setReconnectInterval(1000);
    // The timer runs whatever init() returns, so waiting messages go out once the publisher is
    // open.
    m_retry.start();
    return m_publish->init();
}

void SiteMessages::post(const QString &key, const QVariant &value, const QString &origin)
{
    const QByteArray text = SystemMessage(key, value, origin).toJSON(QStringLiteral("kelm-standin"));
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            // Without a broker host m_publish stays null, and messages are dropped here instead of
            // piling up.
            if (!m_publish)
                return;
            m_waiting.enqueue(text);
            while (m_waiting.size() > maxWaiting)
                m_waiting.dequeue();
            flush();
        },
        Qt::QueuedConnection);
}

int SiteMessages::sent() const
{
    return m_sent;
}

void SiteMessages::flush()
{
    if (!m_publish || !m_publish->isOpen())
        return;
    while (!m_waiting.isEmpty()) {
        // A message leaves the queue only after it was accepted, so a refused one stays at the
        // front and is tried first next time.
        if (!m_publish->sendMessage(m_waiting.head(), QStringLiteral("application/json")))
            return;
        m_waiting.dequeue();
        ++m_sent;
    }
}

} // namespace StandIn
