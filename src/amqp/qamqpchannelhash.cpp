/*
 * Keeps a name index of channel objects that follows their lifetime through signals. An object
 * with a name enters at once, and an unnamed queue waits for its declared() signal; destruction
 * takes an object out again.
 */
#include "qamqpchannelhash.h"

#include "qamqpexchange.h"
#include "qamqpqueue.h"

void QAmqpChannelHash::put(QAmqpExchange *exchange)
{
    put(exchange->name(), exchange);
}

void QAmqpChannelHash::put(QAmqpQueue *queue)
{
    if (queue->name().isEmpty()) {
        connect(queue, &QAmqpQueue::declared, this, &QAmqpChannelHash::queueDeclared, Qt::UniqueConnection);
        return;
    }
    put(queue->name(), queue);
}

void QAmqpChannelHash::put(const QString &name, QAmqpChannel *channel)
{
    // The connection is unique, so putting the same object in twice does not call the slot twice.
    connect(channel, &QObject::destroyed, this, &QAmqpChannelHash::channelDestroyed, Qt::UniqueConnection);
    // A second object under the same name replaces the first in the index.
    m_channels.insert(name, channel);
}

bool QAmqpChannelHash::contains(const QString &name) const
{
    return m_channels.contains(name);
}

QAmqpChannel *QAmqpChannelHash::get(const QString &name) const
{
    return m_channels.value(name);
}

QStringList QAmqpChannelHash::channels() const
{
    return m_channels.keys();
}

void QAmqpChannelHash::channelDestroyed(QObject *object)
{
    // The entries are compared by pointer, because the object is already in its QObject destructor
    // and can no longer be asked for its name. The whole hash is searched, as one object may stand
    // under several names.
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        if (it.value() == object)
            it = m_channels.erase(it);
        else
            ++it;
    }
}

void QAmqpChannelHash::queueDeclared()
{
    auto *queue = qobject_cast<QAmqpQueue *>(sender());
    if (!queue || queue->name().isEmpty())
        return; // still unnamed: the connection stays for the next declare-ok
    disconnect(queue, &QAmqpQueue::declared, this, &QAmqpChannelHash::queueDeclared);
    put(queue->name(), queue);
}
