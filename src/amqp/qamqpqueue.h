#pragma once

#include "qamqpchannel.h"
#include "qamqpmessage.h"
#include "qamqptable.h"

#include <QQueue>
#include <QString>

class QAmqpContentBodyFrameHandler;
class QAmqpContentFrameHandler;
class QAmqpExchange;
class QAmqpQueuePrivate;

//! Declares one queue of the broker, binds it, consumes or fetches from it and
//! acknowledges what it received. The object is itself the FIFO of the
//! messages received and not yet taken.
class QAmqpQueue : public QAmqpChannel, public QQueue<QAmqpMessage>
{
    Q_OBJECT
    Q_PROPERTY(int options READ options CONSTANT)
    Q_PROPERTY(QString consumerTag READ consumerTag WRITE setConsumerTag)

public:
    enum QueueOption { NoOptions = 0x0, Passive = 0x01, Durable = 0x02, Exclusive = 0x04, AutoDelete = 0x08,
                       NoWait = 0x10 };
    Q_DECLARE_FLAGS(QueueOptions, QueueOption)
    Q_FLAG(QueueOptions)
    enum ConsumeOption { coNoLocal = 0x01, coNoAck = 0x02, coExclusive = 0x04, coNoWait = 0x08 };
    enum RemoveOption { roForce = 0x0, roIfUnused = 0x01, roIfEmpty = 0x02, roNoWait = 0x04 };

    ~QAmqpQueue() override;

    int options() const;
    QString consumerTag() const;
    void setConsumerTag(const QString &consumerTag);
    bool isConsuming() const;
    bool isDeclared() const;
    //! The exchange declared with declareExchange() was confirmed since the
    //! channel last opened.
    bool isExchangeDeclared() const;

    static QAmqpContentFrameHandler *contentHandler(QAmqpQueue *queue);
    static QAmqpContentBodyFrameHandler *bodyHandler(QAmqpQueue *queue);

signals:
    void declared();
    void exchangeDeclared();
    void bound();
    void unbound();
    void removed();
    void purged(int messageCount);
    void messageReceived();
    void empty();
    void consuming(const QString &consumerTag);
    void cancelled(const QString &consumerTag);

public slots:
    void declare(int options, const QAmqpTable &arguments);
    void declare(int options);
    void declare();
    //! Declares an exchange on this queue's own channel, ahead of the queue's
    //! declaration when both wait for the channel to open: a broker that allows
    //! one channel per connection takes both.
    void declareExchange(const QString &name, const QString &type, int options);
    void bind(const QString &exchangeName, const QString &key);
    void bind(QAmqpExchange *exchange, const QString &key);
    void unbind(const QString &exchangeName, const QString &key);
    void unbind(QAmqpExchange *exchange, const QString &key);
    void purge();
    void remove(int options);
    void remove();
    bool consume(int options);
    bool consume();
    void get(bool noAck);
    void get();
    bool cancel(bool noWait);
    bool cancel();
    void ack(const QAmqpMessage &message);
    void ack(qlonglong deliveryTag, bool multiple);
    void reject(const QAmqpMessage &message, bool requeue);
    void reject(qlonglong deliveryTag, bool requeue);

protected:
    void channelOpened() override;
    void channelClosed() override;

private:
    QAmqpQueue(int channelNumber, QAmqpClient *parent);
    QAmqpQueuePrivate *d() const;
    friend class QAmqpClient;
    friend class QAmqpQueuePrivate;
};
