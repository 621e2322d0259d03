#pragma once

#include "qamqpchannel.h"
#include "qamqpmessage.h"
#include "qamqptable.h"

#include <QByteArray>
#include <QString>

class QAmqpExchangePrivate;

//! Declares, deletes and publishes to one exchange of the broker. A message
//! becomes basic.publish, a content header and as many body frames as the
//! connection's frame maximum needs.
class QAmqpExchange : public QAmqpChannel
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(ExchangeOptions options READ options CONSTANT)

public:
    enum ExchangeType { Direct = 0, FanOut = 1, Topic = 2, Headers = 3 };
    Q_ENUM(ExchangeType)

    enum ExchangeOption { NoOptions = 0x0, Passive = 0x01, Durable = 0x02, AutoDelete = 0x04, Internal = 0x08,
                          NoWait = 0x10 };
    Q_DECLARE_FLAGS(ExchangeOptions, ExchangeOption)
    Q_FLAG(ExchangeOptions)

    enum PublishOption { poNoOptions = 0x0, poMandatory = 0x01, poImmediate = 0x02 };

    ~QAmqpExchange() override;

    QString type() const;
    ExchangeOptions options() const;
    bool isDeclared() const;

signals:
    void declared();
    void removed();
    void confirmsEnabled();
    void allMessagesDelivered();

public slots:
    void declare(QAmqpExchange::ExchangeType type, QAmqpExchange::ExchangeOptions options, const QAmqpTable &args);
    void declare(QAmqpExchange::ExchangeType type, QAmqpExchange::ExchangeOptions options);
    void declare(QAmqpExchange::ExchangeType type);
    void declare();
    void declare(const QString &type, QAmqpExchange::ExchangeOptions options, const QAmqpTable &args);
    void declare(const QString &type, QAmqpExchange::ExchangeOptions options);
    void declare(const QString &type);
    void remove(int options);
    void remove();

    void publish(const QString &message, const QString &routingKey,
                 const QAmqpMessage::PropertyHash &properties, int publishOptions);
    void publish(const QString &message, const QString &routingKey, const QAmqpMessage::PropertyHash &properties);
    void publish(const QString &message, const QString &routingKey);
    void publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                 const QAmqpMessage::PropertyHash &properties, int publishOptions);
    void publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                 const QAmqpMessage::PropertyHash &properties);
    void publish(const QByteArray &message, const QString &routingKey, const QString &mimeType);
    void publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                 const QAmqpTable &headers, const QAmqpMessage::PropertyHash &properties, int publishOptions);
    void publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                 const QAmqpTable &headers, const QAmqpMessage::PropertyHash &properties);
    void publish(const QByteArray &message, const QString &routingKey, const QString &mimeType,
                 const QAmqpTable &headers);

protected:
    void channelOpened() override;
    void channelClosed() override;

private:
    QAmqpExchange(int channelNumber, QAmqpClient *parent);
    QAmqpExchangePrivate *d() const;
    friend class QAmqpClient;
    friend class QAmqpExchangePrivate;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QAmqpExchange::ExchangeOptions)
