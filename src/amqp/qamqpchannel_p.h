#pragma once

#include "qamqpchannel.h"
#include "qamqpframehandlers.h"
#include "qamqptable.h"

#include <QPointer>

class QAmqpClient;
class QAmqpFrame;
class QAmqpMethodFrame;

class QAmqpChannelPrivate : public QAmqpMethodFrameHandler
{
public:
    enum ChannelMethod { miOpen = 10, miOpenOk = 11, miFlow = 20, miFlowOk = 21, miClose = 40, miCloseOk = 41 };
    enum BasicMethod { bmQos = 10, bmQosOk = 11 };

    explicit QAmqpChannelPrivate(QAmqpChannel *q);
    bool _q_method(const QAmqpMethodFrame &frame) override;
    virtual ~QAmqpChannelPrivate();
    //! Forgets the channel's state when the socket went down, so that it opens
    //! again on the next connection.
    virtual void resetInternalState();
    virtual void _q_disconnected();

    static QAmqpChannelPrivate *get(QAmqpChannel *channel) { return channel->d_ptr; }

    //! Takes the channel number (-1: the next free one of the connection).
    void init(int channel, QAmqpClient *client);
    void open();
    void close(int code, const QString &text, int classId, int methodId);
    void sendFrame(QAmqpFrame &frame);
    //! The client's private part, or null while the client is gone or going.
    class QAmqpClientPrivate *clientPrivate() const;

    void openOk(const QAmqpMethodFrame &frame);
    void flow(const QAmqpMethodFrame &frame);
    void flowOk(const QAmqpMethodFrame &frame);
    void closeReceived(const QAmqpMethodFrame &frame);
    void closeOk(const QAmqpMethodFrame &frame);
    void qosOk(const QAmqpMethodFrame &frame);

    QPointer<QAmqpClient> client;
    QString name;
    quint16 channelNumber = 0;
    bool opened = false;
    bool needOpen = true;
    quint32 prefetchSize = 0;
    quint32 requestedPrefetchSize = 0;
    quint16 prefetchCount = 0;
    quint16 requestedPrefetchCount = 0;
    int error = 0;
    QString errorString;
    QAmqpChannel *const q_ptr;
    QAmqpTable arguments;

    Q_DECLARE_PUBLIC(QAmqpChannel)
};
