#pragma once

#include "media/reader/audiodecoder.h"

namespace Media {

//! Stands in for an encoding that has no decoder: swallows packets and
//! delivers nothing, so the stream's channels are silent.
class NullAudioDecoder : public AudioDecoder
{
public:
    using AudioDecoder::AudioDecoder;

    AudioSpec rawDecodedSpec() const override;
    int addData(const Mem::Section &packet) override;
    int samplesReady() const override;
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;
};

} // namespace Media
