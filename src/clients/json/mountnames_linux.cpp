#include "clients/json/mountnames.h"

#include "util/drives.h"

namespace Util {

QMap<QString, QString> mappedNetworkDrives()
{
    QMap<QString, QString> drives;
    for (const FileSystemMount &mount : mountPoints()) {
        if (mount.isNetwork())
            drives.insert(mount.shareName(), mount.path);
    }
    return drives;
}

} // namespace Util
