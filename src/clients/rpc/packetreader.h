#pragma once

#include <QByteArray>

class QIODevice;

namespace QRPC {

//! Cuts the byte stream from a server into packets: a big-endian qint32 id, a
//! qint32 payload length n (header not counted) and n bytes. Packets are cut by
//! moving a read offset, and the consumed front is dropped at most once per
//! append and only when it is at least half of the buffer, so a burst of many
//! small packets costs time in proportion to its bytes.
class PacketReader
{
public:
    enum Result {
        NeedMore,  //!< no whole packet is buffered
        Packet,    //!< one packet was cut
        Oversized, //!< the next header announces more than the cap; nothing was consumed
    };

    explicit PacketReader(qint32 maxPayload);

    void setMaxPayload(qint32 maxPayload);
    qint32 maxPayload() const { return m_maxPayload; }

    void append(const char *data, qint64 size);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    //! Reads up to \a maxSize bytes from \a device straight into the buffer (no
    //! copy in between); returns what read() returned.
    qint64 readFrom(QIODevice *device, qint64 maxSize);
    //! Cuts the next packet. A length of 0 or below gives an empty payload and
    //! consumes the 8 header bytes; a length above the cap gives Oversized, and
    //! \a announced tells the length.
    Result next(qint32 *id, QByteArray *payload, qint32 *announced = nullptr);
    //! Forgets every buffered byte, e.g. the tail of a packet a lost connection cut off.
    void clear();

    qint64 buffered() const { return m_buffer.size() - m_offset; }
    //! Bytes moved to drop consumed fronts, in all: the work the buffer has done
    //! beyond copying each byte in and each payload out.
    qint64 bytesMoved() const { return m_bytesMoved; }

private:
    void dropConsumedFront();

    QByteArray m_buffer;
    int m_offset = 0;
    qint32 m_maxPayload;
    qint64 m_bytesMoved = 0;
};

} // namespace QRPC
