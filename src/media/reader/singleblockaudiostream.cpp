/*
 * Serves one contiguous run of samples from a borrowed device, strictly forward. getData hands out
 * the unconsumed rest of m_buffer and reads the next piece only once consume has used the buffer
 * up. m_position counts whole pieces read in sample sets; it stays -1 when the constructor cannot
 * seek, and getData then answers null.
 */
#include "media/reader/singleblockaudiostream.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

SingleBlockAudioStream::SingleBlockAudioStream(const AudioEncoding &encoding, int sampleRate, int channelCount,
                                               qint64 sampleSetCount, QIODevice *device, qint64 dataOffset)
    : m_encoding(encoding)
    , m_sampleRate(sampleRate)
    , m_channelCount(channelCount)
    , m_sampleSetCount(qMax<qint64>(0, sampleSetCount))
    , m_device(device)
    , m_dataOffset(dataOffset)
{
    if (m_device && m_dataOffset >= 0 && m_device->seek(m_dataOffset))
        m_position = 0;
    else
        qWarning() << "SingleBlockAudioStream: failed to seek to" << m_dataOffset;
}

int SingleBlockAudioStream::sampleSetBytes() const
{
    // 24-bit stereo gives 24 / 8 * 2 = 6 bytes.
    return m_encoding.bits() / 8 * m_channelCount;
}

Mem::Section SingleBlockAudioStream::getPacketByIndex(int)
{
    qFatal("SingleBlockAudioStream::getPacketByIndex called");
    return Mem::Section();
}

void SingleBlockAudioStream::setCurrent()
{
    m_block = Mem::Section::wrap(m_buffer.data(), quint32(m_buffer.size()));
}

Mem::Section SingleBlockAudioStream::getData()
{
    if (m_consumed < m_buffer.size())
        return Mem::Section::whole(m_block).from(quint32(m_consumed));
    if (m_position < 0 || m_position >= m_sampleSetCount || m_ended)
        return Mem::Section();
    // The last piece is the remainder: 25000 sample sets come as 10000, 10000 and 5000.
    const qint64 n = qMin<qint64>(m_sampleSetCount - m_position, PieceSampleSets);
    const qint64 bytes = n * sampleSetBytes();
    if (bytes <= 0)
        return Mem::Section();
    m_buffer.resize(int(bytes));
    m_consumed = 0;
    const qint64 read = m_device->read(m_buffer.data(), bytes);
    if (read < bytes) {
        // A failed read returns -1, which is clamped to an empty buffer below.
        qWarning() << "SingleBlockAudioStream::failed to read at" << m_device->pos();
        // What arrived is handed out at the next call; nothing follows it.
        m_buffer.resize(int(qMax<qint64>(0, read)));
        setCurrent();
        m_ended = true;
        return Mem::Section();
    }
    m_position += n;
    setCurrent();
    return Mem::Section::whole(m_block);
}

void SingleBlockAudioStream::consume(int bytes)
{
    // A negative count leaves the offset where it is, and one past the end stops at the end.
    m_consumed = qBound(m_consumed, m_consumed + bytes, m_buffer.size());
    if (m_consumed == m_buffer.size()) {
        m_buffer.clear();
        m_consumed = 0;
        m_block.reset();
    }
}

} // namespace Media
