#pragma once

#include <QList>
#include <QUuid>
#include <QVariant>

namespace Ingest {

//! The clips a capture is writing, as the message "ingest:capture:clips" carries
//! them; each clip with whether its file and its proxy have an index.
class CaptureClips
{
public:
    struct Clip
    {
        //! "clip_id" always (0 when missing), the flags when present; always true.
        bool fromJSON(const QVariant &json);

        qint32 clipId = -1;
        bool hasIndex = false;
        bool proxyHasIndex = false;
    };

    //! False, with a warning and nothing changed, without a server id; "clips"
    //! wins over "clip_ids".
    bool fromJSON(const QVariant &json);
    QList<qint32> clipIds() const;

    QUuid serverId;
    bool isTranscodeService = false;
    QList<Clip> clips;
};

} // namespace Ingest
