/*
 * Loads an asset header from the database, deletes an asset, links it to a site and raises its
 * revision. getAsset drives the reading: it selects the columns that databaseFieldName gives for
 * headerFields, hands each value to fromDBValue, then adds the custom values, the row id from the
 * table of the asset's type and the origin site. headerFields keeps the select list and the
 * decoding in step. The writing functions stand alone and report failure as false or -1.
 */
#include "database/sqlasset.h"

#include "database/databaseutil.h"
#include "database/sqlcustommetadata.h"
#include "database/sqlsites.h"
#include "database/sqlvendordata.h"

#include <QDebug>
#include <QSqlQuery>

namespace SQL::Asset {

namespace {

const QString q = QStringLiteral("quillmere");

// The order here is the column order of getAsset's SELECT, and value i is decoded as field i of
// this list. A field added here needs a case in databaseFieldName, or an empty name breaks the
// select list, and one in fromDBValue, or its value is dropped with a warning. Field 0 is the
// asset id itself.
const QList<int> headerFields = {0,
                                 Kelm::AssetData::AssetTypeField,
                                 Kelm::AssetData::CommentField,
                                 Kelm::AssetData::ThumbnailField,
                                 Kelm::AssetData::UuidField,
                                 Kelm::AssetData::LastModifiedField,
                                 Kelm::AssetData::RevisionField,
                                 Kelm::AssetData::NleIDField,
                                 Kelm::AssetData::AssetVersionField,
                                 Kelm::AssetData::VersionCreationTimeField,
                                 Kelm::AssetData::VersionCollectionUuidField};

// Finds the id of the asset's row in the table that belongs to its type. Sequences live in another
// schema, so the schema changes together with the statement.
int typedId(Kelm::AssetData::AssetType type, int assetId)
{
    QString statement;
    QString schema = q;
    switch (type) {
    case Kelm::AssetData::File: statement = QStringLiteral("SELECT file_id FROM quillmere.files WHERE asset_id = '%1'"); break;
    case Kelm::AssetData::Image: statement = QStringLiteral("SELECT image_id FROM quillmere.images WHERE asset_id = '%1'"); break;
    case Kelm::AssetData::Clip: statement = QStringLiteral("SELECT clip_id FROM quillmere.clips WHERE asset_id = '%1'"); break;
    case Kelm::AssetData::Sequence:
        statement = QStringLiteral("SELECT sequence_id FROM kelm_bins.sequences WHERE asset_id = '%1'");
        schema = QStringLiteral("kelm_bins");
        break;
    default:
        // Other types have no table here; 0 is returned without asking the server.
        return 0;
    }
    return DatabaseUtil::selectSingleInt(statement.arg(assetId), schema);
}

} // namespace

QString databaseFieldName(int field)
{
    switch (field) {
    case 0: return QStringLiteral("asset_id");
    case Kelm::AssetData::AssetTypeField: return QStringLiteral("asset_type");
    case Kelm::AssetData::CommentField: return QStringLiteral("comments");
    case Kelm::AssetData::ThumbnailField: return QStringLiteral("thumbnail");
    case Kelm::AssetData::UuidField: return QStringLiteral("uuid");
    case Kelm::AssetData::LastModifiedField: return QStringLiteral("last_modified");
    case Kelm::AssetData::RevisionField: return QStringLiteral("revision");
    case Kelm::AssetData::NleIDField: return QStringLiteral("nle_id");
    case Kelm::AssetData::AssetVersionField: return QStringLiteral("version");
    case Kelm::AssetData::VersionCreationTimeField: return QStringLiteral("version_creation_time");
    case Kelm::AssetData::VersionCollectionUuidField: return QStringLiteral("version_collection_uuid");
    default:
        qWarning() << "Don't know field name for " << field;
        return QString();
    }
}

// The counterpart of databaseFieldName: puts one column value into the record. False means an
// unknown field only; a value that does not convert still gives true and ends up as the fallback
// of its case.
bool fromDBValue(Kelm::AssetData &asset, int field, const QVariant &value)
{
    switch (field) {
    case 0: asset.setAssetID(value.toInt()); return true;
    case Kelm::AssetData::AssetTypeField: {
        const int type = value.toInt();
        // NULL converts to 0 and negative numbers are raised to 0, so the cast never sees a value
        // below 0. There is no upper check: a larger number is cast as it is.
        asset.setAssetType(static_cast<Kelm::AssetData::AssetType>(type > 0 ? type : 0));
        return true;
    }
    case Kelm::AssetData::CommentField: asset.setComment(value.toString()); return true;
    case Kelm::AssetData::ThumbnailField: asset.setThumbnail(value.toString()); return true;
    case Kelm::AssetData::UuidField: {
        const QUuid uuid(value.toString());
        // A NULL or malformed text parses to a null uuid; the setter is then skipped and the
        // record keeps the uuid it had.
        if (!uuid.isNull())
            asset.setUuid(uuid);
        return true;
    }
    case Kelm::AssetData::LastModifiedField: asset.setLastModified(DatabaseUtil::markUtc(value.toDateTime())); return true;
    // Stored revisions count from 1, as updateRevision writes them. NULL, 0 and negative values
    // all become -1, while 1 stays 1.
    case Kelm::AssetData::RevisionField: asset.setRevision(value.toInt() < 1 ? -1 : value.toInt()); return true;
    case Kelm::AssetData::NleIDField: asset.setNleID(value.toString()); return true;
    case Kelm::AssetData::AssetVersionField: asset.setAssetVersion(value.toInt() < 1 ? -1 : value.toInt()); return true;
    case Kelm::AssetData::VersionCreationTimeField:
        asset.setVersionCreationTime(DatabaseUtil::markUtc(value.toDateTime()));
        return true;
    case Kelm::AssetData::VersionCollectionUuidField: {
        const QUuid uuid(value.toString());
        if (!uuid.isNull())
            asset.setVersionCollectionUuid(uuid);
        return true;
    }
    default:
        qWarning() << "Can't convert from database value " << field;
        return false;
    }
}

Kelm::AssetData getAsset(const int &assetId, bool customFlag)
{
    if (assetId <= 0)
        return Kelm::AssetData();
    QStringList columns;
    for (int field : headerFields)
        columns << databaseFieldName(field);
    // The column list fills %1 first and the id then fills %2. The last argument is the number of
    // columns expected in a row, so it has to follow headerFields.
    const QList<QVariantList> rows = DatabaseUtil::executeMultiRowSelectQuery(
        QStringLiteral("SELECT %1 FROM quillmere.assets WHERE asset_id = '%2'").arg(columns.join(QLatin1Char(',')))
            .arg(assetId),
        q, headerFields.size());
    if (rows.isEmpty()) {
        qDebug().noquote() << QStringLiteral("SQL::Asset::getAsset: no asset for id:%1").arg(assetId);
        return Kelm::AssetData();
    }
    const QVariantList &values = rows.first();
    // The loop below indexes values by the positions of headerFields, so a shorter row would be
    // read past its end.
    if (values.size() != headerFields.size()) {
        qWarning().noquote() << QStringLiteral("SQL::Asset::getAsset: incorrect number of values %1/%2 for id:%3")
                                    .arg(values.size())
                                    .arg(headerFields.size())
                                    .arg(assetId);
        return Kelm::AssetData();
    }
    Kelm::AssetData asset;
    for (int i = 0; i < headerFields.size(); ++i)
        fromDBValue(asset, headerFields.at(i), values.at(i));
    asset.setCustom(SQL::CustomMetaData::assetValues(assetId, customFlag));

    const Kelm::AssetData::AssetType type = asset.assetType();
    // Needs the type that the loop above has just decoded: it picks both the table to search and
    // the setter that takes the id. For a type without a table id is 0 and no setter runs.
    const int id = typedId(type, assetId);
    switch (type) {
    case Kelm::AssetData::File: asset.setFileID(id); break;
    case Kelm::AssetData::Image: asset.setImageID(id); break;
    case Kelm::AssetData::Clip: asset.setClipID(id); break;
    case Kelm::AssetData::Sequence: asset.setSequenceID(id); break;
    default: break;
    }

    // An asset without a site link belongs to the local site. The link is not
    // written here: reading an asset must not change the shared database.
    int siteId = siteForAsset(assetId);
    // siteForAsset gives -1 for an asset without a link, which leads to the local site here.
    if (siteId <= 0)
        siteId = SQL::Sites::localSite().siteID();
    Kelm::SiteData site = SQL::Sites::getSite(siteId);
    if (site.isValid()) {
        site.setIsLocal(false);
        asset.setOriginSite(site);
    }
    // The setters above leave their fields marked as modified, and a record just read must not
    // look edited. The origin site is a record with marks of its own, so it is cleared separately,
    // and only after it has been put into the asset.
    asset.clearModified();
    asset.originSiteRef().clearModified();
    return asset;
}

bool deleteAsset(const int &assetId)
{
    if (assetId <= 0)
        return false;
    // Vendor data is removed while the asset row still exists; the returned value speaks only for
    // the DELETE on the assets table.
    SQL::VendorData::removeForAsset(assetId);
    const bool ok =
        DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.assets WHERE( asset_id='%1')").arg(assetId), q);
    if (!ok)
        qWarning() << "Failed to remove asset data from quillmere database";
    return ok;
}

// An asset can be linked to several sites, since linkToSite checks for the pair and not for the
// asset alone. The first row the server returns wins, and no order is asked for.
int siteForAsset(int assetId)
{
    const QList<int> ids = DatabaseUtil::selectIntList(
        QStringLiteral("SELECT site_id FROM quillmere.link_assets_sites WHERE asset_id = '%1'").arg(assetId), q);
    return ids.isEmpty() ? -1 : ids.first();
}

// The reverse of the clip case in typedId: from the clip's row back to its asset.
int assetIdForClip(const int &clipId)
{
    return DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT asset_id FROM quillmere.clips WHERE clip_id = '%1'").arg(clipId), q);
}

bool linkToSite(int assetId, int siteId)
{
    if (assetId < 1 || siteId < 1) {
        qWarning() << "Asset::linkToSite: invalid asset or site id" << siteId << assetId;
        return false;
    }
    // Looks for the exact pair first, so that linking the same asset and site again adds no second
    // row and still counts as success. An asset linked to site 3 gives count 0 for site 5 and gets
    // a second link.
    const int count = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT COUNT(*) FROM quillmere.link_assets_sites WHERE site_id=? AND asset_id=?"), q,
        {siteId, assetId});
    if (count >= 1) {
        qWarning() << "Asset::linkToSite: already have link (site_id, asset_id, count)" << siteId << assetId << count;
        return true;
    }
    if (!DatabaseUtil::executeInsert(
            QStringLiteral("INSERT INTO quillmere.link_assets_sites ( site_id, asset_id ) VALUES ( ?, ? )"), q,
            {siteId, assetId})) {
        qWarning() << "Asset::linkToSite: failed to insert";
        return false;
    }
    return true;
}

int updateRevision(const int &assetId)
{
    if (assetId <= 0)
        return -1;
    // One statement raises the revision, so two clients raising it at once get
    // two revisions; LAST_INSERT_ID hands this session's new value back.
    bool ok = false;
    // LAST_INSERT_ID with an argument stores that value for this connection as well as returning
    // it to the SET. A revision of 4 becomes 5 and 5 is remembered; NULL, 0 or -1 restarts at 1.
    // The time is bound in UTC, which is what fromDBValue assumes when it marks last_modified.
    QSqlQuery query = DatabaseUtil::executeQuery(
        QStringLiteral("UPDATE quillmere.assets SET last_modified=?, revision=LAST_INSERT_ID( IF( revision IS NULL OR "
                       "revision < 1, 1, revision + 1 ) ) WHERE ( asset_id='%1')")
            .arg(assetId),
        q, {QDateTime::currentDateTimeUtc()}, &ok);
    if (!ok) {
        qWarning() << "SQL::Asset::updateRevision: executeUpdateQuery failed";
        return -1;
    }
    // The new revision always differs from the old one, so an existing row counts as changed; no
    // affected row means that no asset has this id.
    if (query.numRowsAffected() < 1) {
        qDebug() << "SQL::Asset::updateRevision: executeUpdateQuery was noop - same asset? id:" << assetId;
        return -1;
    }
    // Read from the session, not from the statement's answer: a trigger that
    // checks the row (a site's check of its users' writes) makes the server
    // answer with the insert id from before the statement.
    const int session = DatabaseUtil::selectSingleInt(QStringLiteral("SELECT LAST_INSERT_ID()"), q);
    // The UPDATE never stores less than 1, so a smaller number can only mean that the read failed.
    if (session < 1) {
        qWarning() << "SQL::Asset::updateRevision: the new revision of asset" << assetId << "could not be read back";
        return -1;
    }
    return session;
}

} // namespace SQL::Asset
