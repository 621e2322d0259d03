/*
 * Converts buffered PCM samples into the decoded format and, on request, copies them out
 * unconverted. One packing, fixed at construction, drives the sample size, the description of the
 * source and the conversion. The subclasses add no behaviour, so a new sample layout needs only
 * another constructor.
 */
#pragma once

#include "media/reader/uncompressedaudiodecoder.h"

namespace Media {

//! Plain PCM of 16 to 64 bits, integer or float, either byte order: the
//! buffered samples are converted to 16-bit little-endian, and copied as
//! they are into the raw view. The named decoders below differ only in the
//! sample layout they read.
class RawAudioDecoder : public UncompressedAudioDecoder
{
public:
    // The sample size handed to the base class is taken from the same packing that read() converts
    // from, so the two cannot disagree.
    RawAudioDecoder(int sampleRate, int channelCount, const AudioPacking &packing);

    // Describes the samples before conversion. read() labels its source with this, so it must
    // match the pending bytes exactly.
    AudioSpec rawDecodedSpec() const override;
    // The request is first cut to what is ready, and with nothing left it returns without
    // consuming. The pending bytes are viewed in place, so they are dropped only after both the
    // conversion and the optional raw copy; `raw` may be null.
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;

    AudioPacking rawPacking() const { return m_packing; }

private:
    // Kept whole because a byte count alone cannot tell integer from float or one byte order from
    // the other.
    AudioPacking m_packing;
};

// The members of the family, one per encoding the audio decoder choice names.
class LittleEndian16BitAudioDecoder : public RawAudioDecoder
{
public:
    LittleEndian16BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm16le) {}
};

// A wrong byte order raises no error, only wrong values: the bytes 01 00 are 256 here but 1 when
// read as little-endian.
class BigEndian16BitAudioDecoder : public RawAudioDecoder
{
public:
    BigEndian16BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm16be) {}
};

class LittleEndian24BitAudioDecoder : public RawAudioDecoder
{
public:
    LittleEndian24BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm24le) {}
};

class BigEndian24BitAudioDecoder : public RawAudioDecoder
{
public:
    BigEndian24BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm24be) {}
};

class LittleEndian32BitAudioDecoder : public RawAudioDecoder
{
public:
    LittleEndian32BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm32le) {}
};

class BigEndian32BitAudioDecoder : public RawAudioDecoder
{
public:
    BigEndian32BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm32be) {}
};

// As wide as the 32-bit integer samples, so the packing alone keeps float bits from being
// converted as integers.
class LittleEndian32BitFloatAudioDecoder : public RawAudioDecoder
{
public:
    LittleEndian32BitFloatAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcmf32le) {}
};

class BigEndian32BitFloatAudioDecoder : public RawAudioDecoder
{
public:
    BigEndian32BitFloatAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcmf32be) {}
};

class LittleEndian64BitAudioDecoder : public RawAudioDecoder
{
public:
    LittleEndian64BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm64le) {}
};

class BigEndian64BitAudioDecoder : public RawAudioDecoder
{
public:
    BigEndian64BitAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcm64be) {}
};

// The 64-bit integer and float layouts likewise differ in meaning, not in width.
class LittleEndian64BitFloatAudioDecoder : public RawAudioDecoder
{
public:
    LittleEndian64BitFloatAudioDecoder(int sampleRate, int channelCount) : RawAudioDecoder(sampleRate, channelCount, AudioPacking::pcmf64le) {}
};

} // namespace Media
