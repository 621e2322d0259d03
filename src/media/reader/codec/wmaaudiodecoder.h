#pragma once

#include "media/reader/codec/audiocodecrecords.h"
#include "media/reader/codec/codecaudiodecoder.h"

struct AVCodecParameters;

namespace Media {

//! Windows Media audio. The codec needs the stream's own format (block
//! alignment, bit rate and extra data), which the container's description of
//! the stream gives.
class WmaAudioDecoder : public CodecAudioDecoder
{
public:
    WmaAudioDecoder(int sampleRate, int channelCount, const WmaFormat &format);

    //! The format of a demultiplexed stream; without a description, a fixed
    //! two-channel 44.1 kHz format that suits few streams.
    static WmaFormat formatOf(const AVCodecParameters *parameters);

protected:
    std::unique_ptr<AudioCodecStream> openStream() override;
    bool parseHeaderFirst() const override { return false; }
    //! Always 0: a format the codec refuses shows when the frame parser is set up.
    quint32 parseInit(AudioCodecStream &stream) override;
    quint32 initFrameParser(AudioCodecStream &stream) override;

private:
    WmaFormat m_format;
};

} // namespace Media
