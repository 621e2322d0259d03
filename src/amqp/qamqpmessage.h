#pragma once

#include "qamqptable.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

class QAmqpMessagePrivate;

//! One message received from a queue: delivery details, properties and body.
//! Implicitly shared: copies share the data until one is changed.
class QAmqpMessage
{
public:
    //! The content-header properties; each key is its flag bit on the wire, so
    //! the flag word of a header is the OR of the keys present.
    enum Property {
        ContentType = 0x8000,
        ContentEncoding = 0x4000,
        Headers = 0x2000,
        DeliveryMode = 0x1000,
        Priority = 0x0800,
        CorrelationId = 0x0400,
        ReplyTo = 0x0200,
        Expiration = 0x0100,
        MessageId = 0x0080,
        Timestamp = 0x0040,
        Type = 0x0020,
        UserId = 0x0010,
        AppId = 0x0008,
        ClusterID = 0x0004
    };
    using PropertyHash = QHash<Property, QVariant>;

    QAmqpMessage();
    QAmqpMessage(const QAmqpMessage &other);
    QAmqpMessage &operator=(const QAmqpMessage &other);
    ~QAmqpMessage();

    //! True when the delivery tag is not 0 and the exchange name and routing key
    //! were set (even when empty).
    bool isValid() const;

    qlonglong deliveryTag() const;
    bool isRedelivered() const;
    QString exchangeName() const;
    QString routingKey() const;
    QByteArray payload() const;
    bool hasProperty(Property property) const;
    QVariant property(Property property, const QVariant &defaultValue = QVariant()) const;
    PropertyHash properties() const;
    QAmqpTable headers() const;
    bool hasHeader(const QString &header) const;
    QVariant header(const QString &header, const QVariant &defaultValue = QVariant()) const;

private:
    QSharedDataPointer<QAmqpMessagePrivate> d;
    friend class QAmqpQueuePrivate;
};

Q_DECLARE_METATYPE(QAmqpMessage)
Q_DECLARE_METATYPE(QAmqpMessage::PropertyHash)
