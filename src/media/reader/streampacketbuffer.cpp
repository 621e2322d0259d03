/*
 * Keeps a sliding window over a stream's packets. m_firstIndex is the stream index of the deque's
 * front and m_currentIndex that of the packet being read, so their difference is the position in
 * the deque. append adds at the back and drops from the front while a limit is exceeded; consume
 * only moves the read position and leaves the packet held.
 */
#include "media/reader/streampacketbuffer.h"

#include <QDebug>

namespace Media {

StreamPacketBuffer::~StreamPacketBuffer()
{
    endDropRun();
}

void StreamPacketBuffer::append(std::unique_ptr<AbstractPacket> packet)
{
    if (!packet)
        return;
    // Counted before the move, which leaves packet null.
    m_heldBytes += packet->data().size();
    m_packets.push_back(std::move(packet));
    while (overLimit()) {
        dropOldest();
        if (m_currentIndex < m_firstIndex) {
            // A reader that has fallen behind loses a packet for every one the
            // file goes on with (hundreds of thousands in a file of tiny
            // packets): warned when it starts, counted when it ends.
            if (m_droppedUnconsumed++ == 0)
                qWarning() << "StreamPacketBuffer: freed packet before it was consumed. check packet limits.";
            // The reader goes on at the start of the oldest packet left; an offset into the
            // dropped one means nothing there.
            m_currentIndex = m_firstIndex;
            m_consumedBytes = 0;
        }
    }
}

bool StreamPacketBuffer::overLimit() const
{
    // A count limit of 3 keeps 3 packets and drops at the fourth. A packet larger than the byte
    // limit drops even itself, and the empty check then ends append's loop.
    return !m_packets.empty()
        && ((m_byteLimitSet && m_heldBytes > m_byteLimit)
            || (m_countLimitSet && qint64(m_packets.size()) > m_countLimit));
}

void StreamPacketBuffer::endDropRun()
{
    // A run of one was already reported in full by append's warning.
    if (m_droppedUnconsumed > 1)
        qWarning().nospace() << "StreamPacketBuffer: freed " << m_droppedUnconsumed
                             << " packets in all before they were consumed";
    m_droppedUnconsumed = 0;
}

void StreamPacketBuffer::dropOldest()
{
    m_heldBytes -= m_packets.front()->data().size();
    m_packets.pop_front();
    ++m_firstIndex;
}

Mem::Section StreamPacketBuffer::nextPacket() const
{
    if (!hasPacket())
        return Mem::Section();
    const Mem::Section bytes = m_packets[size_t(m_currentIndex - m_firstIndex)]->data();
    return bytes.from(m_consumedBytes);
}

void StreamPacketBuffer::consume(int bytes)
{
    if (!hasPacket()) {
        qWarning() << "StreamPacketBuffer::consume - no unconsumed data";
        return;
    }
    endDropRun();
    const quint32 size = m_packets[size_t(m_currentIndex - m_firstIndex)]->data().size();
    quint32 n = quint32(qMax(0, bytes));
    // Added in 64 bits so the sum cannot wrap. With 90 of 100 bytes consumed, a request for 20
    // takes 10.
    if (quint64(m_consumedBytes) + n > size) {
        qWarning() << "StreamPacketBuffer::consume - too much";
        n = size - m_consumedBytes;
    }
    m_consumedBytes += n;
    // An empty packet also meets this, so consume(0) steps past it.
    if (m_consumedBytes == size) {
        ++m_currentIndex;
        m_consumedBytes = 0;
    }
}

Mem::Section StreamPacketBuffer::packetAt(int index) const
{
    if (index < m_firstIndex || index >= m_firstIndex + int(m_packets.size()))
        return Mem::Section();
    return m_packets[size_t(index - m_firstIndex)]->data();
}

void StreamPacketBuffer::reset(int index)
{
    endDropRun();
    while (!m_packets.empty())
        dropOldest();
    m_heldBytes = 0;
    m_currentIndex = m_firstIndex = index;
    m_consumedBytes = 0;
}

void StreamPacketBuffer::setMaxPacketCount(int count)
{
    // Takes effect at the next append; packets already held are not trimmed here.
    m_countLimitSet = true;
    m_countLimit = count;
}

void StreamPacketBuffer::setMaxByteCount(int bytes)
{
    m_byteLimitSet = true;
    m_byteLimit = bytes;
}

} // namespace Media
