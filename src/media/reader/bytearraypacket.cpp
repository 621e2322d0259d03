#include "media/reader/bytearraypacket.h"

#include <cstring>
#include <memory>
#include <utility>

namespace Media {

namespace {

struct HeldBytes
{
    QByteArray bytes;
};

// A block over bytes it keeps itself: they live exactly as long as the block.
class ByteArrayBlock : private HeldBytes, public Mem::Block
{
public:
    ByteArrayBlock(QByteArray held, quint32 size)
        : HeldBytes{std::move(held)}
        , Mem::Block(false, reinterpret_cast<uchar *>(bytes.data()), size, Mem::Allocation())
    {
    }
};

} // namespace

ByteArrayPacket::ByteArrayPacket(QByteArray bytes)
    : m_size(bytes.size())
{
    if (m_size == 0)
        return;
    QByteArray held = std::move(bytes);
    held.resize(m_size + OwnedPacket::Padding);
    std::memset(held.data() + m_size, 0, OwnedPacket::Padding);
    m_block = std::make_shared<ByteArrayBlock>(std::move(held), quint32(m_size));
    m_section = Mem::Section::whole(m_block);
}

ByteArrayPacket::~ByteArrayPacket()
{
    // The view goes before the bytes it wraps.
    m_section = Mem::Section();
    m_block.reset();
}

} // namespace Media
