#include "util/drives.h"

#include <QDebug>
#include <QFile>

namespace Util {

QVector<FileSystemMount> mountPoints()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "mountPoints: cannot read" << file.fileName() << file.errorString();
        return {};
    }
    // A file of the proc file system has no size; read until the end.
    return parseMountInfo(file.readAll());
}

} // namespace Util
