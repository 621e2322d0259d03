/*
 * Queues plain sample bytes in one buffer, where m_readOffset marks the first unread byte. addData
 * appends at the end and drop advances the offset, so reading does not shift the remaining bytes
 * each time.
 */
#include "media/reader/uncompressedaudiodecoder.h"

#include <QDebug>

namespace Media {

UncompressedAudioDecoder::UncompressedAudioDecoder(int sampleRate, int channelCount, int bytesPerSample)
    : AudioDecoder(sampleRate, channelCount)
    , m_bytesPerSample(bytesPerSample)
{
}

int UncompressedAudioDecoder::addData(const Mem::Section &packet)
{
    if (!m_initialized)
        return 0;
    const uchar *bytes = packet.size() ? packet.constData() : nullptr;
    if (!bytes)
        return 0;
    const int size = int(packet.size());
    const int setBytes = sampleSetBytes();
    if (setBytes > 0 && size % setBytes != 0)
        qWarning() << "UncompressedAudioDecoder: packet size" << size << "not a multiple of" << setBytes;
    // Read bytes are removed only once they fill at least half the buffer, so no more bytes are
    // moved than are freed.
    if (m_readOffset > 0 && m_readOffset >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_readOffset);
        m_readOffset = 0;
    }
    m_buffer.append(reinterpret_cast<const char *>(bytes), size);
    return size;
}

int UncompressedAudioDecoder::samplesReady() const
{
    const int setBytes = sampleSetBytes();
    // Rounds down: 10 pending bytes at 4 per set are 2 sets, and the other 2 bytes wait for more
    // data.
    return setBytes > 0 ? pendingBytes() / setBytes : 0;
}

void UncompressedAudioDecoder::reset()
{
    m_buffer.clear();
    m_readOffset = 0;
}

void UncompressedAudioDecoder::drop(int bytes)
{
    m_readOffset += qBound(0, bytes, pendingBytes());
    if (m_readOffset == m_buffer.size()) {
        m_buffer.clear();
        m_readOffset = 0;
    }
}

} // namespace Media
