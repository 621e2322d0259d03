#pragma once

#include "assetio/fcpclipdata.h"
#include "assetio/fcpmarkerdata.h"

#include <QList>
#include <QString>

namespace NLE::FCP {

struct FCPSequenceData
{
    QString name;
    QList<FCPClipData> clips;
    QList<FCPMarkerData> markers;
    bool premiereStyle = false;
    //! The sequence time of its first frame; markers are written as offsets
    //! from it. Null: the sequence starts at 00:00:00:00.
    Media::Timecode start;
};

} // namespace NLE::FCP
