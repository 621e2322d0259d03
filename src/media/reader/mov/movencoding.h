#pragma once

#include "media/encoding.h"
#include "media/fourcc.h"
#include "media/framerate.h"

#include <QList>

namespace Media {

//! The table that ties the four-character codes of QuickTime and MP4 video
//! sample descriptions to the video encodings, with the facts that tell
//! apart encodings sharing a code: the description's bit depth, the size of
//! a frame sample, the nominal frame rate and the Avid resolution id. Both
//! look-ups return the first match in table order.
class MovEncoding
{
public:
    //! One row; a filter of -1 matches anything.
    struct Entry
    {
        Entry(const FourCC &fourcc, const Encoding &encoding) : fourcc(fourcc), encoding(encoding) {}

        FourCC fourcc;
        Encoding encoding;
        bool unsafe = false;
        qint32 depth = -1;
        qint32 frameBytes = -1;
        qint32 nominalFps = -1;
        qint32 avidResolutionId = -1;
    };

    //! The encoding of a sample description: its code and depth, the size of
    //! the track's first sample, the stream's rate and the track's Avid
    //! resolution id (which filters only when above 1). The null encoding,
    //! with a warning, when no row matches.
    static Encoding find(const FourCC &fourcc, qint32 depth, qint32 frameBytes, const FrameRate &rate,
                         qint32 avidResolutionId, bool allowUnsafe);
    //! The code of an encoding at a rate; the null code, with a warning, when
    //! no row names it.
    static FourCC find(Encoding encoding, const FrameRate &rate);

    //! The rows in order, built on first use and never changed.
    static const QList<Entry> &entries();
};

} // namespace Media
