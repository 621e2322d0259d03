#include "media/reader/bytearraypacket.h"

#include <cstring>

namespace Media {

ByteArrayPacket::ByteArrayPacket(const QByteArray &bytes)
    : m_bytes(bytes)
    , m_size(bytes.size())
{
    if (m_size == 0)
        return;
    m_bytes.resize(m_size + OwnedPacket::Padding);
    std::memset(m_bytes.data() + m_size, 0, OwnedPacket::Padding);
    m_block = Mem::Section::wrap(m_bytes.data(), quint32(m_size));
    m_section = Mem::Section::whole(m_block);
}

ByteArrayPacket::~ByteArrayPacket()
{
    // The view goes before the bytes it wraps.
    m_section = Mem::Section();
    m_block.reset();
}

} // namespace Media
