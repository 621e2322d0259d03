#include "delete/assetdeleterecord.h"

#include <algorithm>

namespace {

bool sameLocation(const Kelm::LocationData &a, const Kelm::LocationData &b)
{
    return a.fileID() == b.fileID() && a.mediaSpaceLocationID() == b.mediaSpaceLocationID();
}

bool sameBackup(const Kelm::BackupLocationData &a, const Kelm::BackupLocationData &b)
{
    if (a.backupLocationID() > 0 || b.backupLocationID() > 0)
        return a.backupLocationID() == b.backupLocationID();
    return a.fileID() == b.fileID() && a.tag() == b.tag() && a.path() == b.path();
}

} // namespace

void AssetDeleteRecord::addOnlineLocation(const Kelm::LocationData &location)
{
    const auto same = [&](const Kelm::LocationData &held) { return sameLocation(held, location); };
    if (std::none_of(onlineLocations.cbegin(), onlineLocations.cend(), same))
        onlineLocations << location;
}

void AssetDeleteRecord::addBackup(const Kelm::BackupLocationData &backup)
{
    QList<Kelm::BackupLocationData> *list = nullptr;
    if (backup.backupType() == Kelm::BackupLocationData::Disk)
        list = &diskBackups;
    else if (backup.backupType() == Kelm::BackupLocationData::Tape)
        list = &tapeBackups;
    if (!list)
        return;
    const auto same = [&](const Kelm::BackupLocationData &held) { return sameBackup(held, backup); };
    if (std::none_of(list->cbegin(), list->cend(), same))
        *list << backup;
}

QDebug operator<<(QDebug debug, const AssetDeleteRecord &record)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "Clip To Delete: " << record.entry.name();
    if (!record.onlineLocations.isEmpty()) {
        debug << "\nFiles:";
        for (const Kelm::LocationData &location : record.onlineLocations)
            debug << "\n  " << location.mediaSpaceName() << " " << location.userpath();
    }
    if (!record.diskBackups.isEmpty()) {
        debug << "\nBackups:";
        for (const Kelm::BackupLocationData &backup : record.diskBackups)
            debug << "\n  " << backup.tag() << " " << backup.path();
    }
    return debug;
}
