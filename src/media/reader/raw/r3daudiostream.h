#pragma once

#include "media/reader/raw/camerarawaudiostream.h"
#include "media/reader/raw/r3dreader.h"

namespace Media {

//! The audio of an R3D clip: 32-bit big-endian samples.
class R3dAudioStream final : public CameraRawAudioStream
{
public:
    explicit R3dAudioStream(R3d::Reader *reader)
        : CameraRawAudioStream(reader, AudioEncoding::pcm32be(), reader->audioChannelCount(),
                               reader->audioSampleRate(), "R3dAudioStream")
    {
    }
};

} // namespace Media
