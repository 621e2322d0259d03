#pragma once

#include "media/reader/audiostream.h"
#include "media/reader/streampacketbuffer.h"

namespace Media {

class CameraRawClip;

//! The audio of a camera-raw clip: blocks of PCM sample frames read through
//! the maker's library. The stream keeps its position in sample frames, so
//! a seek to a frame or a sample lands on that sample (within its block),
//! and the last block ends with the clip's last sample.
class CameraRawAudioStream : public AudioStream
{
public:
    //! `name` starts the stream's warnings.
    CameraRawAudioStream(CameraRawClip *clip, const AudioEncoding &encoding, int channelCount, int sampleRate,
                         const char *name);
    ~CameraRawAudioStream() override;

    Mem::Section getPacketByIndex(int index) override;
    Mem::Section getData() override;
    void consume(int bytes) override;
    AudioEncoding encoding() const override { return m_encoding; }
    int channelCount() const override { return m_channelCount; }
    int sampleRate() const override { return m_sampleRate; }
    std::optional<qint64> duration() const override;

    //! The next sample frame to read, kept within 0 and the sample count; true.
    bool seekToSample(qint64 sample);
    qint64 nextSample() const { return m_nextSample; }

private:
    CameraRawClip *m_clip;
    AudioEncoding m_encoding;
    qint32 m_channelCount;
    qint32 m_sampleRate;
    const char *m_name;
    qint64 m_nextSample = 0;
    StreamPacketBuffer m_packets;
};

} // namespace Media
