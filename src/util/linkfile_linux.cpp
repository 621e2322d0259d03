#include "util/linkfile.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool LinkFile::createSymbolicLink(const QString &target, const QString &link)
{
    // Absolute paths are kept whole: a leading slash is the root here, not the
    // remains of a file URL.
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0)
        return true;
    qWarning() << "LinkFile: symlink failed:" << std::strerror(errno);
    return false;
}
