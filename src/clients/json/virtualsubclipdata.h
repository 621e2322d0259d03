#pragma once

#include "media/timecode.h"

#include <QString>
#include <QUuid>
#include <QVariant>

//! The body of the request that makes a virtual subclip of a clip: its name, the
//! marked in and out points, and where the subclip belongs.
class VirtualSubclipData
{
public:
    //! Only what is set: timecodes with a valid rate, ids above 0 (a folder only
    //! with a project), non-empty texts and a non-null uuid.
    QVariant toJSON() const;

    QString clipName;
    Media::Timecode timecodeIn;
    Media::Timecode timecodeOut;
    QUuid assetUuid;
    qint32 projectId = -1;
    qint32 projectFolderId = -1;
    QString thumbnail;
};

namespace Kelm {
//! The description of a subclip to be cut from a clip, as the asset model
//! names it: the same record as the request body, so the two never drift.
using SubclipData = ::VirtualSubclipData;
} // namespace Kelm
