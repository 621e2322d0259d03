#include "delete/assetdeleteservices.h"

#include <QObject>

AssetDeleteServices::~AssetDeleteServices() = default;

void AssetDeleteServices::deleteArchiveBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                                                    std::function<void(bool, const QString &)> done)
{
    QString error;
    const bool deleted = deleteArchiveBackups(backups, &error);
    QMetaObject::invokeMethod(
        context, [done, deleted, error] { done(deleted, error); }, Qt::QueuedConnection);
}
