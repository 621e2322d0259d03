#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace Kelm {

//! A media file of an interchange export: the file's id and the paths of its video
//! and audio files.
struct InterchangeFile
{
    //! "file_id" always; the paths only when there are some.
    QVariant toJSON() const;

    qint32 fileId = -1;
    QString videoFilePath;
    QStringList audioFilePaths;
};

} // namespace Kelm
