/*
 * Writes a chunk group to a JSON map and reads it back, with the uuid key present only when a uuid
 * is set.
 */
#include "data/chunkgroupdata.h"

#include "data/systemdata.h"

namespace Kelm {

ChunkGroupData::~ChunkGroupData() = default;

QVariant ChunkGroupData::toJSON() const
{
    QVariantMap json{{QStringLiteral("chunk_group_id"), m_id}, {QStringLiteral("source"), m_source}};
    if (!m_uuid.isNull())
        json.insert(QStringLiteral("chunk_group_uuid"), SystemData::uuidText(m_uuid));
    return json;
}

bool ChunkGroupData::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    // A missing key reads as 0 here, not as the -1 of a new object.
    m_id = map.value(QStringLiteral("chunk_group_id")).toInt();
    m_source = map.value(QStringLiteral("source")).toString();
    m_uuid = QUuid();
    const auto it = map.constFind(QStringLiteral("chunk_group_uuid"));
    if (it != map.constEnd())
        m_uuid = QUuid(it->toString());
    return true;
}

} // namespace Kelm
