#pragma once

#include "util/binaryreader.h"

namespace Wav {

//! The sample format of a WAV file's "fmt " chunk, checked for plausibility.
//! A chunk that is too short or fails a check gives the all-zero format.
class Format
{
public:
    enum Kind { Unknown = 0, IntegerPcm = 1, IeeeFloat = 2, ALaw = 3, MuLaw = 4 };

    Format() = default;
    //! Parses the chunk at once.
    explicit Format(Binary::Reader reader);

    int kind() const { return m_kind; }
    int bitsPerSample() const { return m_bitsPerSample; }
    int channelCount() const { return m_channelCount; }
    int sampleRate() const { return m_sampleRate; }
    //! Bytes of one sample: the bits rounded up to whole bytes.
    int bytesPerSample() const { return (m_bitsPerSample + 7) / 8; }

private:
    qint32 m_kind = 0;
    qint32 m_bitsPerSample = 0;
    qint32 m_channelCount = 0;
    qint32 m_sampleRate = 0;
};

} // namespace Wav
