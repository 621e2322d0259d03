#pragma once

#include "media/frame.h"

//! The source of decoded frames behind a player. The pacing thread moves it
//! and fetches the frame at its position, always through the player.
class FrameInput
{
public:
    virtual ~FrameInput();
    virtual int frameCount() = 0;
    //! 0-based index of the current frame.
    virtual int position() = 0;
    //! False, position kept, when the source refuses the index.
    virtual bool setPosition(int position) = 0;
    //! The frame at the current position; the null frame when none can be had.
    //! Reading does not move the position.
    virtual Media::Frame getFrame() = 0;
    //! Re-reads whatever index the source keeps of a growing recording.
    virtual void refreshIndex() = 0;
    //! Whether frames come over the network.
    virtual bool readsOverNetwork() const { return false; }
};
