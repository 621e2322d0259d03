#pragma once

#include "media/reader/stream.h"

namespace Media {

//! The encoded video of a container, packet by packet.
class VideoStream : public Stream
{
public:
    virtual int frameCount() const = 0;
    //! The frame's display offset (reordering delta).
    virtual int displayDelta(int frame) const;
    //! Returns to the first packet after the decoder was primed.
    virtual void rewind();
    //! The frames just before the current packet that show the picture
    //! before them (the file marks them but holds no bytes for them); each
    //! packet's count is given once, later calls answer 0.
    virtual int takeHeldFrames() { return 0; }
    //! True when the stream can mark such frames: only then does the reader
    //! keep the last picture (and its buffer) for them.
    virtual bool mayHoldFrames() const { return false; }
    //! True when every packet holds one whole picture (or field pair): the
    //! decoder then takes each as it is instead of scanning the bytes for
    //! picture boundaries and holding a picture back until the next begins.
    virtual bool deliversWholePictures() const { return false; }
    //! The frame the packet getData() answers last is shown as; -1 when the
    //! stream cannot tell.
    virtual int currentPacketShownAs() const { return -1; }
};

} // namespace Media
