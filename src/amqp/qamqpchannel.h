#pragma once

#include "qamqpglobal.h"

#include <QObject>
#include <QString>

class QAmqpChannelPrivate;
class QAmqpClient;

//! The base of exchanges and queues: one channel number of a connection, opened
//! and closed with the broker, its state followed through the broker's replies.
class QAmqpChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int number READ channelNumber CONSTANT)
    Q_PROPERTY(bool open READ isOpen)
    Q_PROPERTY(QString name READ name WRITE setName)

public:
    ~QAmqpChannel() override;

    int channelNumber() const;
    bool isOpen() const;
    QString name() const;
    void setName(const QString &name);
    //! The last reply code the broker closed the channel with; 0 while none.
    QAMQP::Error error() const;
    QString errorString() const;

signals:
    void opened();
    void closed();
    void resumed();
    void paused();
    void error(QAMQP::Error error);
    void qosDefined();

public slots:
    void close();
    void reopen();
    void resume();
    void _q_open();
    void _q_disconnected();

protected:
    QAmqpChannel(QAmqpChannelPrivate *dd, QAmqpClient *client);
    //! Called after the broker confirmed the channel open.
    virtual void channelOpened() = 0;
    //! Called after the channel was closed.
    virtual void channelClosed() = 0;

    QAmqpChannelPrivate *const d_ptr;

private:
    Q_DISABLE_COPY(QAmqpChannel)
    friend class QAmqpChannelPrivate;
    friend class QAmqpClient;
};
