/*
 * Reads the metadata supplied with a scanned asset from JSON, writes it back, and copies it onto a
 * clip and its asset. Reading resets the record first, and writing leaves out whatever is unset.
 * Applying takes two calls: one covers the standard texts, the other the custom fields. The ids,
 * uuids and thumbnail offset are not applied by either.
 */
#include "data/scanassetmetadata.h"

#include "data/assetdata.h"
#include "data/clipdata.h"
#include "util/variantnumber.h"

#include <QDebug>

#include <limits>

namespace {

// The fallback is used only when the key is missing; a value that is present is bounded to the
// 32-bit range before the cast.
qint32 int32Or(const QVariantMap &map, const QString &key, qint32 absent)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return absent;
    return qint32(Util::variantToBoundedInteger(*it, std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max(), 0));
}

// A missing key and text that is no uuid both end as a null uuid, which toJSON() then leaves out.
QUuid uuidOr(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() ? QUuid() : QUuid(it->toString());
}

} // namespace

void ScanAssetMetaData::clear()
{
    *this = ScanAssetMetaData();
}

void ScanAssetMetaData::fromJSON(const QVariant &json)
{
    // Drops everything from an earlier read. JSON that is not a map therefore leaves an empty
    // record: empty texts, ids of -1 and null uuids.
    clear();
    const QVariantMap map = json.toMap();
    clipName = map.value(QStringLiteral("clip_name")).toString();
    comment = map.value(QStringLiteral("comment")).toString();
    // The older plural key wins whenever it is present, even with an empty text: "comment" set to
    // "a" and "comments" set to "" gives an empty comment. toJSON() writes only the singular key.
    if (map.contains(QStringLiteral("comments"))) {
        qWarning() << "ScanAssetMetaData::fromJSON: use 'comment' rather than 'comments'";
        comment = map.value(QStringLiteral("comments")).toString();
    }
    scene = map.value(QStringLiteral("scene")).toString();
    take = map.value(QStringLiteral("take")).toString();
    tape = map.value(QStringLiteral("tape")).toString();
    project = map.value(QStringLiteral("project")).toString();
    custom = map.value(QStringLiteral("custom")).toMap();
    projectId = int32Or(map, QStringLiteral("project_id"), -1);
    projectFolderId = int32Or(map, QStringLiteral("project_folder_id"), -1);
    assetUuid = uuidOr(map, QStringLiteral("asset_uuid"));
    assetAssociationUuid = uuidOr(map, QStringLiteral("asset_association_uuid"));
    captureUuid = uuidOr(map, QStringLiteral("capture_uuid"));
    thumbnailOffset = int32Or(map, QStringLiteral("thumbnail_offset"), -1);
}

QVariant ScanAssetMetaData::toJSON() const
{
    QVariantMap json;
    // Pairs each key with a pointer to its member, so one loop handles all the texts. The pointers
    // are used only within this call.
    const QList<QPair<const char *, const QString *>> texts{ { "clip_name", &clipName }, { "comment", &comment },
                                                            { "scene", &scene },         { "take", &take },
                                                            { "tape", &tape },           { "project", &project } };
    for (const auto &text : texts) {
        if (!text.second->isEmpty())
            json.insert(QString::fromLatin1(text.first), *text.second);
    }
    // Ids count from 1 here, so both -1 and 0 are left out.
    if (projectId > 0)
        json.insert(QStringLiteral("project_id"), projectId);
    if (projectFolderId > 0)
        json.insert(QStringLiteral("project_folder_id"), projectFolderId);
    const QList<QPair<const char *, const QUuid *>> uuids{ { "asset_uuid", &assetUuid },
                                                          { "asset_association_uuid", &assetAssociationUuid },
                                                          { "capture_uuid", &captureUuid } };
    for (const auto &uuid : uuids) {
        if (!uuid.second->isNull())
            json.insert(QString::fromLatin1(uuid.first), uuid.second->toString(QUuid::WithoutBraces));
    }
    if (!custom.isEmpty())
        json.insert(QStringLiteral("custom"), custom);
    // Unlike the ids, 0 is a real value for the offset and is written; only negative values mean
    // not set.
    if (thumbnailOffset >= 0)
        json.insert(QStringLiteral("thumbnail_offset"), thumbnailOffset);
    return json;
}

namespace AssetIO {

// Overrides a clip's values with the supplied ones, text by text. An empty text means nothing was
// supplied and keeps what the clip has, so this cannot be used to blank a value. The comment goes
// to the asset, clip name, scene and take to the metadata, and tape and project to the capture.
void applySuppliedMetaData(const ScanAssetMetaData &supplied, Kelm::ClipData &clip)
{
    if (!supplied.comment.isEmpty()) {
        qDebug() << "using supplied comments:" << supplied.comment;
        clip.asset().setComment(supplied.comment);
    }
    if (!supplied.clipName.isEmpty()) {
        qDebug() << "using supplied clipname:" << supplied.clipName;
        clip.metadata().setClipName(supplied.clipName);
    }
    if (!supplied.scene.isEmpty()) {
        qDebug() << "using supplied scene:   " << supplied.scene;
        clip.metadata().setScene(supplied.scene);
    }
    if (!supplied.take.isEmpty()) {
        qDebug() << "using supplied take:    " << supplied.take;
        clip.metadata().setTake(supplied.take);
    }
    if (!supplied.tape.isEmpty()) {
        qDebug() << "using supplied tape:    " << supplied.tape;
        clip.capture().setTape(supplied.tape);
    }
    if (!supplied.project.isEmpty()) {
        qDebug() << "using supplied project: " << supplied.project;
        clip.capture().setProject(supplied.project);
    }
}

// Sets the supplied custom values on the asset. Values are not checked for being empty, so unlike
// the standard texts an empty one is passed on too.
void addSuppliedCustomMetaData(const ScanAssetMetaData &supplied, Kelm::AssetData &asset)
{
    for (auto it = supplied.custom.cbegin(); it != supplied.custom.cend(); ++it) {
        // Keys must carry the internal prefix, in lower case: "field_7" is set, while "Field_7" or
        // a display name such as "Colour" is logged and skipped. The remaining keys are still
        // applied.
        if (!it.key().startsWith(QLatin1String("field_"))) {
            qWarning() << "addSuppliedCustomMetaData: looks like a user name was supplied custom data instead of a "
                          "username";
            continue;
        }
        qDebug() << " setting" << it.key() << "to" << it.value();
        asset.setCustomValue(it.key(), it.value());
    }
}

} // namespace AssetIO
