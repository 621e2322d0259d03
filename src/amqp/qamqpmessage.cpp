#include "qamqpmessage.h"

#include "qamqpmessage_p.h"

QAmqpMessage::QAmqpMessage() : d(new QAmqpMessagePrivate) {}
QAmqpMessage::QAmqpMessage(const QAmqpMessage &other) = default;
QAmqpMessage &QAmqpMessage::operator=(const QAmqpMessage &other) = default;
QAmqpMessage::~QAmqpMessage() = default;

bool QAmqpMessage::isValid() const
{
    return d->deliveryTag != 0 && !d->exchangeName.isNull() && !d->routingKey.isNull();
}

qlonglong QAmqpMessage::deliveryTag() const
{
    return d->deliveryTag;
}

bool QAmqpMessage::isRedelivered() const
{
    return d->redelivered;
}

QString QAmqpMessage::exchangeName() const
{
    return d->exchangeName;
}

QString QAmqpMessage::routingKey() const
{
    return d->routingKey;
}

QByteArray QAmqpMessage::payload() const
{
    return d->payload;
}

bool QAmqpMessage::hasProperty(Property property) const
{
    return d->properties.contains(property);
}

QVariant QAmqpMessage::property(Property property, const QVariant &defaultValue) const
{
    return d->properties.value(property, defaultValue);
}

QAmqpMessage::PropertyHash QAmqpMessage::properties() const
{
    return d->properties;
}

QAmqpTable QAmqpMessage::headers() const
{
    return d->headers;
}

bool QAmqpMessage::hasHeader(const QString &header) const
{
    return d->headers.contains(header);
}

QVariant QAmqpMessage::header(const QString &header, const QVariant &defaultValue) const
{
    return d->headers.value(header, defaultValue);
}
