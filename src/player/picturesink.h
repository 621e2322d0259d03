#pragma once

#include "media/ownedpicture.h"

//! Where the pacing thread hands its pictures: safe to call from that
//! thread; the picture reaches the view on the GUI thread.
class PictureSink
{
public:
    virtual ~PictureSink();
    //! A null picture clears the view. A picture only views its memory, which
    //! its decoder may use again for the next frame: an implementation keeps
    //! it through copyOf() before it leaves the call.
    virtual void offerPicture(const Media::Picture &picture) = 0;

    //! A picture that owns (or holds) its pixels, with the source's aspect
    //! ratio and Y'CbCr matrix; null for a null picture. The source's own
    //! block when its decoder keeps held buffers, else a plain copy.
    static Media::OwnedPicture copyOf(const Media::Picture &picture);
};
