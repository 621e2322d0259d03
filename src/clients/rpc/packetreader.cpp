/*
 * Collects incoming bytes in one buffer, where m_offset marks how far packets have been cut.
 * append and readFrom add at the end, after dropConsumedFront has had its chance to shrink the
 * front; next copies a payload out and moves the offset on.
 */
#include "clients/rpc/packetreader.h"

#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace QRPC {

namespace {
constexpr int kHeaderSize = 8;
}

PacketReader::PacketReader(qint32 maxPayload) : m_maxPayload(qMax(0, maxPayload)) {}

void PacketReader::setMaxPayload(qint32 maxPayload)
{
    m_maxPayload = qMax(0, maxPayload);
}

void PacketReader::dropConsumedFront()
{
    // With 100 bytes buffered, an offset of 40 stays, while at 60 the remaining 40 bytes move to
    // the front.
    if (m_offset > 0 && m_offset * 2 >= m_buffer.size()) {
        const int left = m_buffer.size() - m_offset;
        m_bytesMoved += left;
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
}

void PacketReader::append(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    dropConsumedFront();
    m_buffer.append(data, int(size));
}

qint64 PacketReader::readFrom(QIODevice *device, qint64 maxSize)
{
    // Half of the int range keeps the sizes computed below from overflowing.
    const qint64 room = qint64(std::numeric_limits<int>::max() / 2) - m_buffer.size();
    const qint64 wanted = qMin(maxSize, room);
    if (!device || wanted <= 0)
        return 0;
    dropConsumedFront();
    const int before = m_buffer.size();
    if (m_buffer.capacity() < before + int(wanted))
        m_buffer.reserve(before + int(wanted)); // reserved, so that emptying keeps it
    m_buffer.resize(before + int(wanted));
    const qint64 got = device->read(m_buffer.data() + before, wanted);
    // Cuts off what read() did not fill; an error of -1 restores the old size.
    m_buffer.resize(before + int(qBound<qint64>(0, got, wanted)));
    return got;
}

PacketReader::Result PacketReader::next(qint32 *id, QByteArray *payload, qint32 *announced)
{
    const qint64 available = buffered();
    if (available < kHeaderSize)
        return NeedMore;
    const uchar *head = reinterpret_cast<const uchar *>(m_buffer.constData()) + m_offset;
    const qint32 packetId = qFromBigEndian<qint32>(head);
    const qint32 length = qFromBigEndian<qint32>(head + 4);
    if (announced)
        *announced = length;
    // Tested before waiting for the payload, so the header alone is enough to refuse a packet.
    if (length > m_maxPayload)
        return Oversized;
    const qint32 size = qMax(0, length);
    // Until the packet is whole, id and payload stay untouched: a length of 5 needs 13 bytes.
    if (available < qint64(kHeaderSize) + size)
        return NeedMore;
    *id = packetId;
    *payload = m_buffer.mid(m_offset + kHeaderSize, size);
    m_offset += kHeaderSize + size;
    if (m_offset == m_buffer.size()) {
        // Emptied, not freed: the next packet's bytes land in the same memory
        // instead of pages the allocator has just handed back and must fault in.
        if (!m_buffer.isDetached() || m_buffer.capacity() == 0)
            m_buffer.clear();
        else
            m_buffer.resize(0);
        m_offset = 0;
    }
    return Packet;
}

void PacketReader::clear()
{
    m_buffer.clear();
    m_offset = 0;
}

} // namespace QRPC
