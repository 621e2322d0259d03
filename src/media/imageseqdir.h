#pragma once

#include "util/filetype.h"

#include <QDir>
#include <QStringList>

namespace Media {

//! A folder of numbered stills played as one clip: decides, once, whether the
//! folder is such a sequence and lists its frame files in frame order.
class ImageSeqDir
{
public:
    ImageSeqDir(const Util::FileType &type, const QDir &dir);
    //! Finds the image type from the file names first.
    explicit ImageSeqDir(const QDir &dir);
    virtual ~ImageSeqDir();

    //! Absolute path of frame index; an empty path past the ends.
    QString at(int index) const;
    Util::FileType type() const { return m_type; }
    const QStringList &files() const { return m_files; }
    int count() const { return m_count; }
    bool isSequence() const { return !m_files.isEmpty(); }

    //! The frame number written in a name ending with ".suffix" (any case),
    //! or -1 when the name does not end so.
    static qint64 frameNumber(const QString &name, const QString &suffix);

private:
    void scan(const Util::FileType &type);

    QDir m_dir;
    QStringList m_files;
    qint32 m_count = 0;
    Util::FileType m_type = Util::FileType::null();
};

} // namespace Media
