#pragma once

#include "media/timecode.h"

#include <QString>

namespace AssetIO {

//! One timecode line of a subtitle or transcript text with the lines that follow it.
struct TimedTextSegment
{
    Media::Timecode inTime;
    Media::Timecode outTime;
    //! The text on the timecode line after the times (transcripts only).
    QString lineText;
    QString bodyText;

    bool isEmpty() const { return lineText.isEmpty() && bodyText.isEmpty(); }
};

} // namespace AssetIO
