#pragma once

#include "media/reader/raw/brawreader.h"
#include "media/reader/raw/camerarawaudiostream.h"

namespace Media {

//! The audio of a Blackmagic RAW clip, in the clip's own sample encoding.
class BRawAudioStream final : public CameraRawAudioStream
{
public:
    explicit BRawAudioStream(BRaw::Reader *reader)
        : CameraRawAudioStream(reader, reader->audioEncoding(), int(reader->audioChannelCount()),
                               int(reader->audioSampleRate()), "BRawAudioStream")
    {
    }
};

} // namespace Media
