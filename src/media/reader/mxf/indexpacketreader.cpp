/*
 * Forwards the queries and packet reads to the index with arguments and results unchanged. It
 * caches nothing and does no range check of its own, so what a bad component or frame number gives
 * is decided by the index.
 */
#include "media/reader/mxf/indexpacketreader.h"

#include "media/reader/mxf/index.h"

namespace Mxf {

int IndexPacketReader::componentCount() const
{
    return m_index->componentCount();
}

int IndexPacketReader::frameCount() const
{
    return m_index->frameCount();
}

std::optional<int> IndexPacketReader::fixedFrameSize() const
{
    return m_index->fixedFrameSize();
}

Key IndexPacketReader::componentKey(int component)
{
    return m_index->getComponentKey(component);
}

QByteArray IndexPacketReader::readPacket(int component, int frame)
{
    return m_index->readPacket(component, frame);
}

int IndexPacketReader::displayOffset(int frame)
{
    return m_index->displayOffset(frame);
}

bool IndexPacketReader::isRandomAccess(int frame)
{
    return m_index->isRandomAccess(frame);
}

bool IndexPacketReader::isKeyFrame(int frame)
{
    return m_index->isKeyFrame(frame);
}

} // namespace Mxf
