#pragma once

#include <QString>
#include <QTemporaryDir>

//! A symbolic link to a file, with the file's own name, inside a temporary
//! folder that is removed with the object. Used where a reader must open a
//! file under a name of its own choosing without copying it.
class LinkFile
{
public:
    explicit LinkFile(const QString &target);
    ~LinkFile();

    LinkFile(const LinkFile &) = delete;
    LinkFile &operator=(const LinkFile &) = delete;

    //! Empty when no link could be made.
    QString linkPath() const { return m_linkPath; }

private:
    //! Makes the link with the platform's call; false when it failed.
    static bool createSymbolicLink(const QString &target, const QString &link);

    QTemporaryDir m_directory;
    QString m_linkPath;
};
