/*
 * Cuts 16-, 20- or 24-bit samples out of 32-bit channel words. addData checks a packet's sample
 * count against its size and buffers the words undecoded; read does the shifting and masking, then
 * drops the sets it used. Because addData appends nothing but whole 32-byte sets and read removes
 * whole sets, m_buffer always starts on a set border.
 */
#include "media/reader/aes3eightchanneldecoder.h"

#include <QDebug>
#include <QtEndian>

namespace Media {

// Just the pointer to name is kept, so the text must outlive the decoder; the string literals of
// the derived classes do.
Aes3EightChannelDecoder::Aes3EightChannelDecoder(int sampleRate, int channelCount, int bits, const char *name)
    : AudioDecoder(sampleRate, channelCount)
    , m_bits(bits)
    , m_name(name)
{
}

AudioSpec Aes3EightChannelDecoder::rawDecodedSpec() const
{
    return AudioSpec(m_bits == 16 ? AudioPacking::pcm16le : AudioPacking::pcm24le, m_sampleRate, m_channelCount);
}

int Aes3EightChannelDecoder::addData(const Mem::Section &packet)
{
    // Answering 0 tells the caller that nothing was taken.
    if (!m_initialized)
        return 0;
    const int size = int(packet.size());
    const uchar *bytes = size ? packet.constData() : nullptr;
    if (!bytes)
        return 0;
    if (size < 4) {
        qWarning() << m_name << "incoming packet too small";
        return size;
    }
    // Payload bytes claimed by the header: 1920 sets need 61440 bytes, so the packet must have at
    // least 61444. Bytes beyond the claimed sets are accepted and ignored.
    const qint64 needed = qint64(qFromLittleEndian<quint16>(bytes + 1)) * SampleSetBytes;
    if (needed <= size - 4)
        m_buffer.append(reinterpret_cast<const char *>(bytes) + 4, int(needed));
    else
        qWarning() << m_name << "sample count looks too big for packet size";
    return size;
}

int Aes3EightChannelDecoder::samplesReady() const
{
    return m_buffer.size() / SampleSetBytes;
}

void Aes3EightChannelDecoder::read(InterleavedAudio &decoded, InterleavedAudio *raw)
{
    // Limits n to the buffered sets, which the unchecked reads below depend on.
    cutToReady(decoded, raw, "RawAudioDecoder: too many samples requested");
    const int n = decoded.sampleCount();
    const int channels = m_channelCount;
    uchar *out = n > 0 ? decoded.data().data() : nullptr;
    // A decoded view that is missing or too small ends the call with the buffer untouched.
    if (!out || qint64(decoded.data().size()) < qint64(n) * channels * 2)
        return;
    const int rawBytes = m_bits == 16 ? 2 : 3;
    // An unusable raw view becomes null here, and the decoded output goes on without it.
    uchar *rawOut = raw && !raw->isNull() && qint64(raw->data().size()) >= qint64(n) * channels * rawBytes
                        ? raw->data().data()
                        : nullptr;
    const uchar *in = reinterpret_cast<const uchar *>(m_buffer.constData());
    // The audio ends at bit 27, so the shift brings the sample's lowest bit to bit 0: 12 for 16
    // bits, 8 for 20, 4 for 24. With 20 bits, word 0x0ABCDE00 gives 0xABCDE.
    const int shift = 28 - m_bits;
    const quint32 mask = (1u << m_bits) - 1;
    for (int s = 0; s < n; ++s) {
        for (int c = 0; c < channels; ++c) {
            quint32 v = 0;
            // Without this test a ninth channel would read the first word of the next set.
            if (c < WordsPerSet)
                v = (qFromLittleEndian<quint32>(in + s * SampleSetBytes + 4 * c) >> shift) & mask;
            // Keeps the top 16 bits of the sample: 0xABCDE >> 4 is 0xABCD.
            qToLittleEndian<quint16>(quint16(v >> (m_bits - 16)), out);
            out += 2;
            if (rawOut) {
                for (int b = 0; b < rawBytes; ++b)
                    *rawOut++ = uchar(v >> (8 * b));
            }
        }
    }
    // Has to follow the loop, which reads through a pointer into m_buffer.
    m_buffer.remove(0, n * SampleSetBytes);
}

void Aes3EightChannelDecoder::reset()
{
    m_buffer.clear();
}

} // namespace Media
