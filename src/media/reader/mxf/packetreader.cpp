/*
 * Supplies the fallback answers for readers without an index: offset 0 and key frame true, each
 * with a logged warning.
 */
#include "media/reader/mxf/packetreader.h"

#include <QDebug>

namespace Mxf {

PacketReader::~PacketReader() = default;

int PacketReader::displayOffset(int frame)
{
    qWarning() << "PacketReader::displayOffset called" << frame;
    return 0;
}

bool PacketReader::isKeyFrame(int frame)
{
    qWarning() << "PacketReader::isKeyFrame called" << frame;
    return true;
}

} // namespace Mxf
