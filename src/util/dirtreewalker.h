#pragma once

#include "util/standardtreewalk.h"

#include <QObject>

//! The files of a folder tree as an iterator of absolute paths, filtered as by
//! StandardTreeWalk. Mode 1 descends into sub-folders (except the ignored
//! names); any other mode lists only the files directly in the root.
class DirTreeWalker : public QObject, public DirTreeWalk::User
{
    Q_OBJECT

public:
    DirTreeWalker(const QDir &root, int mode, const QStringList &ignoreDirNames, const QStringList &allow,
                  const QStringList &ignore, QObject *parent = nullptr);
    ~DirTreeWalker() override;

    bool hasNext() const { return !m_finished; }
    //! The next file's absolute path, or an empty text when there is none.
    QString next();

    void fileFound(const QFileInfo &file) override;
    int dirFound(const QDir &dir) override;
    void finished() override;

private:
    void advance();

    std::unique_ptr<StandardTreeWalk> m_walk;
    QString m_currentFile;
    bool m_finished = false;
    QStringList m_ignoreDirNames;
    int m_mode;
};
