/*
 * Reads media space rows and turns them into records, looked up by id, name or uuid. mediaSpaceRow
 * fetches the 27 columns and fromDBValues decodes them purely by position, so the two must change
 * together. The record first holds a site with nothing but its id; loadSite swaps in the full one,
 * as namedSpace does. Uuid lookups skip the row and go through two key-value maps kept per thread.
 */
#include "database/sqlmediaspace.h"

#include "database/databaseutil.h"
#include "data/storagekind.h"
#include "database/keyvaluemap.h"
#include "database/sqlsites.h"
#include "util/json.h"

#include <QHostAddress>

#include <QDebug>

namespace SQL::MediaSpace {

namespace {

const QString q = QStringLiteral("quillmere");

// A lookup map is not for two threads at once: each thread has its own pair.
Database::KeyValueMap &uuidMap()
{
    thread_local Database::KeyValueMap map(q, QStringLiteral("media_spaces"), QStringLiteral("media_space_id"),
                                           QStringLiteral("uuid"), Database::KeyValueMap::LookupOnly);
    return map;
}

Database::KeyValueMap &contentTypeMap()
{
    thread_local Database::KeyValueMap map(q, QStringLiteral("media_spaces"), QStringLiteral("media_space_id"),
                                           QStringLiteral("media_space_content_type"),
                                           Database::KeyValueMap::LookupOnly);
    return map;
}

} // namespace

QVariantList mediaSpaceRow(int mediaSpaceId)
{
    if (mediaSpaceId <= 0) {
        qDebug() << "SQL::MediaSpace::getMediaSpace - invalid media space id";
        return QVariantList();
    }
    const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT media_space_id, uuid, media_space_name, media_space_type, media_space_vendor, "
                       "media_space_content_type, media_space_server, created, removed, credentials, read_only, "
                       "archive, browse, is_public, nearline,mount_total_size,  mount_used_size, mount_last_checked, "
                       "mount_last_state, scan_last, scan_enabled, scan_whitelist, scan_blacklist, scan_create_proxies, "
                       "scan_create_editing_proxies, description, site_id FROM quillmere.media_spaces WHERE "
                       "media_space_id = ?"),
        q, 27, {mediaSpaceId});
    // A missing row and a failed query both end here and give an empty list, so callers see either
    // 27 values or none.
    if (row.size() != 27) {
        qWarning() << "SQL::MediaSpace::getMediaSpace failed";
        return QVariantList();
    }
    return row;
}

int mediaSpaceIdForName(const QString &name)
{
    const int id = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT media_space_id FROM quillmere.media_spaces WHERE (media_space_name=?)"), q, {name});
    // Folds 0 and negative results into -1.
    if (id <= 0) {
        qWarning() << "Kelm::MediaSpace::namedSpace: no space called" << name;
        return -1;
    }
    return id;
}

// Chains two lookups: the first map gives the id for the uuid, the second the content type for
// that id. QUuid::toString writes the uuid with braces, so that is the form the first map is asked
// for.
QString contentTypeForUuid(const QUuid &uuid)
{
    const int id = uuidMap().keyFor(uuid.toString());
    return DatabaseUtil::variantToString(contentTypeMap().valueFor(id));
}

// For example, "a;;b;" gives the two entries a and b.
QStringList splitList(const QVariant &text)
{
    return DatabaseUtil::variantToString(text).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The indexes follow the SELECT in mediaSpaceRow: 0 is media_space_id, 9 credentials, 26 site_id.
// A column inserted in the middle shifts each index after it, and both size checks of 27 have to
// follow.
Kelm::MediaSpaceData fromDBValues(const QVariantList &v)
{
    if (v.size() != 27)
        return Kelm::MediaSpaceData();
    const int id = v.at(0).toInt();
    const QString name = DatabaseUtil::variantToString(v.at(2));
    const QString typeKey = v.at(3).toString();
    if (typeKey == QLatin1String("auto"))
        qWarning() << "legacy media space type 'auto' in use for media space" << name << id << "use 'quillmere'";
    // The legacy key "auto" is read as "quillmere" in memory; the stored row is not changed.
    const int mountType = Kelm::storageKindFromString(typeKey == QLatin1String("auto") ? QStringLiteral("quillmere")
                                                                                       : typeKey);
    const QString vendorKey = v.at(4).toString();
    const int vendor = vendorKey.isEmpty() ? 0 : Kelm::storageVendorFromString(vendorKey);
    // Only the value 1 is true; a NULL column converts to 0 and so reads as false.
    const auto flag = [&](int i) { return v.at(i).toInt() == 1; };
    Kelm::MediaSpaceData space(id, QUuid(v.at(1).toString()), name, mountType,
                               Kelm::MediaSpaceData::typeFromName(v.at(5).toString()),
                               DatabaseUtil::variantToString(v.at(25)), DatabaseUtil::markUtc(v.at(7).toDateTime()),
                               DatabaseUtil::markUtc(v.at(8).toDateTime()), flag(10), flag(11), flag(12),
                               v.at(15).toLongLong(), v.at(16).toLongLong(), DatabaseUtil::markUtc(v.at(17).toDateTime()),
                               v.at(18).toString(), DatabaseUtil::markUtc(v.at(19).toDateTime()), flag(20),
                               splitList(v.at(21)), splitList(v.at(22)), flag(23), flag(24), false);
    space.setVendor(vendor);
    space.setIsPublic(flag(13));
    space.setNearline(flag(14));
    Kelm::CredentialsSet credentials;
    // The credentials are decoded with the mount type and vendor, so both must be known by now.
    credentials.fromJSON(Util::JSON::toVariant(v.at(9).toByteArray()), mountType, vendor);
    space.setCredentialsPlain(credentials);
    if (mountType == 5) {
        space.setServerAddress(QHostAddress(v.at(6).toString()));
        space.setLocalPath(QString());
    }
    // Only the id is filled in, which spares a second query for callers that do not need the site.
    // An id below 1 leaves the default site.
    if (v.at(26).toInt() >= 1) {
        Kelm::SiteData site;
        site.setSiteID(v.at(26).toInt());
        space.setSite(site);
    }
    // Has to come after the last setter, so that a record just read does not count as changed.
    space.clearModified();
    return space;
}

Kelm::MediaSpaceData getMediaSpace(int mediaSpaceId)
{
    const QVariantList row = mediaSpaceRow(mediaSpaceId);
    return row.size() == 27 ? fromDBValues(row) : Kelm::MediaSpaceData();
}

// A space without a site id is left alone. Otherwise the site becomes whatever getSite returns,
// which is a default record if the row cannot be read.
void loadSite(Kelm::MediaSpaceData &space)
{
    if (space.site().siteID() >= 1)
        space.setSite(SQL::Sites::getSite(space.site().siteID()));
}

int projectTypeForUuid(const QUuid &uuid)
{
    return Kelm::MediaSpaceData::typeFromName(contentTypeForUuid(uuid));
}

} // namespace SQL::MediaSpace

namespace Kelm::MediaSpace {

Kelm::MediaSpaceData namedSpace(const QString &name)
{
    const int id = SQL::MediaSpace::mediaSpaceIdForName(name);
    if (id <= 0)
        return Kelm::MediaSpaceData();
    Kelm::MediaSpaceData space = SQL::MediaSpace::getMediaSpace(id);
    // The id was found, but reading the row may still fail; the default record then goes back
    // without a site lookup.
    if (space.isValid())
        SQL::MediaSpace::loadSite(space);
    return space;
}

} // namespace Kelm::MediaSpace
