#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace Util {

//! A file name (no folder) that no entry of the folder has yet: "base.suffix",
//! else "base-N.suffix" with N one more than the greatest number already used
//! (gaps are not reused). Hidden entries and dangling links count as taken.
//! The folder is only read, so two callers may still get the same name.
QString findNextFreeFilename(const QDir &dir, const QString &baseName, const QString &suffix,
                             Qt::CaseSensitivity caseSensitivity);

//! The name with / \ : * | ? < > and " replaced by "-" and NUL removed; a name
//! that is then ~, . or .. becomes "invalid".
QString safeFileName(const QString &name);

//! The longest a file name may be on the file systems the program writes to:
//! 255 bytes in UTF-8 (NAME_MAX).
constexpr int maxFileNameBytes = 255;

//! \a baseName shortened, where it must be, so that it and \a reservedBytes more
//! (the suffix, a number that keeps it unique, an id) fit in maxFileNameBytes of
//! UTF-8. It is cut between characters as a reader sees them, never inside one
//! (a surrogate pair, a letter and its accents), and trailing spaces and dots
//! of the cut are dropped.
QString boundedFileName(const QString &baseName, int reservedBytes);

//! A relative folder path with "/" separators and one trailing "/" (empty for
//! an empty path): reserved characters become "-", a leading "~" of a component
//! becomes "-", and empty, "." and ".." components are dropped.
QString safeRelativeDirectory(const QString &path);

//! Splits after the last "/" (the folder keeps it). A path ending in "/" is a
//! folder: it is logged and given whole as the folder with an empty name.
void splitPath(const QString &path, QString &folder, QString &name);

//! The complete base name split at the separator; without one, at "-" when the
//! name holds more "-" than "_", else at "_". Empty parts are kept.
QStringList baseNameParts(const QString &path, const QString &separator);

//! Where a file dialog opens when the user has chosen no folder yet: the
//! desktop folder when it exists, else the home folder (a desktop without a
//! "Desktop" folder, a server's account), without a trailing "/".
QString startFolder();

} // namespace Util
