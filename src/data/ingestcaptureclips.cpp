/*
 * Reads the clip list of a running capture from either of two message shapes: "clips" with a map
 * per clip, or "clip_ids" with bare numbers. Both fill the same list, so clipIds() works alike for
 * each.
 */
#include "data/ingestcaptureclips.h"

#include "data/ingestjson_p.h"

#include <QDebug>

namespace Ingest {

bool CaptureClips::Clip::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    clipId = json::int32(map, "clip_id", 0);
    json::readBool(map, "has_index", hasIndex);
    json::readBool(map, "proxy_has_index", proxyHasIndex);
    return true;
}

bool CaptureClips::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    const QString serverText = map.value(QStringLiteral("server_id")).toString();
    const QUuid server(serverText);
    // Checked before any member is assigned, so a rejected message leaves the previous state
    // whole.
    if (server.isNull()) {
        qWarning() << "invalid uuid:" << serverText;
        return false;
    }
    serverId = server;
    // Reset first, so a message without the flag does not keep the value of an earlier one.
    isTranscodeService = false;
    json::readBool(map, "is_transcode_service", isTranscodeService);
    clips.clear();
    // Each list is read through a const copy: one taken from a temporary would
    // copy all its elements first.
    if (map.contains(QStringLiteral("clips"))) {
        const QVariantList elements = map.value(QStringLiteral("clips")).toList();
        for (const QVariant &element : elements) {
            Clip clip;
            clip.fromJSON(element);
            clips.append(clip);
        }
    } else if (map.contains(QStringLiteral("clip_ids"))) {
        const QVariantList elements = map.value(QStringLiteral("clip_ids")).toList();
        for (const QVariant &element : elements) {
            Clip clip;
            // The bare number is wrapped in a one-key map to go through the same conversion as
            // "clip_id". Both index flags stay false, as this shape has none.
            clip.clipId = json::int32(QVariantMap{ { QStringLiteral("id"), element } }, "id", 0);
            clips.append(clip);
        }
    }
    return true;
}

// Keeps message order and any duplicates.
QList<qint32> CaptureClips::clipIds() const
{
    QList<qint32> ids;
    for (const Clip &clip : clips)
        ids.append(clip.clipId);
    return ids;
}

} // namespace Ingest
