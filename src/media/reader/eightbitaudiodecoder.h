#pragma once

#include "media/reader/uncompressedaudiodecoder.h"

namespace Media {

//! Base of the 8-bit decoders: every byte becomes one 16-bit sample through
//! convertSample; the raw view gets the bytes as they are.
class EightBitAudioDecoder : public UncompressedAudioDecoder
{
public:
    EightBitAudioDecoder(int sampleRate, int channelCount);

    AudioSpec rawDecodedSpec() const override;
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;

    //! Writes count 16-bit little-endian samples.
    virtual void convertSamples(uchar *destination, const uchar *source, int count) const;
    virtual qint16 convertSample(uchar byte) const = 0;
};

//! Signed bytes: the byte is the high byte of the sample.
class EightBitSignedAudioDecoder : public EightBitAudioDecoder
{
public:
    using EightBitAudioDecoder::EightBitAudioDecoder;
    qint16 convertSample(uchar byte) const override;
};

//! Unsigned bytes centred on 128.
class EightBitUnsignedAudioDecoder : public EightBitAudioDecoder
{
public:
    using EightBitAudioDecoder::EightBitAudioDecoder;
    qint16 convertSample(uchar byte) const override;
};

//! ITU-T G.711 A-law.
class ALawAudioDecoder : public EightBitAudioDecoder
{
public:
    using EightBitAudioDecoder::EightBitAudioDecoder;
    qint16 convertSample(uchar byte) const override;
};

//! ITU-T G.711 mu-law, with code 0x7F giving -1 in place of 0.
class MuLawAudioDecoder : public EightBitAudioDecoder
{
public:
    using EightBitAudioDecoder::EightBitAudioDecoder;
    qint16 convertSample(uchar byte) const override;
};

} // namespace Media
