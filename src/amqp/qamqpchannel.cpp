/*
 * Carries out the channel side of AMQP for exchanges and queues: it reserves a channel number,
 * sends open and close requests and follows the broker's replies. QAmqpChannel is the QObject face
 * with signals and slots, while QAmqpChannelPrivate holds the state and receives the frames the
 * client dispatches by channel number. init() reserves the number, open() sends the request once
 * the client is connected, and opened turns true when open-ok arrives. Requests go out through
 * sendFrame() without waiting; their effects come later, through _q_method().
 */
#include "qamqpchannel.h"

#include "qamqpchannel_p.h"
#include "qamqpclient.h"
#include "qamqpclient_p.h"
#include "qamqpcodec_p.h"
#include "qamqpmethodframe.h"

#include <QDataStream>

// ---------------------------------------------------------------------------
// QAmqpChannelPrivate

QAmqpChannelPrivate::QAmqpChannelPrivate(QAmqpChannel *q) : q_ptr(q) {}

QAmqpChannelPrivate::~QAmqpChannelPrivate()
{
    // A connection that is itself being destroyed deletes its channels and needs
    // no unregistering.
    if (QAmqpClientPrivate *cd = clientPrivate()) {
        // Several objects may be registered under one channel number, so just this handler is
        // taken out and the entry goes when its list is empty.
        auto it = cd->methodHandlersByChannel.find(channelNumber);
        if (it != cd->methodHandlersByChannel.end()) {
            it->removeAll(this);
            if (it->isEmpty())
                cd->methodHandlersByChannel.erase(it);
        }
        // Drops one use of the number; it becomes free when the last object sharing it is gone.
        cd->releaseChannel(channelNumber);
    }
}

QAmqpClientPrivate *QAmqpChannelPrivate::clientPrivate() const
{
    // Covers the stages of a dying client: destroying is set first, then d becomes null, and the
    // QPointer is cleared once the QObject part goes. Callers must test the result for null.
    if (!client || !client->d || client->d->destroying)
        return nullptr;
    return client->d;
}

void QAmqpChannelPrivate::init(int channel, QAmqpClient *c)
{
    // Must be set before clientPrivate(), which reads it. Without a usable client the channel
    // number stays 0, which open() refuses.
    client = c;
    if (QAmqpClientPrivate *cd = clientPrivate())
        channelNumber = cd->reserveChannel(channel, &needOpen);
}

void QAmqpChannelPrivate::open()
{
    // Returning here while the client is not connected loses nothing: its connected() signal calls
    // _q_open() later. needOpen is false for an object whose number was already held by another
    // one, which does the opening.
    if (!needOpen || opened || !client || !client->isConnected())
        return;
    QAmqpClientPrivate *cd = clientPrivate();
    if (!cd)
        return;
    // The number may have been reserved before the broker named its limit. With number 300
    // reserved and a maximum of 200 agreed in tune, the open is refused here.
    if (channelNumber == 0 || channelNumber > cd->channelLimit()) {
        qWarning() << "QAmqpChannel::open: channel number" << channelNumber
                   << "is outside this connection's range 1 -" << cd->channelLimit() << "; not opened";
        return;
    }
    qAmqpDebug("<- channel#open( channel=%d, name=%s )", channelNumber, qPrintable(name));
    QAmqpMethodFrame frame(QAmqpFrame::Channel, miOpen);
    // The one zero byte is an empty short string, the reserved argument of channel.open.
    frame.setArguments(QByteArray(1, '\0'));
    sendFrame(frame);
}

void QAmqpChannelPrivate::sendFrame(QAmqpFrame &frame)
{
    QAmqpClientPrivate *cd = clientPrivate();
    if (!cd) {
        qAmqpDebug() << Q_FUNC_INFO << "invalid client";
        return;
    }
    frame.setChannel(channelNumber);
    cd->sendFrame(frame);
}

void QAmqpChannelPrivate::close(int code, const QString &text, int classId, int methodId)
{
    // Code 0 stands for a normal close: close(0, QString(), 0, 0) sends 200 and "OK".
    const int replyCode = code == 0 ? 200 : code;
    const QString replyText = text.isEmpty() ? QStringLiteral("OK") : text;
    QAmqpMethodFrame frame(QAmqpFrame::Channel, miClose);
    frame.setArguments(QAmqpCodec::closeArguments({replyCode, replyText, quint16(classId), quint16(methodId)}));
    qAmqpDebug("<- channel#close( channel=%d, name=%s, reply-code=%d, text=%s class-id=%d, method-id:%d, )",
               channelNumber, qPrintable(name), replyCode, qPrintable(replyText), classId, methodId);
    sendFrame(frame);
}

bool QAmqpChannelPrivate::_q_method(const QAmqpMethodFrame &frame)
{
    // A frame for another channel counts as dealt with, so true does not mean that anything was
    // done.
    if (frame.channel() != channelNumber)
        return true;
    // The class must be looked at before the id, as ids repeat between classes: 11 is qos-ok in
    // Basic but open-ok in Channel.
    if (frame.methodClass() == QAmqpFrame::Basic) {
        if (frame.id() == bmQosOk) {
            qosOk(frame);
            return true;
        }
        return false;
    }
    if (frame.methodClass() != QAmqpFrame::Channel)
        return false;
    switch (frame.id()) {
    case miOpenOk:
        openOk(frame);
        break;
    case miFlow:
        flow(frame);
        break;
    case miFlowOk:
        flowOk(frame);
        break;
    case miClose:
        closeReceived(frame);
        break;
    case miCloseOk:
        closeOk(frame);
        break;
    default:
        break;
    }
    return true;
}

void QAmqpChannelPrivate::resetInternalState()
{
    if (!opened)
        return;
    opened = false;
    needOpen = true;
}

void QAmqpChannelPrivate::_q_disconnected()
{
    // The client's disconnected() signal leads here, also when the broker closed the connection
    // while the socket is still up. needOpen is left as it is.
    opened = false;
}

void QAmqpChannelPrivate::openOk(const QAmqpMethodFrame &)
{
    Q_Q(QAmqpChannel);
    // Set before the signal, so that slots see isOpen() true. The client passes the reply to every
    // handler of the number, so an object sharing the channel becomes opened too.
    opened = true;
    qAmqpDebug("-> channel#openOk( channel=%d, name=%s )", channelNumber, qPrintable(name));
    emit q->opened();
    q->channelOpened();
}

void QAmqpChannelPrivate::flow(const QAmqpMethodFrame &)
{
    qAmqpDebug("-> channel#flow( channel=%d, name=%s )", channelNumber, qPrintable(name));
}

void QAmqpChannelPrivate::flowOk(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpChannel);
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    // The single argument is the flow state now in force: true gives resumed(), false paused().
    const bool active = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::Boolean).toBool();
    if (active)
        emit q->resumed();
    else
        emit q->paused();
    qAmqpDebug("-> channel#flowOk( channel=%d, name=%s )", channelNumber, qPrintable(name));
}

void QAmqpChannelPrivate::closeReceived(const QAmqpMethodFrame &frame)
{
    Q_Q(QAmqpChannel);
    const QAmqpCodec::CloseReason reason = QAmqpCodec::readClose(frame.arguments());
    const int code = reason.code;
    const QString &text = reason.text;
    // Code 0 is an ordinary close and leaves the earlier error and errorString untouched.
    if (code != 0) {
        error = code;
        errorString = text;
        qWarning().noquote() << QStringLiteral("QAmqpChannel: the broker closed channel %1 (%2): %3 %4")
                                    .arg(channelNumber)
                                    .arg(name, QString::number(code), text);
        emit q->error(QAMQP::Error(code));
    }
    qAmqpDebug("-> channel#close( channel=%d, name=%s, reply-code=%d, reply-text=%s, class-id=%d, method-id=%d, )",
               channelNumber, qPrintable(name), code, qPrintable(text), reason.classId, reason.methodId);
    // The close-ok is written before closed() is emitted, so whatever a slot sends in answer to
    // closed() follows it on the wire.
    QAmqpMethodFrame closeOkFrame(QAmqpFrame::Channel, miCloseOk);
    sendFrame(closeOkFrame);
    opened = false;
    emit q->closed();
    q->channelClosed();
}

void QAmqpChannelPrivate::closeOk(const QAmqpMethodFrame &)
{
    Q_Q(QAmqpChannel);
    qAmqpDebug("-> channel#closeOk( channel=%d, name=%s )", channelNumber, qPrintable(name));
    opened = false;
    emit q->closed();
    q->channelClosed();
}

void QAmqpChannelPrivate::qosOk(const QAmqpMethodFrame &)
{
    Q_Q(QAmqpChannel);
    // The reply carries no values, so the requested ones are taken as being in force from here on.
    prefetchCount = requestedPrefetchCount;
    prefetchSize = requestedPrefetchSize;
    qAmqpDebug("-> basic#qosOk( channel=%d, name=%s )", channelNumber, qPrintable(name));
    emit q->qosDefined();
}

// ---------------------------------------------------------------------------
// QAmqpChannel

QAmqpChannel::QAmqpChannel(QAmqpChannelPrivate *dd, QAmqpClient *client) : QObject(client), d_ptr(dd) {}

QAmqpChannel::~QAmqpChannel()
{
    // Deleting the private part also takes its handler and its channel number off the client, if
    // that is still alive.
    delete d_ptr;
}

int QAmqpChannel::channelNumber() const
{
    return d_ptr->channelNumber;
}

bool QAmqpChannel::isOpen() const
{
    return d_ptr->opened;
}

QString QAmqpChannel::name() const
{
    return d_ptr->name;
}

void QAmqpChannel::setName(const QString &name)
{
    d_ptr->name = name;
}

QAMQP::Error QAmqpChannel::error() const
{
    // The code stays after the channel opens again, since openOk() does not reset it.
    return QAMQP::Error(d_ptr->error);
}

QString QAmqpChannel::errorString() const
{
    return d_ptr->errorString;
}

void QAmqpChannel::close()
{
    d_ptr->needOpen = true;
    // opened stays true until close-ok arrives, so isOpen() can still answer true right after this
    // call.
    if (d_ptr->opened)
        d_ptr->close(0, QString(), 0, 0);
}

void QAmqpChannel::reopen()
{
    if (!d_ptr->opened) {
        d_ptr->open();
        return;
    }
    d_ptr->needOpen = true;
    d_ptr->close(0, QString(), 0, 0);
    d_ptr->open();
}

void QAmqpChannel::resume()
{
    // One byte of 1 asks for the flow to be active; the broker's flow-ok then leads to resumed().
    QByteArray arguments(1, '\1');
    QAmqpMethodFrame frame(QAmqpFrame::Channel, QAmqpChannelPrivate::miFlow);
    frame.setArguments(arguments);
    d_ptr->sendFrame(frame);
}

void QAmqpChannel::_q_open()
{
    d_ptr->open();
}

void QAmqpChannel::_q_disconnected()
{
    d_ptr->_q_disconnected();
}
