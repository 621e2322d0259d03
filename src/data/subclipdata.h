#pragma once

#include "media/timecode.h"

#include <QString>
#include <QUuid>

namespace Kelm {

//! The part of a clip that is to become a new subclip on the metadata service.
struct SubclipData
{
    QString clipName;
    Media::Timecode timecodeIn;
    Media::Timecode timecodeOut;
    QUuid assetUuid;
    qint32 projectID = -1;
    qint32 projectFolderID = -1;
    QString thumbnail;
};

} // namespace Kelm
