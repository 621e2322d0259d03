/*
 * Serves one sound component packet by packet: reading, consuming and seeking go to
 * IndexedMxfStream, while the format getters return what the constructor was given.
 */
#pragma once

#include "media/audioencoding.h"
#include "media/reader/mxf/indexedmxfstream.h"
#include "media/reader/mxf/mxfaudiostream.h"

namespace Media {

//! A sound component of an MXF file's edit units, one packet per edit unit.
class Op1aAudioStream : public MxfAudioStream, public IndexedMxfStream
{
public:
    Op1aAudioStream(Mxf::PacketReader *reader, int component, int channelCount, int sampleRate,
                    const AudioEncoding &encoding);

    Mem::Section getPacketByIndex(int index) override { return packetOf(index); }
    Mem::Section getData() override { return nextData(); }
    void consume(int bytes) override { consumeData(bytes); }
    AudioEncoding encoding() const override { return m_encoding; }
    int channelCount() const override { return m_channelCount; }
    int sampleRate() const override { return m_sampleRate; }
    // The length in samples is left open here, so callers must cope with nullopt.
    std::optional<qint64> duration() const override { return std::nullopt; }
    // Named in full because the call is meant for the indexed base, which holds the read position.
    bool seekToFrame(int frame) override { return IndexedMxfStream::seekToFrame(frame); }

private:
    qint32 m_channelCount;
    qint32 m_sampleRate;
    AudioEncoding m_encoding;
};

} // namespace Media
