/*
 * Passes packet and byte requests on to one Parser over the device. The packet calls share that
 * parser's position, so what nextPacket() returns depends on the calls made before it.
 */
#include "media/reader/mxf/file.h"

#include "media/reader/mxf/parser.h"

#include <QIODevice>

namespace Mxf {

File::File(QIODevice *device)
    : m_device(device)
    , m_size(device ? device->size() : 0)
    , m_parser(std::make_unique<Parser>(device))
{
}

// Defined here because the header only declares Parser, and the unique_ptr needs its full type to
// delete it.
File::~File() = default;

QByteArray File::bytes(qint64 offset, qint64 length) const
{
    return m_parser->bytesFromSection(Media::ByteRange(offset, length));
}

KlvPacket File::firstPacket()
{
    return m_parser->firstPacket();
}

KlvPacket File::packetAt(qint64 offset)
{
    return m_parser->packetAt(offset);
}

KlvPacket File::packetAtSkippingFill(qint64 offset)
{
    return m_parser->packetAtSkippingFill(offset);
}

KlvPacket File::nextPacket()
{
    return m_parser->nextPacket();
}

KlvPacket File::randomIndexPack()
{
    return m_parser->randomIndexPack();
}

void File::setPosition(qint64 offset)
{
    m_parser->setPosition(offset);
}

} // namespace Mxf
