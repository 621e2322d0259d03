#pragma once

#include "qamqpchannel_p.h"
#include "qamqpexchange.h"

#include <QVector>

class QAmqpExchangePrivate : public QAmqpChannelPrivate
{
public:
    enum ExchangeMethod { emDeclare = 10, emDeclareOk = 11, emDelete = 20, emDeleteOk = 21 };
    //! exchange.declare of the exchange with that name, on whichever channel sends it.
    static QAmqpMethodFrame declareFrame(const QString &name, const QString &type, int options,
                                         const QAmqpTable &arguments);
    enum BasicMethod { bmPublish = 40, bmReturn = 50, bmAck = 80, bmNack = 120 };
    enum ConfirmMethod { cmSelectOk = 11 };

    explicit QAmqpExchangePrivate(QAmqpExchange *q);

    static QString typeToString(QAmqpExchange::ExchangeType type);

    void declare();
    bool _q_method(const QAmqpMethodFrame &frame) override;
    void resetInternalState() override;
    void _q_disconnected() override;

    void declareOk(const QAmqpMethodFrame &frame);
    void deleteOk(const QAmqpMethodFrame &frame);
    void basicReturn(const QAmqpMethodFrame &frame);
    void handleAckOrNack(const QAmqpMethodFrame &frame);

    QString type;
    int options = QAmqpExchange::NoOptions;
    bool delayedDeclare = false;
    bool declared = false;
    qlonglong nextDeliveryTag = 0;
    QVector<qlonglong> unconfirmedDeliveryTags;

    Q_DECLARE_PUBLIC(QAmqpExchange)
};
