#pragma once

#include "media/ownedpicture.h"

//! Where the pacing thread hands its pictures: safe to call from that
//! thread; the picture reaches the view on the GUI thread.
class PictureSink
{
public:
    virtual ~PictureSink();
    //! A null picture clears the view. A picture only views its memory, which
    //! its decoder may use again for the next frame: an implementation copies
    //! it before it leaves the call.
    virtual void offerPicture(const Media::Picture &picture) = 0;

    //! A copy that owns its pixels, with the source's aspect ratio and
    //! Y'CbCr matrix; null for a null picture.
    static Media::OwnedPicture copyOf(const Media::Picture &picture);
};
