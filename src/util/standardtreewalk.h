#pragma once

#include "util/dirtreewalk.h"

#include <memory>

//! Filters a walk before passing it on: drops "Thumbs.db", "._" resource forks,
//! "resource.frk" folders, files on the ignore list and, when an allow list is
//! given, files not on it. Patterns are wildcards matched against the whole
//! name in any case.
class StandardTreeWalk : public DirTreeWalk::User
{
public:
    //! next is not owned.
    StandardTreeWalk(DirTreeWalk::User *next, const QDir &root);
    ~StandardTreeWalk() override;

    void setIgnoreDirs(const QStringList &patterns);
    void setFileLists(const QStringList &allow, const QStringList &ignore);
    //! Steps until something was passed on to the next user (the end included).
    void step();

    void fileFound(const QFileInfo &file) override;
    int dirFound(const QDir &dir) override;
    void finished() override;

private:
    DirTreeWalk::User *m_next;
    std::unique_ptr<DirTreeWalk> m_walk;
    bool m_stepDone = false;
    QVector<QRegularExpression> m_allowPatterns;
    QVector<QRegularExpression> m_ignoreFilePatterns;
};
