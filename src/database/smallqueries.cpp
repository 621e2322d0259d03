/*
 * Answers small questions about users, projects and AAF data with one statement each, run through
 * DatabaseUtil with the schema named in the call. Nothing is kept between calls, so they can come
 * in any order. hasAafData builds on aafData, and deleteAafDataResourceID clears the column that
 * both of them read.
 */
#include "database/smallqueries.h"

#include "database/databaseutil.h"

#include <QDebug>

namespace SQL {

namespace Admin {

int userIdForName(const QString &userName)
{
    return DatabaseUtil::selectSingleInt(QStringLiteral("SELECT user_id FROM admin.users WHERE( username=? )"),
                                         QStringLiteral("admin"), {userName});
}

} // namespace Admin

namespace Bins {

int projectItemCount(int projectId)
{
    // An invalid id never reaches the server, and -1 keeps it apart from a project with 0 items.
    if (!DatabaseUtil::isValidId(projectId))
        return -1;
    return DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT COUNT(*) FROM kelm_bins.link_project_items WHERE( project_id=? )"),
        QStringLiteral("kelm_bins"), {projectId});
}

} // namespace Bins

namespace Aaf {

QString aafData(int fileId)
{
    return DatabaseUtil::selectSingleResult(
        QStringLiteral("SELECT aaf FROM quillmere.link_files_aaf WHERE( file_id='%1' )").arg(fileId),
        QStringLiteral("quillmere"));
}

bool hasAafData(int fileId)
{
    // Fetches the whole text to test it; an empty text counts as no data.
    return !aafData(fileId).isEmpty();
}

// Mob ids come from AAF files and other clients: they are bound, never pasted.
QList<int> fileIdsForSourceMob(const QString &sourceMobId)
{
    return DatabaseUtil::selectIntList(
        QStringLiteral("SELECT file_id FROM quillmere.link_files_aaf WHERE( source_mob_id=? )"),
        QStringLiteral("quillmere"), {sourceMobId});
}

QUuid sourceMobForFileMob(const QString &fileMobId)
{
    const QString text = DatabaseUtil::selectSingleResult(
        QStringLiteral("SELECT source_mob_id FROM quillmere.link_files_aaf WHERE( file_mob_id=? ) LIMIT 1"),
        QStringLiteral("quillmere"), {fileMobId});
    // Text that is not a uuid parses to a null QUuid, so isNull() tells the caller.
    return QUuid(text);
}

} // namespace Aaf

} // namespace SQL

namespace Aaf {

bool deleteAafDataResourceID(int fileId)
{
    if (!DatabaseUtil::isValidId(fileId))
        return false;
    // The UPDATE goes through executeDelete for its three-way result: a file whose aaf is NULL
    // already changes no row, which is not DeleteFailed, and gives true.
    if (DatabaseUtil::executeDelete(QStringLiteral("UPDATE quillmere.link_files_aaf SET aaf=NULL WHERE file_id=?"),
                                    QStringLiteral("quillmere"), {fileId})
        == DatabaseUtil::DeleteFailed) {
        qWarning() << "Aaf::deleteAafDataResourceID: failed to clear aaf data";
        return false;
    }
    return true;
}

} // namespace Aaf
