#pragma once

#include "assetio/fcpmarkerdata.h"
#include "nle/fcpmulticlipdata.h"
#include "nle/fcpsequencedata.h"

#include <QList>
#include <QString>

namespace NLE::FCP {

struct FCPMultiClipSequenceData
{
    QString name;
    QList<FCPMultiClipData> entries;
    QList<FCPMarkerData> markers;
    bool premiereStyle = false;
    //! As `FCPSequenceData::start`.
    Media::Timecode start;

    //! The summed used lengths of the entries' active angles; invalid when
    //! there is no entry or an entry has no angle.
    Media::Timecode duration() const;
    //! The sequence of the active angles, without markers; empty when an entry
    //! has no angle.
    FCPSequenceData flatten() const;
};

} // namespace NLE::FCP
