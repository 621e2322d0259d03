#pragma once

#include "clients/json/interchangefile.h"
#include "media/timecode.h"

#include <QList>

namespace Kelm {

//! One camera angle of a multicam interchange export: its files and its start, in
//! and out points.
struct InterchangeAngle
{
    QVariant toJSON() const;

    QList<InterchangeFile> files;
    qint32 angle = 0;
    Media::Timecode start;
    Media::Timecode in;
    Media::Timecode out;
};

} // namespace Kelm
