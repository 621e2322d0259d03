/*
 * Walks a folder tree with a stack of pending entries: a step pops one and reports it to the User,
 * skips it, or pushes a folder's contents. The User's answer to dirFound decides whether and how a
 * folder is listed. The canonical paths in m_root and m_entered keep links from leading the walk
 * outside the root or round in a circle.
 */
#include "util/dirtreewalk.h"

#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDirWalk, "util.dirwalk")

DirTreeWalk::User::~User() = default;

DirTreeWalk::DirTreeWalk(User *user, const QDir &root)
    : m_user(user)
    , m_root(QFileInfo(root.absolutePath()).canonicalFilePath())
{
    // The root counts as entered, so a link back to it is not walked again.
    m_entered.insert(m_root);
    pushDirectory(root, true);
}

DirTreeWalk::~DirTreeWalk() = default;

void DirTreeWalk::setIgnoreDirs(const QStringList &patterns)
{
    m_ignoreDirPatterns.clear();
    for (const QString &pattern : patterns) {
        m_ignoreDirPatterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                                      QRegularExpression::CaseInsensitiveOption));
    }
}

void DirTreeWalk::pushDirectory(const QDir &dir, bool withFiles)
{
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (withFiles)
        filters |= QDir::Files;
    // Entries are popped from the end, so a folder's contents come before the siblings still
    // waiting below it.
    const QFileInfoList entries = dir.entryInfoList(filters);
    m_pending.reserve(m_pending.size() + entries.size());
    for (const QFileInfo &entry : entries)
        m_pending.append(entry);
}

bool DirTreeWalk::inside(const QString &canonicalPath) const
{
    // The canonical path is empty for a target that does not exist, so a dangling link counts as
    // outside.
    if (canonicalPath.isEmpty() || m_root.isEmpty())
        return false;
    if (m_root == QLatin1String("/"))
        return true;
    // The slash test keeps "/a/bc" from passing as inside "/a/b". A path that starts with m_root
    // but differs from it is longer, so the index exists.
    return canonicalPath == m_root
        || (canonicalPath.startsWith(m_root) && canonicalPath.at(m_root.size()) == QLatin1Char('/'));
}

void DirTreeWalk::step()
{
    if (m_pending.isEmpty()) {
        m_user->finished();
        return;
    }
    const QFileInfo entry = m_pending.takeLast();
    // A card copied with its links may hold one to "/" or to another disk:
    // the walk reports and enters only what lies inside its root.
    if (entry.isSymLink() && !inside(entry.canonicalFilePath())) {
        qWarning() << "DirTreeWalk::step: not following" << entry.absoluteFilePath() << "which leads out of"
                   << m_root << "to" << entry.symLinkTarget();
        return;
    }
    if (!entry.isDir()) {
        m_user->fileFound(entry);
        return;
    }
    const QString name = entry.fileName();
    for (const QRegularExpression &pattern : m_ignoreDirPatterns) {
        if (pattern.match(name).hasMatch()) {
            qCDebug(lcDirWalk).noquote() << "Ignore list directory found " + name;
            return;
        }
    }
    const QString canonical = entry.canonicalFilePath();
    if (m_entered.contains(canonical)) {
        qCDebug(lcDirWalk) << "DirTreeWalk: already walked" << entry.absoluteFilePath() << "as" << canonical;
        return;
    }
    // Only an entered folder goes into m_entered; after a skip the User is asked again if a link
    // leads to the same folder.
    switch (m_user->dirFound(QDir(entry.absoluteFilePath()))) {
    case Enter:
        m_entered.insert(canonical);
        pushDirectory(QDir(entry.absoluteFilePath()), true);
        break;
    case EnterFoldersOnly:
        m_entered.insert(canonical);
        pushDirectory(QDir(entry.absoluteFilePath()), false);
        break;
    default:
        break;
    }
}
