#pragma once

#include "qamqpmetatype.h"

#include <QDataStream>
#include <QVariant>
#include <QtGlobal>

//! One AMQP frame: type, channel and payload. Frames are plain values built on
//! the stack by whoever sends or receives them. All numbers are big-endian.
class QAmqpFrame
{
public:
    enum FrameType { Method = 1, Header = 2, Body = 3, Heartbeat = 8 };

    //! The method classes of AMQP 0-9-1 that this client speaks.
    enum MethodClass { Connection = 10, Channel = 20, Exchange = 40, Queue = 50, Basic = 60, Confirm = 85, Tx = 90 };

    //! The octet that ends every frame.
    static constexpr quint8 FrameEnd = 0xCE;
    //! Frame header (type, channel, size) and end octet around the payload.
    static constexpr int FrameOverhead = 8;

    virtual ~QAmqpFrame();

    FrameType type() const { return FrameType(m_type); }
    quint16 channel() const { return m_channel; }
    void setChannel(quint16 channel) { m_channel = channel; }
    //! The payload size read from the wire.
    quint32 payloadSize() const { return m_size; }

    //! The payload size to be written.
    virtual qint32 size() const;

    //! One method-argument value of the type (Boolean to LongString,
    //! ShortShortUint, Timestamp, Hash and Void).
    static QVariant readAmqpField(QDataStream &stream, QAmqpMetaType::ValueType type);
    static void writeAmqpField(QDataStream &stream, QAmqpMetaType::ValueType type, const QVariant &value);

protected:
    explicit QAmqpFrame(FrameType type);
    virtual void writePayload(QDataStream &stream) const = 0;
    virtual void readPayload(QDataStream &stream) = 0;

    quint32 m_size = 0;
    quint8 m_type = 0;
    quint16 m_channel = 0;

    friend QDataStream &operator<<(QDataStream &stream, const QAmqpFrame &frame);
    friend QDataStream &operator>>(QDataStream &stream, QAmqpFrame &frame);
};

//! Writes type, channel, size, payload and the end octet.
QDataStream &operator<<(QDataStream &stream, const QAmqpFrame &frame);
//! Reads type, channel and size, then the payload of that size. Run only over a
//! buffer that holds exactly one complete frame.
QDataStream &operator>>(QDataStream &stream, QAmqpFrame &frame);

//! The heartbeat frame: no payload, always on channel 0.
class QAmqpHeartbeatFrame : public QAmqpFrame
{
public:
    QAmqpHeartbeatFrame() : QAmqpFrame(Heartbeat) {}

protected:
    void writePayload(QDataStream &) const override {}
    void readPayload(QDataStream &) override {}
};
