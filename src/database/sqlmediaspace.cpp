#include "database/sqlmediaspace.h"

#include "database/databaseutil.h"
#include "database/keyvaluemap.h"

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
    if (id <= 0) {
        qWarning() << "Kelm::MediaSpace::namedSpace: no space called" << name;
        return -1;
    }
    return id;
}

QString contentTypeForUuid(const QUuid &uuid)
{
    const int id = uuidMap().keyFor(uuid.toString());
    return DatabaseUtil::variantToString(contentTypeMap().valueFor(id));
}

QStringList splitList(const QVariant &text)
{
    return DatabaseUtil::variantToString(text).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace SQL::MediaSpace
