#pragma once

#include "media/reader/audiostream.h"
#include "media/reader/ffmpeg/avformatstream.h"

namespace Media {

//! An audio stream of the FFmpeg container; its buffer holds about 6 MB of
//! consumed packets.
class AvFormatAudioStream final : public AvFormatStream, public AudioStream
{
public:
    AvFormatAudioStream(AvFormatContainer *container, AVStream *stream);

    Mem::Section getPacketByIndex(int index) override { return packetData(index); }
    Mem::Section getData() override { return nextData(); }
    void consume(int bytes) override { consumeData(bytes); }
    const AVCodecParameters *codecParameters() const override;
    //! By the codec; unknown (with a warning) for a codec the program does not decode.
    AudioEncoding encoding() const override;
    int channelCount() const override;
    int sampleRate() const override;
    //! Never known.
    std::optional<qint64> duration() const override { return std::nullopt; }

    static AudioEncoding encodingOfCodec(int codecId);
};

} // namespace Media
