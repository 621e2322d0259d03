/*
 * Turns bit-reversed sample groups into little-endian PCM and hands it out as 16-bit samples, with
 * the deeper PCM as an optional second output. addData unpacks a packet through m_transform and
 * appends the result to m_buffer; samplesReady counts the whole sample sets there. read converts
 * sets from the front of m_buffer and then removes them, so successive calls continue where the
 * last one stopped. The stored bytes per sample, 2 or 3, set the layout that all these steps
 * share.
 */
#include "media/reader/aes3302mdecoder.h"

#include <QtEndian>

#include <algorithm>

#include <array>

namespace Media {

namespace {

// Built at compile time: entry i is i with its eight bits mirrored, so 0x01 gives 0x80 and 0x0F
// gives 0xF0.
constexpr std::array<uchar, 256> reversedBits = [] {
    std::array<uchar, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            r |= ((i >> b) & 1) << (7 - b);
        table[size_t(i)] = uchar(r);
    }
    return table;
}();

// Keeps the low byte alone, so callers can pass a shifted word without masking it first.
inline uchar rev(quint32 value)
{
    return reversedBits[value & 0xFF];
}

// Unpacks whole groups of the packet; returns the bytes written.
int unpack(int bitDepth, const uchar *in, int size, uchar *out)
{
    uchar *start = out;
    switch (bitDepth) {
    case 16:
        for (; size >= 5; size -= 5, in += 5) {
            // The second sample straddles byte borders. The top four bits of x are skipped, bits
            // 19 to 4 are the sample and the low four are dropped. Bits arrive lowest first, so
            // the first mirrored byte is the low one: bytes 08 00 00 give x >> 12 = 0x80, mirrored
            // to 0x01, then 0x00, which is sample 1 in little-endian order.
            const quint32 x = quint32(in[2]) << 16 | quint32(in[3]) << 8 | in[4];
            *out++ = rev(in[0]);
            *out++ = rev(in[1]);
            *out++ = rev(x >> 12);
            *out++ = rev(x >> 4);
        }
        break;
    case 20:
        for (; size >= 6; size -= 6, in += 6) {
            // Both samples of a 20-bit group have the same three-byte layout, so one step serves
            // each half.
            for (int half = 0; half < 2; ++half) {
                const uchar *p = in + 3 * half;
                // The first four sample bits mirror into a high nibble, so the 20-bit value ends
                // up in the top of 24 bits with four zero bits below it.
                const quint32 x = quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
                *out++ = rev(x >> 20);
                *out++ = rev(x >> 12);
                *out++ = rev(x >> 4);
            }
        }
        break;
    case 24:
        for (; size >= 7; size -= 7, in += 7) {
            // The first sample is byte-aligned and the second starts four bits into in[3], so x
            // spans four bytes and its top and bottom four bits are left out.
            const quint32 x = quint32(in[3]) << 24 | quint32(in[4]) << 16 | quint32(in[5]) << 8 | in[6];
            *out++ = rev(in[0]);
            *out++ = rev(in[1]);
            *out++ = rev(in[2]);
            *out++ = rev(x >> 20);
            *out++ = rev(x >> 12);
            *out++ = rev(x >> 4);
        }
        break;
    // Any other depth unpacks to nothing, yet addData still takes the packet.
    default:
        break;
    }
    return int(out - start);
}

} // namespace

// Rounds bits up to whole bytes: 20 bits give (20 + 7) / 8 = 3, the size unpack writes for a
// 20-bit sample.
Aes3_302mDecoder::Aes3_302mDecoder(int sampleRate, int channelCount, int bitDepth)
    : AudioDecoder(sampleRate, channelCount)
    , m_bitDepth(bitDepth)
    , m_bytesPerSample((bitDepth + 7) / 8)
    , m_bytesPerSampleSet(m_bytesPerSample * channelCount)
{
}

AudioSpec Aes3_302mDecoder::rawDecodedSpec() const
{
    return AudioSpec(m_bitDepth == 16 ? AudioPacking::pcm16le : AudioPacking::pcm24le, m_sampleRate,
                     m_channelCount);
}

int Aes3_302mDecoder::addData(const Mem::Section &packet)
{
    const int size = int(packet.size());
    const uchar *in = size ? packet.constData() : nullptr;
    if (!in)
        return 0;
    // Every group yields at most as many bytes as it has.
    if (m_transform.size() < size)
        m_transform.resize(size);
    const int written = unpack(m_bitDepth, in, size, reinterpret_cast<uchar *>(m_transform.data()));
    m_buffer.append(m_transform.constData(), written);
    return size;
}

int Aes3_302mDecoder::samplesReady() const
{
    // The test avoids a division by zero when the channel count is 0.
    return m_bytesPerSampleSet > 0 ? m_buffer.size() / m_bytesPerSampleSet : 0;
}

void Aes3_302mDecoder::read(InterleavedAudio &decoded, InterleavedAudio *raw)
{
    // Must come first: the loop below reads n sets from m_buffer with no bounds check of its own.
    cutToReady(decoded, raw, "RawAudioDecoder: too many samples requested");
    const int n = decoded.sampleCount();
    const int count = n * m_channelCount;
    uchar *out = n > 0 ? decoded.data().data() : nullptr;
    // Leaving here keeps the buffered samples, since nothing has been removed yet.
    if (!out || qint64(decoded.data().size()) < 2 * qint64(count))
        return;
    const uchar *in = reinterpret_cast<const uchar *>(m_buffer.constData());
    for (int i = 0; i < count; ++i) {
        const uchar *p = in + i * m_bytesPerSample;
        const quint32 value = m_bytesPerSample == 2 ? qFromLittleEndian<quint16>(p)
                                                    : quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
        // A 24-bit value loses its low byte without rounding: 0x123456 becomes 0x1234.
        qToLittleEndian<quint16>(quint16(m_bytesPerSample == 2 ? value : value >> 8), out + 2 * i);
    }
    const int bytes = n * m_bytesPerSampleSet;
    // A raw view that is too small is skipped, while the decoded samples are still delivered and
    // consumed.
    if (raw && !raw->isNull() && raw->data().size() >= quint32(bytes)) {
        uchar *r = raw->data().data();
        if (r)
            std::copy(in, in + bytes, r);
    }
    // Comes last because in points into m_buffer.
    m_buffer.remove(0, bytes);
}

void Aes3_302mDecoder::reset()
{
    m_buffer.clear();
}

} // namespace Media
