#pragma once

#include "media/timecode.h"

#include <QByteArray>
#include <QImage>

namespace Logging {

//! A marked range of a clip as another panel drags it onto the logging table
//! ("application/clip.mark.in.out"): an int32 the table does not use, the in and
//! out times and a picture, in QDataStream's default form.
struct ClipMark
{
    Media::Timecode in;
    Media::Timecode out;
    QImage picture;

    //! False for a payload that is short or broken; \a mark is then unchanged.
    static bool read(const QByteArray &payload, ClipMark *mark);
    QByteArray write() const;
};

} // namespace Logging
