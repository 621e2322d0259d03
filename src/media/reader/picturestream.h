#pragma once

#include "media/framegeometry.h"
#include "media/framerate.h"
#include "media/picture.h"

namespace Media {

//! The decoded pictures of a clip, without sound or data. Made and owned by
//! the reader.
class PictureStream
{
public:
    PictureStream();
    virtual ~PictureStream();
    PictureStream(const PictureStream &) = delete;
    PictureStream &operator=(const PictureStream &) = delete;

    virtual FrameRate frameRate() const = 0;
    virtual FrameGeometry geometry() const = 0;
    virtual int frameCount() const = 0;
    virtual int position() const = 0;
    virtual bool seek(int frame) = 0;
    virtual int gopStartToDecode(int frame) const = 0;
    virtual int gopStartAtOrAfter(int frame) const = 0;
    virtual Picture getPicture() = 0;
};

} // namespace Media
