#pragma once

#include "media/reader/codec/codecaudiodecoder.h"

namespace Media {

//! MPEG-1 and MPEG-2 audio, layers 1 to 3: the first frame's header is read
//! before the frame parser is set up.
class MpegAudioDecoder : public CodecAudioDecoder
{
public:
    MpegAudioDecoder(int sampleRate, int channelCount);

protected:
    std::unique_ptr<AudioCodecStream> openStream() override;
    bool parseHeaderFirst() const override { return true; }
    quint32 parseInit(AudioCodecStream &stream) override;
    quint32 initFrameParser(AudioCodecStream &stream) override;
};

} // namespace Media
