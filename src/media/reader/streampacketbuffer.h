#pragma once

#include "media/packet.h"

#include <deque>
#include <memory>

namespace Media {

//! The packets of one stream that are still needed, numbered from the start
//! of the stream. A packet stays after it is consumed until a limit pushes it
//! out, so a reader can still fetch a frame's encoded bytes by index after the
//! decoder used them. Without limits every packet is kept until reset.
class StreamPacketBuffer
{
public:
    StreamPacketBuffer() = default;
    ~StreamPacketBuffer();
    StreamPacketBuffer(const StreamPacketBuffer &) = delete;
    StreamPacketBuffer &operator=(const StreamPacketBuffer &) = delete;

    //! Takes ownership; a null packet is ignored.
    void append(std::unique_ptr<AbstractPacket> packet);
    //! The unconsumed bytes of the current packet (a view); null when none.
    Mem::Section nextPacket() const;
    void consume(int bytes);
    //! The bytes of the packet with that stream index; null outside the held range.
    Mem::Section packetAt(int index) const;
    bool hasPacket() const { return m_currentIndex < m_firstIndex + int(m_packets.size()); }
    //! Drops every packet and numbers the next appended one `index`.
    void reset(int index);

    void setMaxPacketCount(int count);
    void setMaxByteCount(int bytes);

    int firstIndex() const { return m_firstIndex; }
    int currentIndex() const { return m_currentIndex; }
    int packetCount() const { return int(m_packets.size()); }
    qint64 heldBytes() const { return m_heldBytes; }

private:
    void dropOldest();
    bool overLimit() const;
    void endDropRun();

    bool m_byteLimitSet = false;
    qint32 m_byteLimit = 0;
    bool m_countLimitSet = false;
    qint32 m_countLimit = 0;
    std::deque<std::unique_ptr<AbstractPacket>> m_packets;
    quint32 m_consumedBytes = 0;
    qint32 m_currentIndex = 0;
    qint32 m_firstIndex = 0;
    qint64 m_heldBytes = 0;
    //! Unconsumed packets dropped since the reader last consumed one.
    qint64 m_droppedUnconsumed = 0;
};

} // namespace Media
