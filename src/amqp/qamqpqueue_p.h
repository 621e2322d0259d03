#pragma once

#include "qamqpchannel_p.h"
#include "qamqpmessage.h"
#include "qamqpqueue.h"

#include <QPair>
#include <QQueue>

class QAmqpQueuePrivate : public QAmqpChannelPrivate,
                          public QAmqpContentFrameHandler,
                          public QAmqpContentBodyFrameHandler
{
public:
    enum QueueMethod { miDeclare = 10, miDeclareOk = 11, miBind = 20, miBindOk = 21, miPurge = 30,
                       miPurgeOk = 31, miDelete = 40, miDeleteOk = 41, miUnbind = 50, miUnbindOk = 51 };
    enum BasicMethod { bmConsume = 20, bmConsumeOk = 21, bmCancel = 30, bmCancelOk = 31, bmDeliver = 60,
                       bmGet = 70, bmGetOk = 71, bmGetEmpty = 72, bmAck = 80, bmReject = 90 };

    explicit QAmqpQueuePrivate(QAmqpQueue *q);
    ~QAmqpQueuePrivate() override;

    bool _q_method(const QAmqpMethodFrame &frame) override;
    void _q_content(const QAmqpContentFrame &frame) override;
    void _q_body(const QAmqpContentBodyFrame &frame) override;
    void resetInternalState() override;

    void declare();
    void sendExchangeDeclare();
    void sendBind(const QString &exchangeName, const QString &key);
    //! A method whose arguments are the reserved field, the queue's name and one octet.
    void sendNameAndOctet(int methodClass, int method, int octet);
    //! basic.ack or basic.reject: a delivery tag and one flag; false when the channel is not open.
    bool sendDeliveryTagMethod(int method, qlonglong deliveryTag, bool flag);

    void declareOk(const QAmqpMethodFrame &frame);
    void purgeOk(const QAmqpMethodFrame &frame);
    void deleteOk(const QAmqpMethodFrame &frame);
    void consumeOk(const QAmqpMethodFrame &frame);
    void cancelOk(const QAmqpMethodFrame &frame);
    void deliver(const QAmqpMethodFrame &frame);
    void getOk(const QAmqpMethodFrame &frame);
    //! Starts a new message from delivery tag, redelivered, exchange and routing key.
    bool startMessage(QDataStream &stream);
    //! Drops the message being assembled, so that the frames that follow are not
    //! added to it.
    void dropMessage(const char *why);
    void finishMessage();

    int options = QAmqpQueue::NoOptions;
    bool delayedDeclare = false;
    bool declared = false;
    QString exchangeName;
    QString exchangeType;
    int exchangeOptions = 0;
    bool delayedExchangeDeclare = false;
    bool exchangeDeclared = false;
    QQueue<QPair<QString, QString>> delayedBindings;
    QString consumerTag;
    QAmqpMessage currentMessage;
    //! Where the message being assembled stands.
    enum Stage { Idle, AwaitingHeader, AwaitingBody };
    Stage stage = Idle;
    bool consuming = false;
    bool consumeRequested = false;

    Q_DECLARE_PUBLIC(QAmqpQueue)
};
