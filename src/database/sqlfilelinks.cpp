/*
 * Deletes the rows that tie files to media space locations, kept in three tables for online, gone
 * and archived files. The public functions choose the table and the warning text, while run builds
 * and executes the DELETE. A link is matched either by location and file together or by file id
 * alone.
 */
#include "database/sqlfilelinks.h"

#include "database/databaseutil.h"

#include <QDebug>

namespace SQL::MediaSpace {

namespace {

const QString q = QStringLiteral("quillmere");

// Table and condition are put into the SQL text, so both must be fixed strings from this code; the
// values are bound. They must come in the order of the question marks in the condition.
bool run(const char *table, const QString &where, const QVariantList &values, const char *warning)
{
    const bool ok = DatabaseUtil::executeUpdate(
        QStringLiteral("DELETE FROM quillmere.%1 WHERE %2").arg(QLatin1String(table), where), q, values);
    if (!ok)
        qWarning() << warning;
    return ok;
}

bool deleteLocationLink(const char *table, const Kelm::LocationData &location, const char *warning)
{
    return run(table, QStringLiteral("media_space_location_id = ? AND file_id = ?"),
               {location.mediaSpaceLocationID(), location.fileID()}, warning);
}

} // namespace

bool deleteFileLink(const Kelm::LocationData &location)
{
    return deleteLocationLink("files_in_media_spaces", location, "Failed to delete media space file link");
}

bool deleteGoneFileLink(const Kelm::LocationData &location)
{
    return deleteLocationLink("gone_file_locations", location, "Failed to delete gone media space file link");
}

bool deleteArchiveFileLink(const Kelm::LocationData &location)
{
    return deleteLocationLink("archive_file_locations", location, "Failed to delete archived media space file link");
}

// The && chain sets the order: if the gone link fails, the archive link is not tried, and the
// online link deleted before it is not restored here.
bool deleteLinks(const Kelm::LocationData &location)
{
    return deleteFileLink(location) && deleteGoneFileLink(location) && deleteArchiveFileLink(location);
}

bool deleteFileLinks(int fileId)
{
    const QString where = QStringLiteral("file_id = ?");
    return run("files_in_media_spaces", where, {fileId}, "Failed to delete media space online file link")
        && run("gone_file_locations", where, {fileId}, "Failed to delete media space offline file link")
        && run("archive_file_locations", where, {fileId}, "Failed to delete media space archive file link");
}

} // namespace SQL::MediaSpace
