#pragma once

#include "clients/json/interchangefile.h"
#include "media/timecode.h"

namespace Kelm {

//! A stretch of one file in an interchange export: its start, in and out points.
struct InterchangeClip
{
    //! Timecodes as text with their rate ("--:--:--:--:--" when invalid).
    QVariant toJSON() const;

    InterchangeFile file;
    Media::Timecode start;
    Media::Timecode in;
    Media::Timecode out;
};

} // namespace Kelm
