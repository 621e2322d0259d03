/*
 * Turns 8-bit audio bytes into 16-bit little-endian samples, one sample a byte. read takes the
 * pending bytes the base class holds, passes them to convertSamples, copies them unchanged into
 * the raw buffer if there is one, then drops them. Each subclass supplies only convertSample; the
 * two companded formats look theirs up in tables built at compile time.
 */
#include "media/reader/eightbitaudiodecoder.h"

#include <QtEndian>

#include <algorithm>

#include <array>

namespace Media {

namespace {

// A-law: code 0xD5 becomes 0x80 after the XOR, segment 0, and gives 8; 0x55 gives -8, so no code
// gives 0.
constexpr qint16 expandALaw(int code)
{
    const int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return qint16((a & 0x80) ? t : -t);
}

// Mu-law stores its bits inverted: code 0xFF gives 0x84 - 0x84 = 0, code 0x00 gives 0x84 - 32256 =
// -32124.
constexpr qint16 expandMuLaw(int code)
{
    const int u = ~code & 0xFF;
    const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return qint16((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

template<qint16 (*expand)(int)>
constexpr std::array<qint16, 256> table()
{
    std::array<qint16, 256> values{};
    for (int i = 0; i < 256; ++i)
        values[size_t(i)] = expand(i);
    return values;
}

constexpr std::array<qint16, 256> aLawTable = table<expandALaw>();
constexpr std::array<qint16, 256> muLawTable = [] {
    std::array<qint16, 256> values = table<expandMuLaw>();
    values[0x7F] = -1;
    return values;
}();

} // namespace

EightBitAudioDecoder::EightBitAudioDecoder(int sampleRate, int channelCount)
    : UncompressedAudioDecoder(sampleRate, channelCount, 1)
{
}

AudioSpec EightBitAudioDecoder::rawDecodedSpec() const
{
    return AudioSpec(AudioPacking(8, 0), m_sampleRate, m_channelCount);
}

void EightBitAudioDecoder::read(InterleavedAudio &decoded, InterleavedAudio *raw)
{
    cutToReady(decoded, raw, "EightBitAudioDecoder: too many samples requested");
    const int n = decoded.sampleCount();
    const int count = n * m_channelCount;
    uchar *destination = n > 0 ? decoded.data().data() : nullptr;
    // Returning here drops nothing, so the bytes stay pending.
    if (!destination || qint64(decoded.data().size()) < 2 * qint64(count))
        return;
    convertSamples(destination, pending(), count);
    if (raw && !raw->isNull() && raw->data().size() >= quint32(count)) {
        uchar *r = raw->data().data();
        if (r)
            std::copy(pending(), pending() + count, r);
    }
    // Last, because both copies above read from pending().
    drop(count);
}

void EightBitAudioDecoder::convertSamples(uchar *destination, const uchar *source, int count) const
{
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(convertSample(source[i]), destination + 2 * i);
}

qint16 EightBitSignedAudioDecoder::convertSample(uchar byte) const
{
    return qint16(qint8(byte) * 256);
}

qint16 EightBitUnsignedAudioDecoder::convertSample(uchar byte) const
{
    return qint16((int(byte) - 128) * 256);
}

qint16 ALawAudioDecoder::convertSample(uchar byte) const
{
    return aLawTable[byte];
}

qint16 MuLawAudioDecoder::convertSample(uchar byte) const
{
    return muLawTable[byte];
}

} // namespace Media
