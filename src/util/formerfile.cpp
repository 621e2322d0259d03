/*
 * Retires files without losing their contents, by renaming them or by removing them once a rewrite
 * has succeeded.
 */
#include "util/formerfile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>

namespace Util {

QString setFileAside(const QString &fileName, const char *who, const char *why, const char *label)
{
    const QString aside = fileName + QLatin1Char('.') + QLatin1String(label) + QLatin1Char('-')
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
    // QFile::rename() does not overwrite: if the name was already used within the same second, the
    // file stays where it is and the warning says so.
    const bool moved = QFile::rename(fileName, aside);
    qWarning().noquote() << who << why << "- the file" << (moved ? "is kept as" : "could not be moved to") << aside;
    return aside;
}

bool takeOverFormerFile(const QString &formerFile, const QString &currentFile, const char *who,
                        const std::function<bool()> &rewrite)
{
    // Equal names must stop here, or the check below would find the current file and set it aside.
    if (formerFile.isEmpty() || formerFile == currentFile || !QFile::exists(formerFile))
        return false;
    if (QFile::exists(currentFile)) {
        setFileAside(formerFile, who, "the file under the former name was taken over already");
        return false;
    }
    if (!rewrite())
        return false;
    if (!QFile::remove(formerFile)) {
        qWarning().noquote() << who << "cannot remove" << formerFile << "after taking it over";
        return false;
    }
    return true;
}

} // namespace Util
