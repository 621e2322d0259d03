/*
 * Turns a clip's fixed-size audio blocks into packets. The position m_nextSample counts sample
 * frames and picks the block to read; getData queues the wanted part, and consume takes bytes off
 * the queue.
 */
#include "media/reader/raw/camerarawaudiostream.h"

#include "media/reader/bytearraypacket.h"
#include "media/reader/raw/camerarawclip.h"

#include <QDebug>

namespace Media {

CameraRawAudioStream::CameraRawAudioStream(CameraRawClip *clip, const AudioEncoding &encoding, int channelCount,
                                           int sampleRate, const char *name)
    : m_clip(clip), m_encoding(encoding), m_channelCount(channelCount), m_sampleRate(sampleRate), m_name(name)
{
    m_packets.setMaxPacketCount(20);
}

CameraRawAudioStream::~CameraRawAudioStream() = default;

Mem::Section CameraRawAudioStream::getPacketByIndex(int index)
{
    return m_packets.packetAt(index);
}

Mem::Section CameraRawAudioStream::getData()
{
    while (!m_packets.hasPacket()) {
        const qint64 count = m_clip->clipAudioSampleCount();
        const qint64 blockFrames = m_clip->clipAudioBlockFrames();
        const int frameBytes = m_clip->clipAudioFrameBytes();
        // At the clip's end, or without audio, an empty section is returned before the division by
        // blockFrames.
        if (m_nextSample >= count || blockFrames <= 0 || frameBytes <= 0)
            return Mem::Section();
        const qint64 block = m_nextSample / blockFrames;
        const QByteArray bytes = m_clip->clipReadAudioBlock(block);
        // A seek may have landed inside the block: its first frames are skipped.
        const qint64 skip = m_nextSample - block * blockFrames;
        // With 48000-frame blocks, position 50000 and 60000 samples in all, block 1 is read, skip
        // is 2000 and the smaller of 46000 and 10000 frames is kept. An empty or short block gives
        // zero or less.
        const qint64 frames = qMin(qint64(bytes.size() / frameBytes) - skip, count - m_nextSample);
        if (frames <= 0) {
            qWarning().noquote() << QStringLiteral("%1: failed to read block").arg(QLatin1String(m_name)) << block;
            return Mem::Section();
        }
        m_packets.append(std::make_unique<ByteArrayPacket>(bytes.mid(int(skip * frameBytes), int(frames * frameBytes))));
        // Advances when a block is queued, not when it is consumed; a failed read leaves it, so
        // the next call tries the same block again.
        m_nextSample += frames;
    }
    return m_packets.nextPacket();
}

void CameraRawAudioStream::consume(int bytes)
{
    m_packets.consume(bytes);
}

std::optional<qint64> CameraRawAudioStream::duration() const
{
    return m_clip->clipAudioSampleCount();
}

bool CameraRawAudioStream::seekToSample(qint64 sample)
{
    // The sample count itself is allowed and means the end: getData then returns nothing.
    m_nextSample = qBound(qint64(0), sample, m_clip->clipAudioSampleCount());
    const qint64 blockFrames = m_clip->clipAudioBlockFrames();
    m_packets.reset(blockFrames > 0 ? int(qMin<qint64>(m_nextSample / blockFrames, INT_MAX)) : 0);
    return true;
}

} // namespace Media
