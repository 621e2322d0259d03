/*
 * Ties a sample packing to a channel count and a sample rate, and turns numbers of sample sets
 * into byte sizes. Validity rests on the packing alone: neither the rate nor the channel count is
 * checked.
 */
#pragma once

#include "media/audiopacking.h"

class QDebug;

namespace Media {

//! Channel count, sample rate and sample layout of interleaved audio.
class AudioSpec
{
public:
    AudioSpec() = default;
    AudioSpec(const AudioPacking &packing, int sampleRate, int channelCount)
        : m_channelCount(channelCount), m_sampleRate(sampleRate), m_packing(packing)
    {
    }

    int channelCount() const { return m_channelCount; }
    int sampleRate() const { return m_sampleRate; }
    const AudioPacking &packing() const { return m_packing; }
    bool isNull() const { return m_packing.bits() == 0; }
    AudioSpec withChannelCount(int n) const;

    //! Bytes of n sample sets in memory, and without the container's padding.
    qint64 bytesFor(qint64 n) const { return qint64(m_packing.bytesPerSample()) * m_channelCount * n; }
    // Widening the first factor makes the whole product 64-bit. For 1000 sets of two channels at
    // 24 bits in 32 this gives 6000, and bytesFor() 8000.
    qint64 packedBytesFor(qint64 n) const { return qint64(m_packing.significantBytes()) * m_channelCount * n; }

    bool operator==(const AudioSpec &o) const
    {
        return m_channelCount == o.m_channelCount && m_sampleRate == o.m_sampleRate && m_packing == o.m_packing;
    }
    bool operator!=(const AudioSpec &o) const { return !(*this == o); }

private:
    qint32 m_channelCount = 0;
    // An unset rate is -1, so a default spec differs from one built with a rate of 0.
    qint32 m_sampleRate = -1;
    AudioPacking m_packing;
};

QDebug operator<<(QDebug debug, const AudioSpec &spec);

} // namespace Media
