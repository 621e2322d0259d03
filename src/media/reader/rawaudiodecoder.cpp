#include "media/reader/rawaudiodecoder.h"

namespace Media {

RawAudioDecoder::RawAudioDecoder(int sampleRate, int channelCount, const AudioPacking &packing)
    : UncompressedAudioDecoder(sampleRate, channelCount, packing.bytesPerSample())
    , m_packing(packing)
{
}

AudioSpec RawAudioDecoder::rawDecodedSpec() const
{
    return AudioSpec(m_packing, m_sampleRate, m_channelCount);
}

void RawAudioDecoder::read(InterleavedAudio &decoded, InterleavedAudio *raw)
{
    cutToReady(decoded, raw, "RawAudioDecoder: too many samples requested");
    const int n = decoded.sampleCount();
    if (n <= 0)
        return;
    const int bytes = n * sampleSetBytes();
    // The pending bytes are viewed in place; the block only wraps them for
    // the duration of the conversion.
    const Mem::BlockPtr block = Mem::Section::wrap(const_cast<uchar *>(pending()), quint32(bytes));
    const InterleavedAudio source(rawDecodedSpec(), n, Mem::Section::whole(block));
    decoded.convertFrom(source);
    if (raw && !raw->isNull())
        raw->data().left(quint32(bytes)).setFrom(source.data());
    drop(bytes);
}

} // namespace Media
