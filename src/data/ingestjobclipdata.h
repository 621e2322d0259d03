#pragma once

#include "media/timecode.h"

#include <QString>
#include <QVariant>

namespace Ingest {

//! One clip in the "clips" list of a capture output, with an optional start and end.
class JobClipData
{
public:
    //! Always true.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    qint32 clipId = -1;
    QString clipName;
    Media::Timecode start;
    Media::Timecode end;
};

} // namespace Ingest
