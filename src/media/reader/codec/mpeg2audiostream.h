#pragma once

#include "media/audioencoding.h"
#include "media/reader/audiostream.h"
#include "media/reader/codec/mpeg2stream.h"

namespace Media {

struct DemuxStreamFormat;

//! One audio elementary stream of an MPEG-2 program or transport stream:
//! the demultiplexer's access units handed out unchanged, decoded by the
//! decoder the reading framework picks for the encoding.
class Mpeg2AudioStream final : public Mpeg2Stream, public AudioStream
{
public:
    Mpeg2AudioStream(Mpeg2Container *container, int streamIndex);
    ~Mpeg2AudioStream() override;

    Mem::Section getPacketByIndex(int index) override { return packetData(index); }
    Mem::Section getData() override { return nextData(); }
    void consume(int bytes) override { consumeData(bytes); }
    AudioEncoding encoding() const override { return m_encoding; }
    int channelCount() const override { return m_channelCount; }
    int sampleRate() const override { return m_sampleRate; }
    std::optional<qint64> duration() const override { return m_sampleCount; }

    //! Takes the channels, rate, length and coding from the demultiplexer's
    //! format; false (with a warning) for a coding the program cannot decode.
    bool configure(const DemuxStreamFormat &format);

private:
    AudioEncoding m_encoding = AudioEncoding::unknown();
    qint32 m_channelCount = 0;
    qint32 m_sampleRate = 0;
    qint64 m_sampleCount = 0;
};

} // namespace Media
