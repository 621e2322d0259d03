#pragma once

#include <QBitArray>
#include <QMetaType>

class QDataStream;

namespace Media {

//! A small audio description: sample count, rate, sample size and the mask of
//! present channels. Its stream form is read by the ingest servers.
class AudioInfo
{
public:
    AudioInfo() = default;
    AudioInfo(int channelCount, int sampleCount, int sampleRate, int bitsPerSample);

    int sampleCount() const { return m_sampleCount; }
    void setSampleCount(int n) { m_sampleCount = n; }
    int sampleRate() const { return m_sampleRate; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    int bitsPerSample() const { return m_bitsPerSample; }
    void setBitsPerSample(int bits) { m_bitsPerSample = bits; }
    quint32 channelMask() const { return m_channelMask; }
    int channelCount() const;
    //! The lowest count bits of the mask set (all 32 for 32 or more).
    void setChannelCount(int count);
    QBitArray channels() const;

    bool operator==(const AudioInfo &o) const
    {
        return m_sampleCount == o.m_sampleCount && m_sampleRate == o.m_sampleRate
               && m_bitsPerSample == o.m_bitsPerSample && m_channelMask == o.m_channelMask;
    }
    bool operator!=(const AudioInfo &o) const { return !(*this == o); }

private:
    friend QDataStream &operator>>(QDataStream &stream, AudioInfo &info);

    qint32 m_sampleCount = 0;
    qint32 m_sampleRate = 0;
    qint32 m_bitsPerSample = 0;
    quint32 m_channelMask = 0;
};

QDataStream &operator<<(QDataStream &stream, const AudioInfo &info);
QDataStream &operator>>(QDataStream &stream, AudioInfo &info);

} // namespace Media

Q_DECLARE_METATYPE(Media::AudioInfo)
Q_DECLARE_TYPEINFO(Media::AudioInfo, Q_MOVABLE_TYPE);
