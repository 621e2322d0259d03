/*
 * Sits between a directory walk and the next user, passing on only what the filters let through.
 * One step() may take several steps of the inner walk, which calls back into fileFound(),
 * dirFound() or finished(); each sets m_stepDone when it forwards something, and that ends the
 * loop.
 */
#include "util/standardtreewalk.h"

#include <QDebug>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDirWalk)

namespace {

void appendPatterns(QVector<QRegularExpression> &patterns, const QStringList &texts)
{
    for (const QString &text : texts) {
        // Trimmed, so " *.jpg" from a spaced list still matches "A.JPG".
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(text.trimmed()),
                                           QRegularExpression::CaseInsensitiveOption));
    }
}

bool matchesAny(const QVector<QRegularExpression> &patterns, const QString &name)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QRegularExpression &pattern) { return pattern.match(name).hasMatch(); });
}

} // namespace

StandardTreeWalk::StandardTreeWalk(DirTreeWalk::User *next, const QDir &root)
    : m_next(next)
    , m_walk(std::make_unique<DirTreeWalk>(this, root))
{
}

StandardTreeWalk::~StandardTreeWalk() = default;

void StandardTreeWalk::setIgnoreDirs(const QStringList &patterns)
{
    m_walk->setIgnoreDirs(patterns);
}

void StandardTreeWalk::setFileLists(const QStringList &allow, const QStringList &ignore)
{
    // Patterns are appended, so a second call adds to the lists.
    appendPatterns(m_ignoreFilePatterns, ignore);
    appendPatterns(m_allowPatterns, allow);
}

void StandardTreeWalk::step()
{
    m_stepDone = false;
    while (!m_stepDone)
        m_walk->step();
}

void StandardTreeWalk::fileFound(const QFileInfo &file)
{
    const QString name = file.fileName();
    if (name == QLatin1String("Thumbs.db") || name.startsWith(QLatin1String("._")))
        return;
    // Tested before the allow list, so ignoring wins: with "*.tmp" ignored and "*" allowed,
    // "a.tmp" is dropped.
    if (matchesAny(m_ignoreFilePatterns, name)) {
        qCDebug(lcDirWalk).noquote() << "Ignore list file found " + name;
        return;
    }
    // An empty allow list lets every remaining file through.
    if (!m_allowPatterns.isEmpty() && !matchesAny(m_allowPatterns, name)) {
        qCDebug(lcDirWalk).noquote() << "File not on allow list " + name;
        return;
    }
    m_stepDone = true;
    m_next->fileFound(file);
}

int StandardTreeWalk::dirFound(const QDir &dir)
{
    if (dir.dirName() == QLatin1String("resource.frk"))
        return DirTreeWalk::Skip;
    m_stepDone = true;
    return m_next->dirFound(dir);
}

void StandardTreeWalk::finished()
{
    // Without this, step() would keep looping at the end of the walk.
    m_stepDone = true;
    m_next->finished();
}
