#pragma once

#include "media/descriptor.h"
#include "media/framerate.h"
#include "media/reader/mxf/mxfaudiostream.h"

#include <QByteArray>

#include <memory>

class QIODevice;

namespace Media {

//! The sound of a separate OP-Atom file: clip-wrapped PCM read straight
//! from its own device in chunks of at most 10000 sample sets, positioned
//! on the video frame grid. A file whose metadata cannot be used is an
//! empty stream.
class OpAtomAudioStream : public MxfAudioStream
{
public:
    static constexpr int ChunkSampleSets = 10000;

    //! Takes the device; offsetFrames is the clip's start offset in frames.
    OpAtomAudioStream(std::unique_ptr<QIODevice> device, const FrameRate &editRate, int offsetFrames);
    ~OpAtomAudioStream() override;

    Mem::Section getPacketByIndex(int index) override;
    Mem::Section getData() override;
    void consume(int bytes) override;
    AudioEncoding encoding() const override;
    int channelCount() const override { return m_channelCount; }
    int sampleRate() const override { return m_sampleRate; }
    //! Whole sample sets in the essence.
    std::optional<qint64> duration() const override;
    AudioDescriptor descriptor() const override { return m_descriptor; }
    //! Always true; a frame past the end leaves nothing to read.
    bool seekToFrame(int frame) override;
    void setExtraOffset(int frames) { m_extraOffset = frames; }

    qint64 essenceOffset() const { return m_essenceOffset; }
    qint64 essenceLength() const { return m_essenceLength; }

private:
    void readDetails();
    int sampleSetBytes() const { return m_channelCount * m_bytesPerSample; }

    std::unique_ptr<QIODevice> m_device;
    FrameRate m_editRate;
    qint64 m_essenceOffset = 0;
    qint64 m_essenceLength = 0;
    qint32 m_bytesPerSample = 0;
    qint32 m_channelCount = 0;
    qint32 m_sampleRate = 0;
    qint32 m_offsetFrames;
    qint32 m_extraOffset = 0;
    AudioDescriptor m_descriptor;
    qint64 m_readPosition = 0;
    QByteArray m_chunk;
    int m_consumed = 0;
    Mem::BlockPtr m_chunkBlock;
};

} // namespace Media
