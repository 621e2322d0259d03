#pragma once

#include "util/binaryreader.h"

#include <QByteArray>

namespace Aiff {

//! The "COMM" chunk of an AIFF or AIFF-C file, checked for plausibility. A
//! chunk that cannot be read or fails a check leaves bits and rate -1 and
//! the rest 0.
class Common
{
public:
    enum Compression { NotRecognised = 0, BigEndianPcm = 1, LittleEndianPcm = 2, Float32 = 3, Float64 = 4,
                       ALaw = 5, MuLaw = 6 };

    Common() = default;
    //! Parses the chunk at once.
    explicit Common(Binary::Reader reader);

    int bitsPerSample() const { return m_bitsPerSample; }
    int sampleRate() const { return m_sampleRate; }
    int channelCount() const { return m_channelCount; }
    qint64 sampleFrames() const { return m_sampleFrames; }
    int compression() const { return m_compression; }

    //! The IEEE 754 80-bit extended value of the ten bytes.
    static double extendedToDouble(const QByteArray &bytes);
    static int compressionOf(const QByteArray &id);

private:
    qint32 m_bitsPerSample = -1;
    qint32 m_sampleRate = -1;
    qint32 m_channelCount = 0;
    qint64 m_sampleFrames = 0;
    qint32 m_compression = 0;
};

} // namespace Aiff
