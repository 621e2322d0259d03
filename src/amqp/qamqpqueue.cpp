#include "qamqpqueue.h"

#include "qamqpclient.h"
#include "qamqpclient_p.h"
#include "qamqpcodec_p.h"
#include "qamqpcontentbodyframe.h"
#include "qamqpcontentframe.h"
#include "qamqpexchange.h"
#include "qamqpexchange_p.h"
#include "qamqpmessage_p.h"
#include "qamqpmethodframe.h"
#include "qamqpqueue_p.h"

#include <QDataStream>

#include <limits>

namespace {

QByteArray consumeArguments(const QString &queue, const QString &tag, int options)
{
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, queue);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, tag);
    stream << quint8(options);
    stream << QAmqpTable();
    return arguments;
}

} // namespace

// ---------------------------------------------------------------------------
// QAmqpQueuePrivate

QAmqpQueuePrivate::QAmqpQueuePrivate(QAmqpQueue *q) : QAmqpChannelPrivate(q) {}

QAmqpQueuePrivate::~QAmqpQueuePrivate()
{
    if (QAmqpClientPrivate *cd = clientPrivate()) {
        auto content = cd->contentHandlerByChannel.find(channelNumber);
        if (content != cd->contentHandlerByChannel.end()) {
            content->removeAll(static_cast<QAmqpContentFrameHandler *>(this));
            if (content->isEmpty())
                cd->contentHandlerByChannel.erase(content);
        }
        auto body = cd->bodyHandlersByChannel.find(channelNumber);
        if (body != cd->bodyHandlersByChannel.end()) {
            body->removeAll(static_cast<QAmqpContentBodyFrameHandler *>(this));
            if (body->isEmpty())
                cd->bodyHandlersByChannel.erase(body);
        }
    }
}

void QAmqpQueuePrivate::resetInternalState()
{
    QAmqpChannelPrivate::resetInternalState();
    delayedDeclare = false;
    declared = false;
    delayedExchangeDeclare = false;
    exchangeDeclared = false;
    consuming = false;
    consumeRequested = false;
    // The frames of a new connection never continue a message of the old one.
    stage = Idle;
}

bool QAmqpQueuePrivate::_q_method(const QAmqpMethodFrame &frame)
{
    if (QAmqpChannelPrivate::_q_method(frame))
        return true;
    if (frame.methodClass() == QAmqpFrame::Queue) {
        switch (frame.id()) {
        case miDeclareOk:
            declareOk(frame);
            break;
        case miBindOk:
            qAmqpDebug("-> queue[ %s ]#bindOk()", qPrintable(name));
            emit q_func()->bound();
            break;
        case miUnbindOk:
            qAmqpDebug("-> queue[ %s ]#unbindOk()", qPrintable(name));
            emit q_func()->unbound();
            break;
        case miPurgeOk:
            purgeOk(frame);
            break;
        case miDeleteOk:
            deleteOk(frame);
            break;
        default:
            break;
        }
        return true;
    }
    if (frame.methodClass() == QAmqpFrame::Exchange) {
        // The only exchange method this channel sends is the declaration.
        if (frame.id() == QAmqpExchangePrivate::emDeclareOk) {
            qAmqpDebug("-> queue[ %s ]#exchangeDeclareOk( exchange=%s )", qPrintable(name), qPrintable(exchangeName));
            exchangeDeclared = true;
            emit q_func()->exchangeDeclared();
        }
        return true;
    }
    if (frame.methodClass() == QAmqpFrame::Basic) {
        switch (frame.id()) {
        case bmConsumeOk:
            consumeOk(frame);
            break;
        case bmCancelOk:
            cancelOk(frame);
            break;
        case bmDeliver:
            deliver(frame);
            break;
        case bmGetOk:
            getOk(frame);
            break;
        case bmGetEmpty:
            emit q_func()->empty();
            break;
        default:
            break;
        }
        return true;
    }
    return false;
}

void QAmqpQueuePrivate::declare()
{
    if (!opened) {
        delayedDeclare = true;
        return;
    }
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, name);
    stream << quint8(options);
    stream << arguments;
    QAmqpMethodFrame frame(QAmqpFrame::Queue, miDeclare);
    frame.setArguments(args);
    qAmqpDebug("<- queue#declare( queue=%s, passive=%d, durable=%d, exclusive=%d, auto-delete=%d, no-wait=%d )",
               qPrintable(name), (options & QAmqpQueue::Passive) ? 1 : 0, (options & QAmqpQueue::Durable) ? 1 : 0,
               (options & QAmqpQueue::Exclusive) ? 1 : 0, (options & QAmqpQueue::AutoDelete) ? 1 : 0,
               (options & QAmqpQueue::NoWait) ? 1 : 0);
    sendFrame(frame);
    delayedDeclare = false;
}

void QAmqpQueuePrivate::sendExchangeDeclare()
{
    if (!opened) {
        delayedExchangeDeclare = true;
        return;
    }
    QAmqpMethodFrame frame =
        QAmqpExchangePrivate::declareFrame(exchangeName, exchangeType, exchangeOptions, QAmqpTable());
    qAmqpDebug("<- queue[ %s ]#exchangeDeclare( exchange=%s, type=%s )", qPrintable(name), qPrintable(exchangeName),
               qPrintable(exchangeType));
    sendFrame(frame);
    delayedExchangeDeclare = false;
}

void QAmqpQueuePrivate::sendBind(const QString &exchangeName, const QString &key)
{
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, name);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, exchangeName);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, key);
    stream << quint8(0);
    stream << QAmqpTable();
    QAmqpMethodFrame frame(QAmqpFrame::Queue, miBind);
    frame.setArguments(args);
    qAmqpDebug("<- queue#bind( queue=%s, exchange=%s, routing-key=%s, no-wait=%d )", qPrintable(name),
               qPrintable(exchangeName), qPrintable(key), 0);
    sendFrame(frame);
}

void QAmqpQueuePrivate::sendNameAndOctet(int methodClass, int method, int octet)
{
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, name);
    stream << quint8(octet);
    QAmqpMethodFrame frame{quint16(methodClass), quint16(method)};
    frame.setArguments(args);
    sendFrame(frame);
}

bool QAmqpQueuePrivate::sendDeliveryTagMethod(int method, qlonglong deliveryTag, bool flag)
{
    if (!opened) {
        qAmqpDebug() << Q_FUNC_INFO << "channel is not open";
        return false;
    }
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    stream << qint64(deliveryTag) << quint8(flag ? 1 : 0);
    QAmqpMethodFrame frame(QAmqpFrame::Basic, quint16(method));
    frame.setArguments(args);
    sendFrame(frame);
    return true;
}

void QAmqpQueuePrivate::declareOk(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpQueue);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    const QString queueName = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    quint32 messageCount = 0;
    quint32 consumerCount = 0;
    stream >> messageCount >> consumerCount;
    qAmqpDebug("-> queue#declareOk( queue-name=%s, message-count=%u, consumer-count=%u )", qPrintable(queueName),
               messageCount, consumerCount);
    declared = true;
    name = queueName;
    emit q->declared();
}

void QAmqpQueuePrivate::purgeOk(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpQueue);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    quint32 messageCount = 0;
    stream >> messageCount;
    qAmqpDebug("-> queue#purgeOk( queue-name=%s, message-count=%u )", qPrintable(name), messageCount);
    emit q->purged(int(qMin<quint32>(messageCount, quint32(std::numeric_limits<int>::max()))));
}

void QAmqpQueuePrivate::deleteOk(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpQueue);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    quint32 messageCount = 0;
    stream >> messageCount;
    declared = false;
    qAmqpDebug("-> queue#deleteOk( queue-name=%s, message-count=%u )", qPrintable(name), messageCount);
    emit q->removed();
}

void QAmqpQueuePrivate::consumeOk(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpQueue);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    consumerTag = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    consuming = true;
    consumeRequested = false;
    qAmqpDebug("-> queue[ %s ]#consumeOk( consumer-tag=%s )", qPrintable(name), qPrintable(consumerTag));
    emit q->consuming(consumerTag);
}

void QAmqpQueuePrivate::cancelOk(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpQueue);
    qAmqpDebug() << Q_FUNC_INFO;
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    const QString tag = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    if (tag != consumerTag) {
        qAmqpDebug() << Q_FUNC_INFO << "invalid consumer tag: " << tag;
        return;
    }
    qAmqpDebug("-> queue[ %s ]#cancelOk( consumer-tag=%s )", qPrintable(name), qPrintable(tag));
    consumerTag.clear();
    consuming = false;
    consumeRequested = false;
    emit q->cancelled(tag);
}

bool QAmqpQueuePrivate::startMessage(QDataStream &stream)
{
    qint64 deliveryTag = 0;
    stream >> deliveryTag;
    const bool redelivered = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::Boolean).toBool();
    const QString exchangeName = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    const QString routingKey = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    if (!QAmqpCodec::ok(stream)) {
        dropMessage("truncated delivery");
        return false;
    }
    currentMessage = QAmqpMessage();
    QAmqpMessagePrivate *md = currentMessage.d.data();
    md->deliveryTag = deliveryTag;
    md->redelivered = redelivered;
    md->exchangeName = exchangeName.isNull() ? QStringLiteral("") : exchangeName;
    md->routingKey = routingKey.isNull() ? QStringLiteral("") : routingKey;
    stage = AwaitingHeader;
    return true;
}

void QAmqpQueuePrivate::dropMessage(const char *why)
{
    if (why)
        qWarning() << "QAmqpQueue:" << name << "drops a delivery:" << why;
    currentMessage = QAmqpMessage();
    stage = Idle;
}

void QAmqpQueuePrivate::deliver(const QAmqpMethodFrame &frame)
{
    qAmqpDebug() << Q_FUNC_INFO;
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    const QString tag = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    if (tag != consumerTag) {
        qAmqpDebug() << Q_FUNC_INFO << "invalid consumer tag: " << tag;
        // Its content frames follow: they must not join another message.
        dropMessage(nullptr);
        return;
    }
    startMessage(stream);
}

void QAmqpQueuePrivate::getOk(const QAmqpMethodFrame &frame)
{
    qAmqpDebug("-> queue[ %s ]#getOk()", qPrintable(name));
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    startMessage(stream);
}

void QAmqpQueuePrivate::_q_content(const QAmqpContentFrame &frame)
{
    if (frame.channel() != channelNumber)
        return;
    if (stage != AwaitingHeader) {
        qAmqpDebug("received content-header without delivered message");
        return;
    }
    const qint64 bodySize = frame.bodySize();
    if (bodySize < 0 || bodySize > std::numeric_limits<int>::max()) {
        dropMessage("body size out of range");
        return;
    }
    QAmqpMessagePrivate *md = currentMessage.d.data();
    md->leftSize = bodySize;
    const QAmqpMessage::PropertyHash properties = frame.properties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        md->properties.insert(it.key(), it.value());
    if (properties.contains(QAmqpMessage::Headers))
        md->headers = properties.value(QAmqpMessage::Headers).value<QAmqpTable>();
    if (md->leftSize == 0)
        finishMessage();
    else
        stage = AwaitingBody;
}

void QAmqpQueuePrivate::_q_body(const QAmqpContentBodyFrame &frame)
{
    if (frame.channel() != channelNumber)
        return;
    if (stage != AwaitingBody) {
        qAmqpDebug("received content-body without delivered message");
        return;
    }
    QAmqpMessagePrivate *md = currentMessage.d.data();
    const QByteArray body = frame.body();
    if (body.size() > md->leftSize) {
        dropMessage("more body bytes than its header announced");
        return;
    }
    md->payload.append(body);
    md->leftSize -= body.size();
    if (md->leftSize == 0)
        finishMessage();
}

void QAmqpQueuePrivate::finishMessage()
{
    Q_Q(QAmqpQueue);
    stage = Idle;
    q->enqueue(currentMessage);
    emit q->messageReceived();
}

// ---------------------------------------------------------------------------
// QAmqpQueue

QAmqpQueue::QAmqpQueue(int channelNumber, QAmqpClient *parent) : QAmqpChannel(new QAmqpQueuePrivate(this), parent)
{
    d_ptr->init(channelNumber, parent);
}

QAmqpQueue::~QAmqpQueue() = default;

QAmqpQueuePrivate *QAmqpQueue::d() const
{
    return static_cast<QAmqpQueuePrivate *>(d_ptr);
}

QAmqpContentFrameHandler *QAmqpQueue::contentHandler(QAmqpQueue *queue)
{
    return queue->d();
}

QAmqpContentBodyFrameHandler *QAmqpQueue::bodyHandler(QAmqpQueue *queue)
{
    return queue->d();
}

int QAmqpQueue::options() const
{
    return d()->options;
}

QString QAmqpQueue::consumerTag() const
{
    return d()->consumerTag;
}

void QAmqpQueue::setConsumerTag(const QString &consumerTag)
{
    d()->consumerTag = consumerTag;
}

bool QAmqpQueue::isConsuming() const
{
    return d()->consuming;
}

bool QAmqpQueue::isDeclared() const
{
    return d()->declared;
}

bool QAmqpQueue::isExchangeDeclared() const
{
    return d()->exchangeDeclared;
}

void QAmqpQueue::declareExchange(const QString &name, const QString &type, int options)
{
    QAmqpQueuePrivate *dd = d();
    dd->exchangeName = name;
    dd->exchangeType = type;
    dd->exchangeOptions = options;
    dd->exchangeDeclared = false;
    dd->sendExchangeDeclare();
}

void QAmqpQueue::channelOpened()
{
    QAmqpQueuePrivate *dd = d();
    // The exchange first: the queue's binding relies on it.
    if (dd->delayedExchangeDeclare)
        dd->sendExchangeDeclare();
    if (dd->delayedDeclare)
        dd->declare();
    while (!dd->delayedBindings.isEmpty()) {
        const QPair<QString, QString> binding = dd->delayedBindings.dequeue();
        dd->sendBind(binding.first, binding.second);
    }
}

void QAmqpQueue::channelClosed() {}

void QAmqpQueue::declare(int options, const QAmqpTable &arguments)
{
    d()->options = options;
    d()->arguments = arguments;
    d()->declare();
}

void QAmqpQueue::declare(int options)
{
    declare(options, QAmqpTable());
}

void QAmqpQueue::declare()
{
    declare(Durable | AutoDelete, QAmqpTable());
}

void QAmqpQueue::bind(const QString &exchangeName, const QString &key)
{
    if (!d()->opened) {
        d()->delayedBindings.enqueue(qMakePair(exchangeName, key));
        return;
    }
    d()->sendBind(exchangeName, key);
}

void QAmqpQueue::bind(QAmqpExchange *exchange, const QString &key)
{
    if (!exchange) {
        qAmqpDebug() << Q_FUNC_INFO << "invalid exchange provided";
        return;
    }
    bind(exchange->name(), key);
}

void QAmqpQueue::unbind(const QString &exchangeName, const QString &key)
{
    QAmqpQueuePrivate *dd = d();
    if (!dd->opened) {
        qAmqpDebug() << Q_FUNC_INFO << "queue is not open";
        return;
    }
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, dd->name);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, exchangeName);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, key);
    stream << QAmqpTable();
    QAmqpMethodFrame frame(QAmqpFrame::Queue, QAmqpQueuePrivate::miUnbind);
    frame.setArguments(args);
    qAmqpDebug("<- queue#unbind( queue=%s, exchange=%s, routing-key=%s )", qPrintable(dd->name),
               qPrintable(exchangeName), qPrintable(key));
    dd->sendFrame(frame);
}

void QAmqpQueue::unbind(QAmqpExchange *exchange, const QString &key)
{
    if (!exchange) {
        qAmqpDebug() << Q_FUNC_INFO << "invalid exchange provided";
        return;
    }
    unbind(exchange->name(), key);
}

void QAmqpQueue::purge()
{
    QAmqpQueuePrivate *dd = d();
    if (!dd->opened)
        return;
    qAmqpDebug("<- queue#purge( queue=%s, no-wait=%d )", qPrintable(dd->name), 0);
    dd->sendNameAndOctet(QAmqpFrame::Queue, QAmqpQueuePrivate::miPurge, 0);
}

void QAmqpQueue::remove(int options)
{
    QAmqpQueuePrivate *dd = d();
    if (!dd->declared) {
        qAmqpDebug() << Q_FUNC_INFO << "trying to remove undeclared queue, aborting...";
        return;
    }
    qAmqpDebug("<- queue#delete( queue=%s, if-unused=%d, if-empty=%d )", qPrintable(dd->name),
               (options & roIfUnused) ? 1 : 0, (options & roIfEmpty) ? 1 : 0);
    dd->sendNameAndOctet(QAmqpFrame::Queue, QAmqpQueuePrivate::miDelete, options);
}

void QAmqpQueue::remove()
{
    remove(roIfUnused | roIfEmpty | roNoWait);
}

bool QAmqpQueue::consume(int options)
{
    QAmqpQueuePrivate *dd = d();
    if (!dd->opened) {
        qAmqpDebug() << Q_FUNC_INFO << "queue is not open";
        return false;
    }
    if (dd->consumeRequested) {
        qAmqpDebug() << Q_FUNC_INFO << "already attempting to consume";
        return false;
    }
    if (dd->consuming) {
        qAmqpDebug() << Q_FUNC_INFO << "already consuming with tag: " << dd->consumerTag;
        return false;
    }
    QAmqpMethodFrame frame(QAmqpFrame::Basic, QAmqpQueuePrivate::bmConsume);
    frame.setArguments(consumeArguments(dd->name, dd->consumerTag, options));
    qAmqpDebug("<- basic#consume( queue=%s, consumer-tag=%s, no-local=%d, no-ack=%d, exclusive=%d, no-wait=%d )",
               qPrintable(dd->name), qPrintable(dd->consumerTag), (options & coNoLocal) ? 1 : 0,
               (options & coNoAck) ? 1 : 0, (options & coExclusive) ? 1 : 0, (options & coNoWait) ? 1 : 0);
    dd->sendFrame(frame);
    dd->consumeRequested = true;
    return true;
}

bool QAmqpQueue::consume()
{
    return consume(0);
}

void QAmqpQueue::get(bool noAck)
{
    QAmqpQueuePrivate *dd = d();
    if (!dd->opened) {
        qAmqpDebug() << Q_FUNC_INFO << "channel is not open";
        return;
    }
    qAmqpDebug("<- basic#get( queue=%s, no-ack=%d )", qPrintable(dd->name), noAck ? 1 : 0);
    dd->sendNameAndOctet(QAmqpFrame::Basic, QAmqpQueuePrivate::bmGet, noAck ? 1 : 0);
}

void QAmqpQueue::get()
{
    get(true);
}

bool QAmqpQueue::cancel(bool noWait)
{
    QAmqpQueuePrivate *dd = d();
    if (!dd->consuming) {
        qAmqpDebug() << Q_FUNC_INFO << "not consuming!";
        return false;
    }
    if (dd->consumerTag.isEmpty()) {
        qAmqpDebug() << Q_FUNC_INFO << "consuming with an empty consumer tag, failing...";
        return false;
    }
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, dd->consumerTag);
    stream << quint8(noWait ? 1 : 0);
    QAmqpMethodFrame frame(QAmqpFrame::Basic, QAmqpQueuePrivate::bmCancel);
    frame.setArguments(args);
    qAmqpDebug("<- basic#cancel( consumer-tag=%s, no-wait=%d )", qPrintable(dd->consumerTag), noWait ? 1 : 0);
    dd->sendFrame(frame);
    return true;
}

bool QAmqpQueue::cancel()
{
    return cancel(false);
}

void QAmqpQueue::ack(const QAmqpMessage &message)
{
    ack(message.deliveryTag(), false);
}

void QAmqpQueue::ack(qlonglong deliveryTag, bool multiple)
{
    if (d()->sendDeliveryTagMethod(QAmqpQueuePrivate::bmAck, deliveryTag, multiple)) {
        qAmqpDebug("<- basic#ack( delivery-tag=%llu, multiple=%d )", quint64(deliveryTag), multiple ? 1 : 0);
    }
}

void QAmqpQueue::reject(const QAmqpMessage &message, bool requeue)
{
    reject(message.deliveryTag(), requeue);
}

void QAmqpQueue::reject(qlonglong deliveryTag, bool requeue)
{
    if (d()->sendDeliveryTagMethod(QAmqpQueuePrivate::bmReject, deliveryTag, requeue)) {
        qAmqpDebug("<- basic#reject( delivery-tag=%llu, requeue=%d )", quint64(deliveryTag), requeue ? 1 : 0);
    }
}
