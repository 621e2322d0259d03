#include "media/reader/rawstream.h"

#include <QDebug>

namespace Media {

RawStream::RawStream(const QDir &dir)
    : m_dir(std::make_unique<RawDir>(dir))
    , m_buffer(std::make_unique<StreamPacketBuffer>())
{
    m_buffer->setMaxPacketCount(PacketLimit);
}

RawStream::~RawStream() = default;

Mem::Section RawStream::getData()
{
    while (!m_buffer->hasPacket()) {
        std::unique_ptr<OwnedPacket> packet = m_dir->packet(m_position);
        if (!packet)
            return Mem::Section();
        ++m_position;
        m_buffer->append(std::move(packet));
    }
    return m_buffer->nextPacket();
}

bool RawStream::seek(int frame)
{
    if (frame < 0 || frame >= m_dir->frameCount()) {
        qWarning() << "RawStream: seek to non-existent position" << frame;
        return false;
    }
    m_position = frame;
    // Packets read before the seek must not reach the decoder as frames of
    // the new position, and the buffer's numbering must stay the frames'.
    m_buffer->reset(frame);
    return true;
}

} // namespace Media
