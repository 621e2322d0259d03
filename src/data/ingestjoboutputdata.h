#pragma once

#include "data/ingestjobclipdata.h"
#include "data/ingestoutputlocation.h"
#include "data/stringtoken.h"
#include "data/systemdata.h"
#include "media/framerate.h"
#include "media/timecode.h"

#include <QBitArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QUuid>

namespace Ingest {

//! One capture output of an ingest job: format, container and codec, how the clips
//! are named and described, where they are stored, the chunk length and the assets
//! a recording is tied to. The output fields take no part in the change marks.
class JobOutputData : public Kelm::CustomSystemData
{
public:
    JobOutputData() = default;

    //! The flags only reach the custom values.
    QVariant toJSON(int flags = 0) const override;
    //! Resets the output fields, then reads the map; always true.
    bool fromJSON(const QVariant &json) override;
    //! The output fields back to their defaults; custom values stay.
    void clear();

    QUuid format;
    qint32 container = 0;
    QString codec;
    Media::FrameRate frameRate;
    bool hasAudioChannels = false;
    QBitArray audioChannels;
    bool hasCaptureData = false;
    bool captureData = false;
    Media::Timecode startTimecode;
    Media::Timecode stopTimecode;
    qint32 chunkLength = 0;
    QList<OutputLocation> locations;
    QString clipName;
    QList<JobClipData> clips;
    QList<StringToken> clipNameTokens;
    QString project;
    QString tape;
    QString scene;
    QString take;
    QString comment;
    QDateTime creationDate;
    qint32 parentClipId = -1;
    QString tapeSourceId;
    qint32 projectId = -1;
    qint32 projectFolderId = -1;
    qint32 projectEntryId = -1;
    bool hasWidescreen = false;
    bool widescreen = false;
    bool hasCroppingRect = false;
    QRect croppingRect;
    bool hasPartialRewrap = false;
    bool partialRewrap = false;
};

} // namespace Ingest
