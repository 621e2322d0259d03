#pragma once

#include "media/reader/audiodecoder.h"

#include <QByteArray>

namespace Media {

//! The eight-channel AES3 element of D-10 streams (SMPTE 331M): a 4-byte
//! header with the sample count at offset 1, then sample sets of eight
//! little-endian 32-bit channel words whose bits 4 to 27 hold the audio.
//! The three members differ in how many of those bits are the sample.
class Aes3EightChannelDecoder : public AudioDecoder
{
public:
    static constexpr int SampleSetBytes = 32;
    static constexpr int WordsPerSet = 8;

    //! `bits` is 16, 20 or 24; `name` prefixes the decoder's warnings.
    Aes3EightChannelDecoder(int sampleRate, int channelCount, int bits, const char *name);

    AudioSpec rawDecodedSpec() const override;
    //! An initialised decoder takes every packet whole; a short or
    //! inconsistent one is reported and dropped.
    int addData(const Mem::Section &packet) override;
    int samplesReady() const override;
    //! Channels past the eighth word of a sample set are silent.
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;
    //! Empties the buffer, so nothing from before a seek is played after it.
    void reset() override;

private:
    qint32 m_bits;
    const char *m_name;
    QByteArray m_buffer;
};

class Aes3_16BitEightChannelDecoder : public Aes3EightChannelDecoder
{
public:
    Aes3_16BitEightChannelDecoder(int sampleRate, int channelCount)
        : Aes3EightChannelDecoder(sampleRate, channelCount, 16, "Aes3_16BitEightChannelDecoder:")
    {
    }
};

class Aes3_20BitEightChannelDecoder : public Aes3EightChannelDecoder
{
public:
    Aes3_20BitEightChannelDecoder(int sampleRate, int channelCount)
        : Aes3EightChannelDecoder(sampleRate, channelCount, 20, "Aes3_20BitEightChannelDecoder:")
    {
    }
};

class Aes3_24BitEightChannelDecoder : public Aes3EightChannelDecoder
{
public:
    Aes3_24BitEightChannelDecoder(int sampleRate, int channelCount)
        : Aes3EightChannelDecoder(sampleRate, channelCount, 24, "Aes3_24BitEightChannelDecoder:")
    {
    }
};

} // namespace Media
