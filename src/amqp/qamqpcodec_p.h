#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>

//! Reads of lengths taken from the wire, checked against what the buffer holds.
namespace QAmqpCodec {

//! Reads len bytes; when the buffer holds fewer, marks the stream as read past
//! its end and returns false without allocating.
bool readBytes(QDataStream &stream, quint32 len, QByteArray *out);

//! A length of the type, then that many bytes (checked as readBytes does).
template<typename Length>
QByteArray readSized(QDataStream &stream)
{
    Length length = 0;
    stream >> length;
    QByteArray bytes;
    readBytes(stream, length, &bytes);
    return bytes;
}

//! True while the stream has read nothing past its end or corrupt.
inline bool ok(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok;
}

//! The arguments of connection.close and channel.close.
struct CloseReason
{
    int code = 0;
    QString text;
    quint16 classId = 0;
    quint16 methodId = 0;
};

QByteArray closeArguments(const CloseReason &reason);
CloseReason readClose(const QByteArray &arguments);

} // namespace QAmqpCodec
