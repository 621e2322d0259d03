#include "clients/json/assetscandata.h"

#include "data/systemdata.h"
#include "util/variantstream.h"

QVariant AssetScanData::toJSON() const
{
    QVariantMap json;
    json.insert(QStringLiteral("mediaspace"), mediaSpace);
    if (!user.isEmpty())
        json.insert(QStringLiteral("user"), user);
    if (!password.isEmpty())
        json.insert(QStringLiteral("password"), password);
    json.insert(QStringLiteral("files"), files);
    json.insert(QStringLiteral("createproxy"), createProxy);
    json.insert(QStringLiteral("create_editing_proxy"), createEditingProxy);
    json.insert(QStringLiteral("fullscan"), fullScan);
    json.insert(QStringLiteral("update_pmr"), updatePmr);
    json.insert(QStringLiteral("metadata"), metadata.toJSON());
    if (!scanId.isNull())
        json.insert(QStringLiteral("scan_id"), scanId.toString(QUuid::WithoutBraces));
    if (uploadTime.isValid())
        json.insert(QStringLiteral("upload_time"), Kelm::SystemData::dateTimeToJSON(uploadTime));
    return json;
}

bool AssetScanData::fromJSON(const QVariant &value, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QVariantMap map = value.toMap();
    if (!map.contains(QStringLiteral("mediaspace")))
        return fail(QStringLiteral("'mediaspace' was not specified"));
    mediaSpace = map.value(QStringLiteral("mediaspace")).toString();
    if (mediaSpace.isEmpty())
        return fail(QStringLiteral("'mediaspace' was empty"));
    user = map.value(QStringLiteral("user")).toString();
    password = map.value(QStringLiteral("password")).toString();
    createProxy = map.value(QStringLiteral("createproxy"), true).toBool();
    createEditingProxy = map.value(QStringLiteral("create_editing_proxy"), false).toBool();
    fullScan = map.value(QStringLiteral("fullscan"), true).toBool();
    updatePmr = map.value(QStringLiteral("update_pmr"), false).toBool();
    if (!map.contains(QStringLiteral("files")))
        return fail(QStringLiteral("files were not specified"));
    files.clear();
    for (const QString &path : map.value(QStringLiteral("files")).toStringList()) {
        if (!path.isEmpty())
            files.append(path);
    }
    if (files.isEmpty())
        return fail(QStringLiteral("file path(s) not specified"));
    if (map.contains(QStringLiteral("metadata")))
        metadata.fromJSON(map.value(QStringLiteral("metadata")));
    if (map.contains(QStringLiteral("scan_id")))
        scanId = QUuid(map.value(QStringLiteral("scan_id")).toString());
    if (map.contains(QStringLiteral("upload_time")))
        uploadTime = Kelm::SystemData::dateTimeFromJSON(map.value(QStringLiteral("upload_time")).toString());
    return true;
}

QDataStream &operator<<(QDataStream &stream, const AssetScanData &scan)
{
    return stream << scan.toJSON();
}

QDataStream &operator>>(QDataStream &stream, AssetScanData &scan)
{
    // The counts of a peer's variant are checked before anything is allocated.
    QVariant value;
    Util::readVariant(stream, value);
    scan.fromJSON(value);
    return stream;
}
