/*
 * Keeps a still image's thumbnail and size in step with its JSON form. Each conversion runs in
 * layers: the essence fields first, then the asset header, then the image's own keys. The
 * thumbnail name and the in-memory thumbnail image share one modified flag, but only the name is
 * written.
 */
#include "data/imageessencedata.h"

#include "data/resourcelocation.h"
#include "util/utilities.h"

namespace Kelm {

// Marks the field modified on every call, without comparing with the image held before.
void ImageEssenceData::setThumbnailImage(const QImage &image)
{
    m_thumbnailImage = image;
    markModified(ThumbnailField);
}

void ImageEssenceData::resetIDs()
{
    // The asset header has IDs of its own, which the base class call is not relied on to reset.
    EssenceData::resetIDs();
    m_asset.resetIDs();
}

QVariant ImageEssenceData::toJSON(int flags) const
{
    QVariantMap json;
    essenceToJSON(json, flags);
    // Only the ModifiedOnly bit is passed on; the width and height below are written whatever the
    // flags.
    addAssetToJSON(json, flags & ModifiedOnly);
    json.insert(QStringLiteral("width"), m_size.width());
    json.insert(QStringLiteral("height"), m_size.height());
    if (writes(flags, ThumbnailField)) {
        json.insert(QStringLiteral("thumbnail"), m_thumbnail);
        if (!m_thumbnail.isEmpty())
            json.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
    }
    // Values derived for display; fromJSON() here does not read them itself.
    if (flags & DisplayValues) {
        const int status = m_file.statusFlags() | FileData::StatusProxy;
        const FileData &file = m_file.fileData();
        json.insert(QStringLiteral("status_text"), AssetData::statusText(status));
        json.insert(QStringLiteral("status_flags"), FileData::statusNames(status));
        // A negative size is raised to 0 first, since -1 cast to quint64 would show as an enormous
        // file.
        json.insert(QStringLiteral("display_filesize"), Util::fileSizeText(quint64(qMax<qint64>(0, file.filesize())), 0, 2));
        json.insert(QStringLiteral("display_name"), m_file.baseName());
        json.insert(QStringLiteral("display_filetype"), file.type().name());
    }
    return json;
}

bool ImageEssenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "ImageEssenceData"))
        return false;
    essenceFromJSON(json);
    assetFromJSON(json);
    // Assigned unconditionally: a body without "width" and "height" sets both to 0.
    m_size = Media::FrameSize(json.value(QStringLiteral("width")).toInt(), json.value(QStringLiteral("height")).toInt());
    readField(json, QStringLiteral("thumbnail"), m_thumbnail, ThumbnailField);
    return true;
}

} // namespace Kelm
