/*
 * Builds a JSON map from a subclip record, leaving out unset fields instead of sending
 * placeholders.
 */
#include "clients/json/virtualsubclipdata.h"

#include <QVariantMap>

QVariant VirtualSubclipData::toJSON() const
{
    QVariantMap json;
    if (!clipName.isEmpty())
        json.insert(QStringLiteral("clip_name"), clipName);
    // The frame rate decides whether a mark is set, so a mark at zero with a valid rate is still
    // sent.
    if (!timecodeIn.frameRate().isNull())
        json.insert(QStringLiteral("timecode_in"), timecodeIn.toString(Media::Timecode::FormatWithRate));
    if (!timecodeOut.frameRate().isNull())
        json.insert(QStringLiteral("timecode_out"), timecodeOut.toString(Media::Timecode::FormatWithRate));
    if (!assetUuid.isNull())
        json.insert(QStringLiteral("asset_uuid"), assetUuid.toString(QUuid::WithoutBraces));
    if (projectId > 0) {
        json.insert(QStringLiteral("project_id"), projectId);
        // Project -1 with folder 7 sends neither id.
        if (projectFolderId > 0)
            json.insert(QStringLiteral("project_folder_id"), projectFolderId);
    }
    if (!thumbnail.isEmpty())
        json.insert(QStringLiteral("thumbnail"), thumbnail);
    return json;
}
