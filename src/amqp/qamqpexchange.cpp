#include "qamqpexchange.h"

#include "qamqpclient.h"
#include "qamqpcontentbodyframe.h"
#include "qamqpcontentframe.h"
#include "qamqpexchange_p.h"
#include "qamqpmethodframe.h"

#include <QDataStream>

// ---------------------------------------------------------------------------
// QAmqpExchangePrivate

QAmqpExchangePrivate::QAmqpExchangePrivate(QAmqpExchange *q) : QAmqpChannelPrivate(q) {}

QString QAmqpExchangePrivate::typeToString(QAmqpExchange::ExchangeType type)
{
    switch (type) {
    case QAmqpExchange::FanOut:
        return QStringLiteral("fanout");
    case QAmqpExchange::Topic:
        return QStringLiteral("topic");
    case QAmqpExchange::Headers:
        return QStringLiteral("headers");
    case QAmqpExchange::Direct:
        break;
    }
    return QStringLiteral("direct");
}

QAmqpMethodFrame QAmqpExchangePrivate::declareFrame(const QString &name, const QString &type, int options,
                                                   const QAmqpTable &arguments)
{
    QByteArray args;
    QDataStream stream(&args, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, name);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, type);
    stream << quint8(options);
    stream << arguments;
    QAmqpMethodFrame frame(QAmqpFrame::Exchange, emDeclare);
    frame.setArguments(args);
    return frame;
}

void QAmqpExchangePrivate::declare()
{
    if (!opened) {
        delayedDeclare = true;
        return;
    }
    if (name.isEmpty()) {
        qAmqpDebug() << Q_FUNC_INFO << "attempting to declare an unnamed exchange, aborting...";
        return;
    }
    QAmqpMethodFrame frame = declareFrame(name, type, options, arguments);
    qAmqpDebug("<- exchange#declare( name=%s, type=%s, passive=%d, durable=%d, no-wait=%d )", qPrintable(name),
               qPrintable(type), (options & QAmqpExchange::Passive) ? 1 : 0, (options & QAmqpExchange::Durable) ? 1 : 0,
               (options & QAmqpExchange::NoWait) ? 1 : 0);
    sendFrame(frame);
    delayedDeclare = false;
}

bool QAmqpExchangePrivate::_q_method(const QAmqpMethodFrame &frame)
{
    if (QAmqpChannelPrivate::_q_method(frame))
        return true;
    if (frame.methodClass() == QAmqpFrame::Confirm) {
        if (frame.id() == cmSelectOk) {
            Q_Q(QAmqpExchange);
            emit q->confirmsEnabled();
            return true;
        }
        return false;
    }
    if (frame.methodClass() == QAmqpFrame::Exchange) {
        if (frame.id() == emDeclareOk)
            declareOk(frame);
        else if (frame.id() == emDeleteOk)
            deleteOk(frame);
        return true;
    }
    if (frame.methodClass() == QAmqpFrame::Basic) {
        if (frame.id() == bmReturn)
            basicReturn(frame);
        else if (frame.id() == bmAck || frame.id() == bmNack)
            handleAckOrNack(frame);
        return true;
    }
    return false;
}

void QAmqpExchangePrivate::resetInternalState()
{
    QAmqpChannelPrivate::resetInternalState();
    delayedDeclare = false;
    declared = false;
    nextDeliveryTag = 0;
}

void QAmqpExchangePrivate::_q_disconnected()
{
    QAmqpChannelPrivate::_q_disconnected();
    qAmqpDebug() << "exchange disconnected: " << name;
    delayedDeclare = false;
    declared = false;
    unconfirmedDeliveryTags.clear();
}

void QAmqpExchangePrivate::declareOk(const QAmqpMethodFrame &)
{
    Q_Q(QAmqpExchange);
    qAmqpDebug("-> exchange[ %s ]#declareOk()", qPrintable(name));
    declared = true;
    emit q->declared();
}

void QAmqpExchangePrivate::deleteOk(const QAmqpMethodFrame &)
{
    Q_Q(QAmqpExchange);
    qAmqpDebug("-> exchange#deleteOk[ %s ]()", qPrintable(name));
    declared = false;
    emit q->removed();
}

void QAmqpExchangePrivate::basicReturn(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpExchange);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    const int code = int(QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortUint).toUInt());
    const QString text = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    const QString exchangeName = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    const QString routingKey = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    if (code != 0) {
        error = code;
        errorString = text;
        emit q->error(QAMQP::Error(code));
    }
    qAmqpDebug("-> basic#return( reply-code=%d, reply-text=%s, exchange=%s, routing-key=%s )", code,
               qPrintable(text), qPrintable(exchangeName), qPrintable(routingKey));
}

void QAmqpExchangePrivate::handleAckOrNack(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpExchange);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    qint64 deliveryTag = 0;
    stream >> deliveryTag;
    const bool multiple = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::Boolean).toBool();
    if (frame.id() == bmNack) {
        qAmqpDebug() << "nacked(" << deliveryTag << "), multiple=" << multiple;
        return;
    }
    if (deliveryTag == 0) {
        unconfirmedDeliveryTags.clear();
    } else {
        const int index = unconfirmedDeliveryTags.indexOf(deliveryTag);
        if (index != -1) {
            if (multiple)
                unconfirmedDeliveryTags.remove(0, index + 1);
            else
                unconfirmedDeliveryTags.remove(index);
        }
    }
    if (unconfirmedDeliveryTags.isEmpty())
        emit q->allMessagesDelivered();
}

// ---------------------------------------------------------------------------
// QAmqpExchange

QAmqpExchange::QAmqpExchange(int channelNumber, QAmqpClient *parent)
    : QAmqpChannel(new QAmqpExchangePrivate(this), parent)
{
    d_ptr->init(channelNumber, parent);
}

QAmqpExchange::~QAmqpExchange() = default;

QAmqpExchangePrivate *QAmqpExchange::d() const
{
    return static_cast<QAmqpExchangePrivate *>(d_ptr);
}

QString QAmqpExchange::type() const
{
    return d()->type;
}

QAmqpExchange::ExchangeOptions QAmqpExchange::options() const
{
    return ExchangeOptions(d()->options);
}

bool QAmqpExchange::isDeclared() const
{
    return d()->declared;
}

void QAmqpExchange::channelOpened()
{
    if (d()->delayedDeclare)
        d()->declare();
}

void QAmqpExchange::channelClosed() {}

void QAmqpExchange::declare(ExchangeType type, ExchangeOptions options, const QAmqpTable &args)
{
    declare(QAmqpExchangePrivate::typeToString(type), options, args);
}

void QAmqpExchange::declare(ExchangeType type, ExchangeOptions options)
{
    declare(type, options, QAmqpTable());
}

void QAmqpExchange::declare(ExchangeType type)
{
    declare(type, NoOptions, QAmqpTable());
}

void QAmqpExchange::declare()
{
    declare(Direct, NoOptions, QAmqpTable());
}

void QAmqpExchange::declare(const QString &type, ExchangeOptions options, const QAmqpTable &args)
{
    d()->type = type;
    d()->options = int(options);
    d()->arguments = args;
    d()->declare();
}

void QAmqpExchange::declare(const QString &type, ExchangeOptions options)
{
    declare(type, options, QAmqpTable());
}

void QAmqpExchange::declare(const QString &type)
{
    declare(type, NoOptions, QAmqpTable());
}

void QAmqpExchange::remove(int options)
{
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, d()->name);
    stream << quint8(options);
    QAmqpMethodFrame frame(QAmqpFrame::Exchange, QAmqpExchangePrivate::emDelete);
    frame.setArguments(arguments);
    qAmqpDebug("<- exchange#delete( exchange=%s, if-unused=%d, no-wait=%d )", qPrintable(d()->name),
               (options & 0x1) ? 1 : 0, (options & 0x2) ? 1 : 0);
    d()->sendFrame(frame);
}

void QAmqpExchange::remove()
{
    remove(0x1 | 0x4);
}

void QAmqpExchange::publish(const QString &message, const QString &routingKey,
                            const QAmqpMessage::PropertyHash &properties, int publishOptions)
{
    publish(message.toUtf8(), routingKey, QStringLiteral("text.plain"), QAmqpTable(), properties, publishOptions);
}

void QAmqpExchange::publish(const QString &message, const QString &routingKey,
                            const QAmqpMessage::PropertyHash &properties)
{
    publish(message, routingKey, properties, poNoOptions);
}

void QAmqpExchange::publish(const QString &message, const QString &routingKey)
{
    publish(message, routingKey, QAmqpMessage::PropertyHash(), poNoOptions);
}

void QAmqpExchange::publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                            const QAmqpMessage::PropertyHash &properties, int publishOptions)
{
    publish(message, routingKey, mimeType, QAmqpTable(), properties, publishOptions);
}

void QAmqpExchange::publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                            const QAmqpMessage::PropertyHash &properties)
{
    publish(message, routingKey, mimeType, QAmqpTable(), properties, poNoOptions);
}

void QAmqpExchange::publish(const QByteArray &message, const QString &routingKey, const QString &mimeType)
{
    publish(message, routingKey, mimeType, QAmqpTable(), QAmqpMessage::PropertyHash(), poNoOptions);
}

void QAmqpExchange::publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                            const QAmqpTable &headers, const QAmqpMessage::PropertyHash &properties)
{
    publish(message, routingKey, mimeType, headers, properties, poNoOptions);
}

void QAmqpExchange::publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                            const QAmqpTable &headers)
{
    publish(message, routingKey, mimeType, headers, QAmqpMessage::PropertyHash(), poNoOptions);
}

void QAmqpExchange::publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                            const QAmqpTable &headers, const QAmqpMessage::PropertyHash &properties,
                            int publishOptions)
{
    QAmqpExchangePrivate *dd = d();
    if (dd->nextDeliveryTag > 0) {
        dd->unconfirmedDeliveryTags.append(dd->nextDeliveryTag);
        ++dd->nextDeliveryTag;
    }

    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    stream << quint16(0);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, dd->name);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, routingKey);
    stream << quint8(publishOptions & 0xFF);
    QAmqpMethodFrame frame(QAmqpFrame::Basic, QAmqpExchangePrivate::bmPublish);
    frame.setArguments(arguments);
    qAmqpDebug("<- basic#publish( exchange=%s, routing-key=%s, mandatory=%d, immediate=%d )", qPrintable(dd->name),
               qPrintable(routingKey), (publishOptions & poMandatory) ? 1 : 0, (publishOptions & poImmediate) ? 1 : 0);
    dd->sendFrame(frame);

    QAmqpContentFrame header(QAmqpFrame::Basic);
    header.setProperty(QAmqpMessage::ContentType, mimeType);
    header.setProperty(QAmqpMessage::ContentEncoding, QStringLiteral("utf-8"));
    header.setProperty(QAmqpMessage::Headers, QVariant::fromValue(headers));
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        header.setProperty(it.key(), it.value());
    header.setBodySize(message.size());
    dd->sendFrame(header);

    // The frame maximum counts the 8 bytes around each payload.
    QAmqpClient *client = dd->client;
    const int frameMax = client ? client->frameMax() : 4096;
    const int pieceSize = frameMax - QAmqpFrame::FrameOverhead;
    for (int offset = 0; offset < message.size(); offset += pieceSize) {
        QAmqpContentBodyFrame body;
        body.setBody(message.mid(offset, pieceSize));
        dd->sendFrame(body);
    }
}
