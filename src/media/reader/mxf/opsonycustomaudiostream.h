#pragma once

#include "media/reader/mxf/op1aaudiostream.h"

namespace Media {

//! The sound of the camera-custom pattern: one packet holds the sound of
//! framesPerPacket frames; a seek lands on the start of that packet.
class OpSonyCustomAudioStream : public Op1aAudioStream
{
public:
    OpSonyCustomAudioStream(Mxf::PacketReader *reader, int component, int channelCount, int sampleRate,
                            const AudioEncoding &encoding, int framesPerPacket);

    int framesPerPacket() const { return m_framesPerPacket; }
    bool seekToFrame(int frame) override;

protected:
    int endIndex() const override;

private:
    int m_framesPerPacket;
};

} // namespace Media
