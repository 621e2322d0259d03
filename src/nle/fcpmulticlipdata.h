#pragma once

#include "assetio/fcpclipdata.h"

#include <QList>
#include <QString>

namespace NLE::FCP {

//! The angles of one multiclip; the first clip is the active angle.
struct FCPMultiClipData
{
    QString name;
    QList<FCPClipData> clips;

    Media::Timecode inPoint() const;
    //! The used length of the longest angle; the first of equally long ones wins.
    Media::Timecode duration() const;
};

} // namespace NLE::FCP
