/*
 * Builds audio descriptions and moves them through a QDataStream. The channels are held as a
 * 32-bit mask and their count is derived from it, so the two cannot disagree. Writing sends the
 * mask as a bit array and then three 32-bit integers; reading takes them back in that same order.
 */
#include "media/audioinfo.h"

#include "media/metatype.h"

#include <QDataStream>

namespace Media {

namespace {

const int registeredAudioInfo = registerStreamableType<AudioInfo>("Media::AudioInfo");

// Shifting a 32-bit value by 32 is undefined, so counts of 32 and above are answered apart; a
// count of 6 gives 0x3f.
quint32 lowBits(int count)
{
    if (count <= 0)
        return 0;
    return count >= 32 ? 0xffffffffu : (1u << count) - 1;
}

} // namespace

AudioInfo::AudioInfo(int channelCount, int sampleCount, int sampleRate, int bitsPerSample)
    : m_sampleCount(sampleCount), m_sampleRate(sampleRate), m_bitsPerSample(bitsPerSample),
      m_channelMask(lowBits(channelCount))
{
}

int AudioInfo::channelCount() const
{
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per present channel: 0x05 takes
    // two passes.
    for (quint32 m = m_channelMask; m; m &= m - 1)
        ++n;
    return n;
}

// Gaps in the mask are lost: 0x05 set to a count of 2 becomes 0x03.
void AudioInfo::setChannelCount(int count)
{
    m_channelMask = lowBits(count);
}

QBitArray AudioInfo::channels() const
{
    QBitArray bits(32);
    for (int i = 0; i < 32; ++i)
        bits.setBit(i, (m_channelMask >> i) & 1);
    return bits;
}

QDataStream &operator<<(QDataStream &stream, const AudioInfo &info)
{
    stream << info.channels() << qint32(info.sampleCount()) << qint32(info.sampleRate())
           << qint32(info.bitsPerSample());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, AudioInfo &info)
{
    QBitArray bits;
    qint32 count = 0, rate = 0, sampleBits = 0;
    stream >> bits >> count >> rate >> sampleBits;
    if (stream.status() != QDataStream::Ok)
        return stream; // a truncated record leaves the target as it was
    // A longer array folds onto the 32 mask bits.
    quint32 mask = 0;
    for (int i = 0; i < bits.size(); ++i)
        if (bits.testBit(i))
            mask |= 1u << (i % 32);
    info.m_channelMask = mask;
    info.m_sampleCount = count;
    info.m_sampleRate = rate;
    info.m_bitsPerSample = sampleBits;
    return stream;
}

} // namespace Media
