#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>

namespace Ingest {

//! Where a capture output is stored: a folder and file name on a media space.
class OutputLocation
{
public:
    //! Resets every field, then reads the map; always true.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    //! A relative folder: separators as "/", characters no file system takes as
    //! "-", no leading "/", one trailing "/" unless empty.
    static QString cleanDirectory(const QString &directory);

    QUuid mediaSpaceUuid;
    qint32 mediaSpaceDatabaseId = -1;
    QString mediaSpaceName;
    QString directory;
    QString fileName;
    bool hasUpdatePmr = false;
    bool updatePmr = false;
};

} // namespace Ingest
