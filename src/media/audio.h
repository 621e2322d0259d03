#pragma once

#include "media/audiolevels.h"
#include "media/audiospec.h"
#include "util/memsection.h"

#include <QList>

namespace Media {

//! Audio samples in a view of shared memory.
class Audio
{
public:
    Audio() = default;
    Audio(const AudioSpec &spec, int sampleCount, const Mem::Section &data)
        : m_spec(spec), m_sampleCount(sampleCount), m_data(data)
    {
    }
    virtual ~Audio();

    const AudioSpec &spec() const { return m_spec; }
    const Mem::Section &data() const { return m_data; }
    int sampleCount() const { return m_sampleCount; }
    int channelCount() const { return m_spec.channelCount(); }
    bool isNull() const { return m_spec.isNull(); }
    int frequency() const;
    AudioPacking packing() const;
    //! Silence: zero bytes over the whole view.
    void zero();

    virtual void silenceChannel(int channel) = 0;
    //! Samples addressed as 16-bit values whatever the packing.
    virtual quint16 getSample(int sampleSet, int channel) const = 0;
    virtual void setSample(int sampleSet, int channel, quint16 value) = 0;

protected:
    AudioSpec m_spec;
    qint32 m_sampleCount = 0;
    Mem::Section m_data;
};

//! All channels interleaved, sample set after sample set.
class InterleavedAudio : public Audio
{
public:
    using Audio::Audio;

    void silenceChannel(int channel) override;
    quint16 getSample(int sampleSet, int channel) const override;
    void setSample(int sampleSet, int channel, quint16 value) override;

    //! The first n sample sets, sharing this buffer's memory.
    InterleavedAudio left(int n) const;
    //! The sample sets from n to the end, sharing this buffer's memory.
    InterleavedAudio toEndFrom(int n) const;
    void copyFrom(const InterleavedAudio &other);
    //! Converts the source's samples into this buffer's packing; this buffer
    //! then takes the source's rate, channel count and sample count.
    bool convertFrom(const InterleavedAudio &source);
    void copyChannel(int destChannel, const InterleavedAudio &source, int sourceChannel);
    void interleave(const QList<InterleavedAudio> &sources);
    AudioLevels peakLevels() const;
    void applyGains(const AudioLevels &levels);
};

} // namespace Media
