/*
 * Adjusts the suffix of an export path and writes the export through QSaveFile, which collects the
 * bytes in a temporary file and replaces the target only on commit.
 */
#include "assetio/exportfile.h"

#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace AssetIO {

QString pathWithSuffix(const QString &input, const QString &suffix)
{
    const QString path = input.trimmed();
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || suffix.isEmpty())
        return path;
    // The comparison is case-sensitive, so "a.CSV" with the suffix "csv" becomes "a.csv".
    const QString current = info.suffix();
    if (current == suffix)
        return path;
    if (current.isEmpty())
        return path + QLatin1Char('.') + suffix;
    return path.left(path.size() - current.size()) + suffix;
}

QString writeExportFile(const QString &path, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QCoreApplication::translate("AssetIO", "Nothing to export");
    const QString nativePath = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "AssetIO::writeExportFile: cannot open" << path << file.errorString();
        return QCoreApplication::translate("AssetIO", "Could not write %1: %2").arg(nativePath, file.errorString());
    }
    // A short write is only remembered here, so that a stop request is reported first. The stop
    // test has to come before commit(), after which the old file would be gone.
    const bool written = file.write(bytes) == bytes.size();
    // A dialog closed while its file was being written wants no file.
    if (Util::stopRequested()) {
        file.cancelWriting();
        return QCoreApplication::translate("AssetIO", "The export was stopped.");
    }
    if (!written || !file.commit()) {
        qWarning() << "AssetIO::writeExportFile: cannot write" << path << file.errorString();
        // The reason is copied first because cancelWriting() sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QCoreApplication::translate("AssetIO", "Could not write %1: %2").arg(nativePath, reason);
    }
    return QString();
}

} // namespace AssetIO
