#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>

namespace Kelm {

//! The chunk group of a capture: the recordings that one long capture was cut into.
class ChunkGroupData
{
public:
    ChunkGroupData() = default;
    virtual ~ChunkGroupData();

    int chunkGroupID() const { return m_id; }
    QString source() const { return m_source; }
    QUuid chunkGroupUuid() const { return m_uuid; }
    void setChunkGroupID(int id) { m_id = id; }
    void setSource(const QString &source) { m_source = source; }
    void setChunkGroupUuid(const QUuid &uuid) { m_uuid = uuid; }

    virtual QVariant toJSON() const;
    virtual bool fromJSON(const QVariant &json);

private:
    int m_id = -1;
    QString m_source;
    QUuid m_uuid;
};

} // namespace Kelm
