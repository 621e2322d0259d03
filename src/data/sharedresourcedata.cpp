/*
 * Converts a shared file's record to and from JSON, with the file's location worked out from its
 * name on the way out. The location keys are output only: reading takes the plain names and leaves
 * the paths to be derived again.
 */
#include "data/sharedresourcedata.h"

#include "data/resourcelocation.h"

namespace Kelm {

QVariant SharedResourceData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_id != -1)
        json.insert(QStringLiteral("id"), m_id);
    // A null UUID is left out even when the field is marked as modified.
    if (writes(flags, UuidField) && !m_uuid.isNull())
        json.insert(QStringLiteral("uuid"), uuidText(m_uuid));
    if (writes(flags, FileNameField)) {
        json.insert(QStringLiteral("filename"), m_fileName);
        if (!m_fileName.isEmpty())
            json.insert(QStringLiteral("filepath"), ResourceLocation::pathFor(ResourceLocation::Shared, m_fileName));
    }
    // The key is written even without a known size, but with a null value: 2048 gives 2048, 0
    // gives null. Reading that null back yields 0 again.
    if (writes(flags, FileSizeField))
        json.insert(QStringLiteral("filesize"), m_fileSize > 0 ? QVariant(m_fileSize) : QVariant());
    if (writes(flags, TypeField))
        json.insert(QStringLiteral("type"), m_type);
    if (writes(flags, NameField))
        json.insert(QStringLiteral("name"), m_name);
    if (writes(flags, ThumbnailField)) {
        json.insert(QStringLiteral("thumbnail"), m_thumbnail);
        if (!m_thumbnail.isEmpty())
            json.insert(QStringLiteral("thumbnail_path"),
                        ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
    }
    return json;
}

bool SharedResourceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "SharedResourceData"))
        return false;
    // Assigned without looking for the key first, so the ID held before does not survive a read.
    m_id = intFromJSON(json, QStringLiteral("id"));
    if (readUuid(json, QStringLiteral("uuid"), m_uuid))
        markModified(UuidField);
    readField(json, QStringLiteral("filename"), m_fileName, FileNameField);
    // The test for the key keeps the present size when the body has none.
    if (json.contains(QStringLiteral("filesize"))) {
        m_fileSize = json.value(QStringLiteral("filesize")).toLongLong();
        markModified(FileSizeField);
    }
    readField(json, QStringLiteral("type"), m_type, TypeField);
    readField(json, QStringLiteral("name"), m_name, NameField);
    readField(json, QStringLiteral("thumbnail"), m_thumbnail, ThumbnailField);
    return true;
}

} // namespace Kelm
