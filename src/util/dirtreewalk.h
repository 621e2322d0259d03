#pragma once

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVector>

//! Walks a folder tree one entry per step, depth first, with an explicit stack
//! in place of recursion. Each folder's entries are handled in the reverse of
//! the listing order (by name, ignoring case), a folder's contents right after
//! the folder. Hidden and system entries are not listed. A link (to a file or
//! a folder) is followed only when it leads to a place inside the root.
class DirTreeWalk
{
public:
    class User
    {
    public:
        virtual ~User();
        virtual void fileFound(const QFileInfo &file) = 0;
        //! 0 do not enter, 1 enter and list files and folders, 2 enter and list
        //! folders only; any other value counts as 0.
        virtual int dirFound(const QDir &dir) = 0;
        //! The walk has nothing left; called again by every later step.
        virtual void finished() = 0;
    };

    enum Decision { Skip = 0, Enter = 1, EnterFoldersOnly = 2 };

    //! Lists the root; the root itself is not reported.
    DirTreeWalk(User *user, const QDir &root);
    virtual ~DirTreeWalk();
    DirTreeWalk(const DirTreeWalk &) = delete;
    DirTreeWalk &operator=(const DirTreeWalk &) = delete;

    //! Folder names (wildcards, any case) that are never reported nor entered.
    void setIgnoreDirs(const QStringList &patterns);
    void step();
    void pushDirectory(const QDir &dir, bool withFiles);

private:
    bool inside(const QString &canonicalPath) const;

    User *m_user;
    //! The root's canonical path: a link is followed only to a place inside it.
    QString m_root;
    QVector<QFileInfo> m_pending;
    QVector<QRegularExpression> m_ignoreDirPatterns;
    //! Folders entered so far, so that a link back up the tree does not walk forever.
    QSet<QString> m_entered;
};
