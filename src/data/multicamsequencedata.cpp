#include "data/multicamsequencedata.h"

#include "data/ingestjson_p.h"

namespace Ingest {

bool MulticamSequenceData::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    projectId = json::int32(map, "project_id", -1);
    folderId = json::int32(map, "folder_id", -1);
    sequenceName.clear();
    json::readText(map, "sequence_name", sequenceName);
    sequenceId = json::int32(map, "sequence_id", -1);
    currentCamera = 0;
    switchTime.clear();
    if (sequenceId < 1)
        return true;
    json::readInt(map, "current_camera", currentCamera);
    json::readText(map, "switch_time", switchTime);
    json::readInt(map, "entries_added", entriesAdded);
    return true;
}

QVariant MulticamSequenceData::toJSON() const
{
    QVariantMap map{ { QStringLiteral("project_id"), projectId } };
    if (folderId > 0)
        map.insert(QStringLiteral("folder_id"), folderId);
    if (!sequenceName.isEmpty())
        map.insert(QStringLiteral("sequence_name"), sequenceName);
    if (sequenceId > 0) {
        map.insert(QStringLiteral("sequence_id"), sequenceId);
        map.insert(QStringLiteral("current_camera"), currentCamera);
        map.insert(QStringLiteral("switch_time"), switchTime);
        map.insert(QStringLiteral("entries_added"), entriesAdded);
    }
    return map;
}

} // namespace Ingest
