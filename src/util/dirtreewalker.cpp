/*
 * Turns the callbacks of a StandardTreeWalk into an iterator that keeps one file read ahead:
 * advance steps the walk until fileFound has stored a path or finished has been called, and next
 * hands out the stored path and looks for the following one.
 */
#include "util/dirtreewalker.h"

DirTreeWalker::DirTreeWalker(const QDir &root, int mode, const QStringList &ignoreDirNames,
                             const QStringList &allow, const QStringList &ignore, QObject *parent)
    : QObject(parent)
    , m_walk(std::make_unique<StandardTreeWalk>(this, root))
    , m_ignoreDirNames(ignoreDirNames)
    , m_mode(mode)
{
    m_walk->setIgnoreDirs(ignoreDirNames);
    m_walk->setFileLists(allow, ignore);
    // Finds the first file now, so that hasNext is right before any call of next.
    advance();
}

DirTreeWalker::~DirTreeWalker() = default;

void DirTreeWalker::advance()
{
    while (m_currentFile.isEmpty() && !m_finished)
        m_walk->step();
}

QString DirTreeWalker::next()
{
    const QString file = m_currentFile;
    m_currentFile.clear();
    advance();
    return file;
}

void DirTreeWalker::fileFound(const QFileInfo &file)
{
    m_currentFile = file.absoluteFilePath();
}

int DirTreeWalker::dirFound(const QDir &dir)
{
    if (m_mode != 1 || m_ignoreDirNames.contains(dir.dirName()))
        return DirTreeWalk::Skip;
    return DirTreeWalk::Enter;
}

void DirTreeWalker::finished()
{
    m_finished = true;
}
