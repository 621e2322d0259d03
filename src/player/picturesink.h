#pragma once

#include "media/picture.h"

//! Where the pacing thread hands its pictures: safe to call from that
//! thread; the picture reaches the view on the GUI thread.
class PictureSink
{
public:
    virtual ~PictureSink();
    //! A null picture clears the view.
    virtual void offerPicture(const Media::Picture &picture) = 0;
};
