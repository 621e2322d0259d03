#pragma once

#include <QString>

//! The archive product's backup rows in the asset database.
namespace Zuv {

//! Removes a backup tag's row; a tag without a row is success.
bool removeBackupTag(const QString &tag);
//! Removes a backup's row; a backup without a row is success.
bool removeBackup(int backupId);

} // namespace Zuv
