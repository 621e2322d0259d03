/*
 * Deletes rows of the quillmere zuv tables by tag or backup id, which are passed as parameters
 * rather than pasted into the SQL, so quotes in a tag need no escaping.
 */
#include "database/sqlzuv.h"

#include "database/databaseutil.h"

#include <QDebug>

namespace Zuv {

bool removeBackupTag(const QString &tag)
{
    qDebug() << "removing backup tag:" << tag;
    if (!DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.zuv_tags WHERE tag=?"),
                                     QStringLiteral("quillmere"), {tag})) {
        qWarning() << "Zuv::removeBackupTag: failed to remove backup:" << tag;
        return false;
    }
    return true;
}

bool removeBackup(int backupId)
{
    return DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.zuv_backups WHERE backup_id=?"),
                                       QStringLiteral("quillmere"), {backupId});
}

} // namespace Zuv
