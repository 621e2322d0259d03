#pragma once

#include "player/cachefilestamp.h"
#include "player/cachelrulayer.h"

#include <QDir>

namespace Cache {

//! Keeps blocks as files in a cache folder, one file per block, so that they
//! outlive the run. The file name carries everything needed to list the
//! block again at the next start (no index file):
//! "kelmcache-<age>-<file id>-<offset>-<length>". Beside the blocks each file
//! has a stamp ("kelmstamp-<file id>") saying where its blocks came from.
class FileLayer : public AbstractLRULayer
{
public:
    //! The fields of a block file's name.
    struct BlockFileName
    {
        qint64 age = -1;
        QUuid fileId;
        qint64 offset = -1;
        qint64 size = -1;
    };

    FileLayer(const QDir &dir, quint32 blockSize, quint32 maxBlocks);

    void removeFile(const QUuid &fileId) override;
    int blockCount() const override;

    QDir dir() const { return m_dir; }

    static QString blockFileName(qint64 age, const QUuid &fileId, qint64 offset, qint64 length);
    //! False for any name that is not a block file's.
    static bool parseBlockFileName(const QString &name, BlockFileName *fields);

    //! The stamp stored for a file; invalid when there is none.
    FileStamp storedStamp(const QUuid &fileId);
    void storeStamp(const QUuid &fileId, const FileStamp &stamp);

protected:
    QByteArray readBlock(const BlockId &id) override;
    void writeBlock(qint64 age, const BlockId &id, const QByteArray &data) override;
    void removeBlock(const BlockId &id) override;

private:
    struct BlockFile
    {
        QString name;
        qint64 length = 0;
    };

    void scanCacheDir();
    bool checkBlockFile(const QString &path, const BlockFileName &fields) const;
    QString stampPath(const QUuid &fileId) const;

    QDir m_dir;
    bool m_usable = false;
    QMap<BlockId, BlockFile> m_files;
};

} // namespace Cache
