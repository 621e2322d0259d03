/*
 * Hands the packet's value range to its parser, which reads and decodes it in the form asked for.
 * Nothing is kept, so each call parses again, and a null packet gives empty results.
 */
#include "media/reader/mxf/klvpacket.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/parser.h"

namespace Mxf {

KlvPacket::KlvPacket(Parser *parser, qint64 keyOffset, const Key &key, const Media::ByteRange &value)
    : m_parser(parser)
    , m_keyOffset(keyOffset)
    , m_key(key)
    , m_value(value)
{
}

QByteArray KlvPacket::bytes() const
{
    return m_parser ? m_parser->bytesFromSection(m_value) : QByteArray();
}

LocalSet KlvPacket::localSet() const
{
    return m_parser ? m_parser->parseLocalSet(m_value) : LocalSet();
}

PartitionPack KlvPacket::partitionPack() const
{
    if (!m_parser)
        return PartitionPack();
    // Measured from the key, not the value: a key at 1000 and a value ending at 1124 give 124.
    // Clamping keeps the cast from wrapping.
    const qint64 size = m_value.end() - m_keyOffset;
    return m_parser->parsePartitionPack(m_value, quint32(qBound<qint64>(0, size, 0xFFFFFFFF)));
}

QList<RandomIndexEntry> KlvPacket::randomIndexEntries() const
{
    return m_parser ? m_parser->parseRandomIndexPack(m_value) : QList<RandomIndexEntry>();
}

} // namespace Mxf
