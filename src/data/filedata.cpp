#include "data/filedata.h"

#include <QCoreApplication>

namespace Kelm {

namespace {
const QString kFile = QStringLiteral("file");
const QString kFileID = QStringLiteral("file_id");
const QString kCreated = QStringLiteral("created");
const QString kModified = QStringLiteral("modified");
const QString kOwner = QStringLiteral("owner");
const QString kType = QStringLiteral("type");
const QString kFilesize = QStringLiteral("filesize");
const QString kHash = QStringLiteral("hash");
const QString kPlaceholder = QStringLiteral("is_placeholder");
const QString kMxfDescriptor = QStringLiteral("mxf_descriptor_data");
const QString kMobIDs = QStringLiteral("mob_ids");

struct StatusName {
    bool (*applies)(int flags);
    const char *name;
    const char *displayName;
};

bool isOffline(int flags)
{
    return !(flags & (FileData::StatusOnline | FileData::StatusArchived | FileData::StatusPlaceholder));
}

// In the order the names are listed.
const StatusName kStatusNames[] = {
    {[](int f) { return bool(f & FileData::StatusLocal); }, "local", QT_TRANSLATE_NOOP("FileData", "Local")},
    {[](int f) { return bool(f & FileData::StatusOnline); }, "online", QT_TRANSLATE_NOOP("FileData", "Online")},
    {[](int f) { return bool(f & FileData::StatusPlaceholder); }, "placeholder",
     QT_TRANSLATE_NOOP("FileData", "Placeholder")},
    {[](int f) { return bool(f & FileData::StatusArchived); }, "archived", QT_TRANSLATE_NOOP("FileData", "Archived")},
    {isOffline, "offline", QT_TRANSLATE_NOOP("FileData", "Offline")},
    {[](int f) { return !(f & FileData::StatusProxy); }, "no_proxy", QT_TRANSLATE_NOOP("FileData", "No Proxy")},
    {[](int f) { return bool(f & FileData::StatusEditingProxy); }, nullptr,
     QT_TRANSLATE_NOOP("FileData", "Editing Proxy")},
};

} // namespace

void FileData::setFilesize(qint64 size)
{
    if (size == m_filesize)
        return;
    m_filesize = qMax<qint64>(0, size);
    markModified(FilesizeField);
}

void FileData::resetIDs()
{
    m_fileID = -1;
    m_asset.resetIDs();
}

QStringList FileData::statusNames(int flags)
{
    QStringList names;
    for (const StatusName &row : kStatusNames) {
        if (row.name && row.applies(flags))
            names.append(QString::fromLatin1(row.name));
    }
    return names;
}

QStringList FileData::statusDisplayNames(int flags)
{
    QStringList names;
    for (const StatusName &row : kStatusNames) {
        if (row.applies(flags))
            names.append(QCoreApplication::translate("FileData", row.displayName));
    }
    return names;
}

QString FileData::statusText(int flags)
{
    return statusDisplayNames(flags).join(QStringLiteral(", "));
}

QString AssetData::statusText(int statusFlags)
{
    return FileData::statusText(statusFlags);
}

QVariant FileData::toJSON(int flags) const
{
    const bool full = !(flags & ModifiedOnly);
    auto wanted = [&](bool fullCondition, int field) { return full ? fullCondition : isFieldModified(field); };
    QVariantMap json;
    if (!(flags & NoAsset))
        addAssetToJSON(json, flags & ModifiedOnly);
    if (m_fileID != -1)
        json.insert(kFileID, m_fileID);
    if (wanted(!m_created.isNull(), CreatedField))
        json.insert(kCreated, dateTimeToJSON(m_created));
    if (wanted(!m_modified.isNull(), ModifiedField))
        json.insert(kModified, dateTimeToJSON(m_modified));
    if (wanted(!m_owner.isEmpty(), OwnerField))
        json.insert(kOwner, m_owner);
    if (wanted(!m_type.name().isEmpty(), TypeField))
        json.insert(kType, m_type.name());
    if (wanted(m_filesize > 0, FilesizeField))
        json.insert(kFilesize, m_filesize);
    if (wanted(!m_hash.isEmpty(), HashField))
        json.insert(kHash, QString::fromUtf8(m_hash));
    if (wanted(true, PlaceholderField))
        json.insert(kPlaceholder, m_placeholder);
    if (flags & MxfDescriptor) {
        if (!m_mxfDescriptorData.isEmpty())
            json.insert(kMxfDescriptor, m_mxfDescriptorData);
        if (!m_mobIDs.isEmpty())
            json.insert(kMobIDs, m_mobIDs);
    }
    return json;
}

bool FileData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "FileData"))
        return false;
    assetFromJSON(json);
    if (json.contains(kFileID))
        m_fileID = intFromJSON(json, kFileID);
    if (readDateTime(json, kCreated, m_created))
        markModified(CreatedField);
    if (readDateTime(json, kModified, m_modified))
        markModified(ModifiedField);
    readField(json, kOwner, m_owner, OwnerField);
    if (json.contains(kType)) {
        m_type = Util::FileType::fromSuffix(json.value(kType).toString());
        markModified(TypeField);
    }
    if (json.contains(kFilesize)) {
        m_filesize = 0;
        readInt64(json, kFilesize, m_filesize);
        markModified(FilesizeField);
    }
    if (json.contains(kHash)) {
        m_hash = json.value(kHash).toString().toLatin1();
        markModified(HashField);
    }
    m_placeholder = false;
    readField(json, kPlaceholder, m_placeholder, PlaceholderField);
    return true;
}

} // namespace Kelm
