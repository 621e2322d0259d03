#pragma once

#include "media/timecode.h"

#include <QColor>
#include <QString>

namespace NLE::FCP {

//! A marker handed to an editing system; an out without a valid rate means
//! the marker has no out point.
struct FCPMarkerData
{
    Media::Timecode in;
    Media::Timecode out;
    QColor colour;
    QString name;
    QString comment;
};

} // namespace NLE::FCP
