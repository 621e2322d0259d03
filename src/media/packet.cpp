#include "media/packet.h"

#include <QDebug>

#include <cstring>
#include <limits>

namespace Media {

AbstractPacket::~AbstractPacket() = default;

OwnedPacket::OwnedPacket(int size)
{
    // Sizes come from files and peers: a negative or impossible one gives an
    // empty packet rather than a wrapped allocation.
    if (size < 0 || size > std::numeric_limits<qint32>::max() - Padding) {
        qWarning() << "Media::OwnedPacket: refusing packet size" << size;
        size = 0;
    }
    m_buffer = Mem::Section::allocate(quint32(size + Padding));
    uchar *block = m_buffer ? m_buffer->data() : nullptr;
    if (!block || m_buffer->size() < quint32(size + Padding)) {
        // The allocator had no memory: a null packet, never a write through null.
        qWarning() << "Media::OwnedPacket: out of memory for" << size << "bytes";
        m_buffer.reset();
        return;
    }
    const quint32 lead = quint32((16 - reinterpret_cast<quintptr>(block) % 16) % 16);
    std::memset(block, 0, lead);
    m_data = Mem::Section::whole(m_buffer).mid(lead, quint32(size));
    std::memset(block + lead + size, 0, size_t(m_buffer->size() - lead - quint32(size)));
}

OwnedPacket::~OwnedPacket()
{
    m_data = Mem::Section();
    m_buffer.reset();
}

} // namespace Media
