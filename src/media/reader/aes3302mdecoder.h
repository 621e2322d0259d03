#pragma once

#include "media/reader/audiodecoder.h"

#include <QByteArray>

namespace Media {

//! SMPTE 302M audio: each packet holds the sample pairs of one payload
//! (without its header), bit-reversed and interleaved with the V, U, C and
//! F bits, in groups of 5 (16-bit), 6 (20-bit) or 7 (24-bit) bytes per pair.
class Aes3_302mDecoder : public AudioDecoder
{
public:
    Aes3_302mDecoder(int sampleRate, int channelCount, int bitDepth);

    //! 16-bit little-endian for 16-bit streams, 24-bit for 20- and 24-bit ones.
    AudioSpec rawDecodedSpec() const override;
    //! Unpacks whole groups (a trailing partial group is dropped) and takes the packet.
    int addData(const Mem::Section &packet) override;
    int samplesReady() const override;
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;
    //! Empties the buffer, so nothing from before a seek is played after it.
    void reset() override;

    int bitDepth() const { return m_bitDepth; }

private:
    qint32 m_bitDepth;
    qint32 m_bytesPerSample;
    qint32 m_bytesPerSampleSet;
    QByteArray m_buffer;
    //! Reused between packets; grows when a packet is larger than any before.
    QByteArray m_transform;
};

} // namespace Media
