/*
 * Converts one clip entry to and from a JSON map. Writing leaves out an id of 0 or below and an
 * empty name, so a default clip contributes neither key.
 */
#include "data/ingestjobclipdata.h"

#include "data/ingestjson_p.h"

namespace Ingest {

bool JobClipData::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    clipId = -1;
    // Both timecodes restart from default so nothing survives an earlier read.
    start = Media::Timecode();
    end = Media::Timecode();
    clipId = json::int32(map, "clip_id", 0);
    json::readText(map, "clip_name", clipName);
    json::readTimecode(map, "start", start);
    json::readTimecode(map, "end", end);
    return true;
}

QVariant JobClipData::toJSON() const
{
    QVariantMap map;
    if (clipId > 0)
        map.insert(QStringLiteral("clip_id"), clipId);
    if (!clipName.isEmpty())
        map.insert(QStringLiteral("clip_name"), clipName);
    json::writeTimecode(map, "start", start);
    json::writeTimecode(map, "end", end);
    return map;
}

} // namespace Ingest
