#pragma once

#include "qamqpmessage.h"

#include <QSharedData>

class QAmqpMessagePrivate : public QSharedData
{
public:
    qlonglong deliveryTag = 0;
    bool redelivered = false;
    QString exchangeName; // null until the delivery names it
    QString routingKey;
    QByteArray payload;
    QAmqpMessage::PropertyHash properties;
    QAmqpTable headers;
    qint64 leftSize = 0; // body bytes still expected
};
