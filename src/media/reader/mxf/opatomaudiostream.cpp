/*
 * Reads PCM sound from a separate file in chunks and hands it out piece by piece. readDetails
 * finds the essence and sample layout once, in the constructor; getData then loads a chunk and
 * keeps returning its unread rest until consume has used it up. m_readPosition counts bytes from
 * the start of the essence and already lies behind the loaded chunk, while m_consumed counts
 * within that chunk. A seek moves the first and discards the chunk.
 */
#include "media/reader/mxf/opatomaudiostream.h"

#include "media/reader/mxf/detailsreader.h"
#include "media/samplecadence.h"

#include <QDebug>
#include <QIODevice>

namespace Media {

namespace {

// More channels than any real sound file carries; a larger count is taken
// for a damaged descriptor.
constexpr quint32 MaxChannels = 64;

} // namespace

OpAtomAudioStream::OpAtomAudioStream(std::unique_ptr<QIODevice> device, const FrameRate &editRate, int offsetFrames)
    : m_device(std::move(device))
    , m_editRate(editRate)
    , m_offsetFrames(offsetFrames)
{
    readDetails();
}

OpAtomAudioStream::~OpAtomAudioStream()
{
    m_chunkBlock.reset();
}

void OpAtomAudioStream::readDetails()
{
    // The layout fields are set only after every check has passed. An early return leaves them at
    // zero, so sampleSetBytes() is 0, which getData and duration take as an empty stream.
    if (!m_device)
        return;
    const Mxf::DetailsReader details(m_device.get());
    if (details.operationalPattern() == 0 || !details.audioEssenceDescriptor()) {
        qWarning() << "OpAtomAudioStream: don't have enough metadata";
        return;
    }
    const qint64 offset = details.firstEssenceOffset();
    const qint64 length = details.firstEssenceLength();
    if (offset < 1 || length < 1) {
        qWarning() << "OpAtomAudioStream: didn't get an essence";
        return;
    }
    const int rate = details.audioSampleRate();
    const quint32 bits = details.audioQuantizationBits();
    if (bits != 16 && bits != 24 && bits != 32) {
        qWarning() << "OpAtomAudioStream: can't handle audio quant" << bits;
        return;
    }
    const quint32 channels = details.audioChannelCount();
    if (channels == 0 || channels > MaxChannels) {
        qWarning() << "OpAtomAudioStream: can't handle channel count" << channels;
        return;
    }
    const QList<AudioDescriptor> descriptors = details.audioDescriptors();
    if (!descriptors.isEmpty()) {
        m_descriptor = descriptors.first();
        m_descriptor.setDataOffset(offset);
    }
    m_essenceOffset = offset;
    m_essenceLength = length;
    m_sampleRate = rate;
    m_bytesPerSample = int(bits / 8);
    m_channelCount = int(channels);
    // A partial set at the end is only reported: 4002 bytes of 16-bit stereo, at 4 bytes a set,
    // still play and count as 1000 sets.
    if (m_essenceLength % sampleSetBytes() == 0)
        qDebug() << "OpAtomAudioStream: essence at" << m_essenceOffset << "essence length" << m_essenceLength
                 << "offset frames" << m_offsetFrames;
    else
        qWarning() << "OpAtomAudioReader: bad essence length, partial sample set";
}

AudioEncoding OpAtomAudioStream::encoding() const
{
    switch (m_bytesPerSample) {
    case 2:
        return AudioEncoding::pcm16le();
    case 3:
        return AudioEncoding::pcm24le();
    case 4:
        return AudioEncoding::pcm32le();
    default:
        qWarning() << "OpAtomAudioStream: bad bytesPerSample" << m_bytesPerSample;
        return AudioEncoding::unknown();
    }
}

std::optional<qint64> OpAtomAudioStream::duration() const
{
    return sampleSetBytes() > 0 ? m_essenceLength / sampleSetBytes() : 0;
}

Mem::Section OpAtomAudioStream::getPacketByIndex(int)
{
    qWarning() << "OpAtomAudioStream::getPacketByIndex not implemented";
    return Mem::Section();
}

Mem::Section OpAtomAudioStream::getData()
{
    // Calling again without consume returns the same bytes, and the device is not touched while
    // any are left.
    if (m_consumed < m_chunk.size())
        return Mem::Section::whole(m_chunkBlock).from(quint32(m_consumed));
    if (!m_device || sampleSetBytes() == 0 || m_readPosition >= m_essenceLength)
        return Mem::Section();
    if (!m_device->seek(m_essenceOffset + m_readPosition))
        return Mem::Section();
    // The limit is a whole number of sample sets, for 16-bit stereo 4 * 10000 = 40000 bytes, so a
    // full read does not split a set.
    const qint64 want = qMin<qint64>(m_essenceLength - m_readPosition, qint64(sampleSetBytes()) * ChunkSampleSets);
    // The block was made from m_chunk's bytes, so it is released before the array is replaced.
    m_chunkBlock.reset();
    m_chunk = m_device->read(want);
    m_consumed = 0;
    if (m_chunk.isEmpty())
        return Mem::Section();
    // Advances by what was really read, so after a short read the next chunk continues right
    // behind it.
    m_readPosition += m_chunk.size();
    m_chunkBlock = Mem::Section::wrap(m_chunk.data(), quint32(m_chunk.size()));
    return Mem::Section::whole(m_chunkBlock);
}

void OpAtomAudioStream::consume(int bytes)
{
    const int left = m_chunk.size() - m_consumed;
    // Limiting the count keeps m_consumed within the chunk; a negative count changes nothing.
    if (bytes > left) {
        qWarning() << "OpAtomAudioStream: consuming more data than we have";
        bytes = left;
    }
    m_consumed += qMax(0, bytes);
}

bool OpAtomAudioStream::seekToFrame(int frame)
{
    const SampleCadence cadence(m_editRate, m_sampleRate);
    // Both offsets are added to the frame before it is turned into samples. If that frame starts
    // at sample 28800, a 4-byte set puts the read position at byte 115200.
    const qint64 first = cadence.firstSampleOfFrame(qint64(m_offsetFrames) + frame + m_extraOffset);
    m_readPosition = qBound<qint64>(0, first * sampleSetBytes(), m_essenceLength);
    // Dropping the chunk makes the next getData read from the new position instead of returning
    // old bytes.
    m_chunkBlock.reset();
    m_chunk.clear();
    m_consumed = 0;
    return true;
}

} // namespace Media
