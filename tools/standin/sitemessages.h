#pragma once

#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QVariant>

namespace Kelm::AMQP {
class Publish;
}

namespace StandIn {

//! The site's system messages on the run's broker: every change the REST side
//! makes is announced on the exchange the clients listen to. Messages posted
//! while the broker is away wait (the newest 1000) and go when it is back.
class SiteMessages : public QObject
{
    Q_OBJECT

public:
    explicit SiteMessages(QObject *parent = nullptr);
    ~SiteMessages() override;

    //! Connects to the broker; false (with a warning) without a host.
    bool start(const QString &host, quint16 port, const QString &user, const QString &password);
    //! Queues one message; any thread.
    void post(const QString &key, const QVariant &value, const QString &origin = QString());
    //! Messages sent so far.
    int sent() const;

private:
    void flush();

    Kelm::AMQP::Publish *m_publish = nullptr;
    QQueue<QByteArray> m_waiting;
    QTimer m_retry;
    int m_sent = 0;
};

} // namespace StandIn
