#pragma once

#include "media/openspec.h"
#include "media/timecode.h"

#include <QVariant>

namespace Ingest {

//! One source clip of a channel role: its files as the ingest server and as a
//! client address them, and three timecodes.
class JobFileData
{
public:
    //! Reads the keys that are present; always true.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    qint32 clipId = -1;
    Media::OpenSpec files;
    Media::OpenSpec clientPaths;
    Media::OpenSpec clientProxyPaths;
    Media::Timecode start;
    Media::Timecode in;
    Media::Timecode out;
};

} // namespace Ingest
