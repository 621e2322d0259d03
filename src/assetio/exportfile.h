#pragma once

#include <QByteArray>
#include <QString>

namespace AssetIO {

//! The path for another format: only the last suffix is swapped
//! (report.final.csv gives report.final.html); a path without one gets it appended.
QString pathWithSuffix(const QString &path, const QString &suffix);

//! Writes the whole file or nothing (the old file stays when writing fails).
//! Returns an empty text on success, else the message to show: nothing to
//! export, or the file that could not be written and why.
QString writeExportFile(const QString &path, const QByteArray &bytes);

} // namespace AssetIO
