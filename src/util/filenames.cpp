/*
 * Finds free names in a folder and turns arbitrary text into names and relative paths that can be
 * written. The functions share no state and do not call one another: findNextFreeFilename neither
 * cleans nor shortens what it is given, so a caller combines it with safeFileName and
 * boundedFileName as needed. Folders are only read here; nothing is created or reserved.
 */
#include "util/filenames.h"

#include <QDebug>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcFileNames, "util.filenames")

namespace Util {

namespace {

QStringList allEntries(const QDir &dir)
{
    // System brings in dangling links on Unix, which a plain listing of files and folders leaves
    // out.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
}

// A dangling link is taken too: writing to its name would create its target.
bool entryExists(const QDir &dir, const QString &name, Qt::CaseSensitivity caseSensitivity)
{
    const QFileInfo info(dir.filePath(name));
    if (info.exists() || info.isSymLink())
        return true;
    // The direct test may miss a name that differs only in case, such as "Take.mov" for
    // "take.mov", so the other mode compares the whole listing.
    if (caseSensitivity == Qt::CaseSensitive)
        return false;
    const QStringList entries = allEntries(dir);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString &entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
}

QString numberedName(const QString &baseName, qulonglong number, const QString &suffix)
{
    const QString name = QStringLiteral("%1-%2").arg(baseName).arg(number);
    return suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
}

} // namespace

QString findNextFreeFilename(const QDir &dir, const QString &baseName, const QString &suffix,
                             Qt::CaseSensitivity caseSensitivity)
{
    qCDebug(lcFileNames) << "findNextFreeFilename: looking in" << dir.absolutePath() << "for" << baseName << suffix
                         << caseSensitivity;
    const QString plainName = suffix.isEmpty() ? baseName : baseName + QLatin1Char('.') + suffix;
    if (!entryExists(dir, plainName, caseSensitivity)) {
        qCDebug(lcFileNames) << "findNextFreeFilename: returning:" << plainName;
        return plainName;
    }

    // The caller's names go into the pattern as literal text: a base name such
    // as "take [1]" must not act as pattern syntax.
    const QString suffixPattern =
        suffix.isEmpty() ? QString() : QStringLiteral("\\.") + QRegularExpression::escape(suffix);
    // The anchors make the number fill all between the dash and the suffix: "take-12.mov" counts
    // as 12, "take-12b.mov" does not count.
    QRegularExpression numbered(QStringLiteral("\\A%1-(\\d+)%2\\z")
                                    .arg(QRegularExpression::escape(baseName), suffixPattern));
    if (caseSensitivity == Qt::CaseInsensitive)
        numbered.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    const QString prefix = baseName + QLatin1Char('-');
    const QString dottedSuffix = QLatin1Char('.') + suffix;

    qulonglong greatest = 0;
    for (const QString &entry : allEntries(dir)) {
        if (!entry.startsWith(prefix, caseSensitivity)
            || (!suffix.isEmpty() && !entry.endsWith(dottedSuffix, caseSensitivity)))
            continue;
        qCDebug(lcFileNames) << "file:" << entry;
        const QRegularExpressionMatch match = numbered.match(entry);
        bool ok = false;
        // A number too large for the type leaves ok false, just as a missing match does, and the
        // entry is passed over.
        const qulonglong number = match.hasMatch() ? match.captured(1).toULongLong(&ok) : 0;
        if (!ok) {
            qCDebug(lcFileNames) << "findNextFreeFilename: failed to find a match for:" << entry;
            continue;
        }
        // With "take-2.mov" and "take-007.mov" present the greatest is 7, and the name tried first
        // is "take-8.mov".
        greatest = std::max(greatest, number);
    }

    qulonglong next = greatest + 1;
    QString name = numberedName(baseName, next, suffix);
    // Only another writer between the listing and here can take the name, or a
    // number too large to count; an existing file is never handed out.
    while (entryExists(dir, name, caseSensitivity)) {
        qCWarning(lcFileNames) << "findNextFreeFilename: file exists" << name;
        next = next == std::numeric_limits<qulonglong>::max() ? 1 : next + 1;
        name = numberedName(baseName, next, suffix);
    }
    qCDebug(lcFileNames) << "findNextFreeFilename: returning:" << name;
    return name;
}

QString safeFileName(const QString &name)
{
    QString result = name;
    // Removed before the comparison below, so that a "." followed by a NUL is still caught as ".".
    result.remove(QChar(0));
    for (const QChar c : {'/', '\\', ':', '*', '|', '?', '<', '>', '"'})
        result.replace(c, QLatin1Char('-'));
    if (result == QLatin1String("~") || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("invalid");
    return result;
}

QString boundedFileName(const QString &baseName, int reservedBytes)
{
    // A negative reserve counts as none, and one of 255 or more leaves no room, which gives an
    // empty name. Callers must be ready for that.
    const int room = std::max(0, maxFileNameBytes - std::max(0, reservedBytes));
    if (baseName.toUtf8().size() <= room)
        return baseName;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, baseName);
    int cut = 0;
    int bytes = 0;
    // Adds up the UTF-8 size of one grapheme at a time; toNextBoundary gives -1 past the end. With
    // 4 bytes reserved the room is 251, so 200 two-byte letters are cut to 125 (250 bytes), as one
    // more would make 252.
    for (int at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        bytes += baseName.midRef(cut, at - cut).toUtf8().size();
        if (bytes > room)
            break;
        cut = at;
    }
    QString bounded = baseName.left(cut);
    while (bounded.endsWith(QLatin1Char(' ')) || bounded.endsWith(QLatin1Char('.')))
        bounded.chop(1);
    return bounded;
}

QString safeRelativeDirectory(const QString &path)
{
    QString result = path.trimmed();
    result.remove(QChar(0));
    // Must come before the split, or "..\.." would pass as a single component and keep its dots.
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QChar c : {':', '*', '|', '?', '<', '>', '"'})
        result.replace(c, QLatin1Char('-'));

    // ".." is dropped, not resolved: "/a/../b:c/~me" becomes "a/b-c/-me/", with "a" still there.
    QStringList kept;
    for (QString component : result.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            continue;
        // "~user" would name a home folder to a shell or a tilde-expanding caller.
        if (component.startsWith(QLatin1Char('~')))
            component[0] = QLatin1Char('-');
        kept.append(component);
    }
    // Without this an input of nothing but dropped components would give "/", the root folder.
    if (kept.isEmpty())
        return QString();
    return kept.join(QLatin1Char('/')) + QLatin1Char('/');
}

void splitPath(const QString &path, QString &folder, QString &name)
{
    if (path.endsWith(QLatin1Char('/'))) {
        qCWarning(lcFileNames) << "splitPath used on a directory" << path;
        folder = path;
        name.clear();
        return;
    }
    // Without a "/" the index is -1, so the folder is empty and the name is the whole path. The
    // folder is assigned before the name is cut, so it must not be the same string as path.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    folder = path.left(slash + 1);
    name = path.mid(slash + 1);
}

QStringList baseNameParts(const QString &path, const QString &separator)
{
    const QString name = QFileInfo(path).completeBaseName();
    QString splitAt = separator;
    if (splitAt.isEmpty()) {
        const int dashes = name.count(QLatin1Char('-'));
        // A tie goes to "_": "A-B_C" gives "A-B" and "C".
        splitAt = dashes > 0 && dashes > name.count(QLatin1Char('_')) ? QStringLiteral("-") : QStringLiteral("_");
    }
    return name.split(splitAt, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString startFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The location can be reported for a folder that was never created, hence the check on disk.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

} // namespace Util
