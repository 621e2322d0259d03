#pragma once

#include <QByteArray>
#include <QString>

namespace Cache {

//! What makes cached blocks of a proxy file trustworthy: the server and path
//! they came from, the file's size and its modification time as the server
//! reported them. Blocks are reused only while all four match and the server
//! tells the file's version: a size alone does not tell a replaced file.
struct FileStamp
{
    QString server; // "host:port"
    QString path;   // decoded
    qint64 size = -1;
    QByteArray modified; // the "Last-Modified" text and the ETag, empty when the server sends neither

    bool isValid() const { return size >= 0 && !server.isEmpty(); }
    bool operator==(const FileStamp &other) const
    {
        return server == other.server && path == other.path && size == other.size && modified == other.modified;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }

    QByteArray toJson() const;
    //! An invalid stamp for anything that is not a stamp written by toJson.
    static FileStamp fromJson(const QByteArray &json);
};

} // namespace Cache
