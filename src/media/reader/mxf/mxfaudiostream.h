#pragma once

#include "media/reader/audiostream.h"

namespace Media {

//! An MXF sound track; the container positions it on a video frame.
class MxfAudioStream : public AudioStream
{
public:
    virtual bool seekToFrame(int frame) = 0;
};

} // namespace Media
