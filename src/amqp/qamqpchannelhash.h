#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QAmqpChannel;
class QAmqpExchange;
class QAmqpQueue;

//! The connection's exchanges or queues by name; it does not own them and
//! forgets each one when it is destroyed.
class QAmqpChannelHash : public QObject
{
    Q_OBJECT

public:
    //! Under the exchange's name, or the empty name when it has none.
    void put(QAmqpExchange *exchange);
    //! Under the queue's name; an unnamed queue enters once the broker named it.
    void put(QAmqpQueue *queue);
    void put(const QString &name, QAmqpChannel *channel);

    bool contains(const QString &name) const;
    QAmqpChannel *get(const QString &name) const;
    QStringList channels() const;

public slots:
    void channelDestroyed(QObject *object);
    void queueDeclared();

private:
    QHash<QString, QAmqpChannel *> m_channels;
};
