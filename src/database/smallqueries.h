#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace SQL {

namespace Admin {
//! The id of the admin user with that name; -1 when there is none.
int userIdForName(const QString &userName);
} // namespace Admin

namespace Bins {
//! The number of items of a project; -1 for an invalid id or a failed count.
int projectItemCount(int projectId);
} // namespace Bins

namespace Aaf {
QString aafData(int fileId);
bool hasAafData(int fileId);
QList<int> fileIdsForSourceMob(const QString &sourceMobId);
QUuid sourceMobForFileMob(const QString &fileMobId);
} // namespace Aaf

} // namespace SQL

namespace Aaf {
//! Clears the AAF data stored with a file; true also when the file had none.
bool deleteAafDataResourceID(int fileId);
} // namespace Aaf
