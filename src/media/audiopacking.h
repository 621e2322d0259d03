/*
 * A small value type that describes one sample by four integers, with named constants for the
 * usual layouts. The sizes in bytes are worked out from the bit counts on demand, so nothing has
 * to be kept in step. Constructors store their arguments unchecked, and two packings are equal
 * only when all four integers match.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

class QDebug;

namespace Media {

//! How audio samples sit in memory: significant bits, byte order, container
//! bits and whether they are floating point.
class AudioPacking
{
public:
    // Leaves all four fields 0, which isNull() reports as null.
    AudioPacking() = default;
    //! An integer packing whose samples fill their container.
    AudioPacking(int bits, int bigEndian) : m_bits(bits), m_bigEndian(bigEndian), m_containerBits(bits) {}
    // All four arguments are plain ints, so swapped ones still compile: 24, 0, 32, 0 is
    // little-endian 24-bit integer in a 32-bit container.
    AudioPacking(int bits, int bigEndian, int containerBits, int isFloat)
        : m_bits(bits), m_bigEndian(bigEndian), m_containerBits(containerBits), m_float(isFloat)
    {
    }

    int bits() const { return m_bits; }
    int bigEndian() const { return m_bigEndian; }
    int containerBits() const { return m_containerBits; }
    int isFloat() const { return m_float; }

    // Only the significant bits decide; a container size alone does not make a packing valid.
    bool isNull() const { return m_bits == 0; }
    // Whole bytes only, as the division drops a remainder. For 24 bits in 32 this is 3, while
    // bytesPerSample() gives 4.
    int significantBytes() const { return m_bits / 8; }
    int bytesPerSample() const { return m_containerBits / 8; }
    //! "le 16", "be 24 in 32", "le 32 float".
    QString toString() const;

    static const AudioPacking pcm16le;
    static const AudioPacking pcm16be;
    static const AudioPacking pcm24le;
    static const AudioPacking pcm24be;
    static const AudioPacking pcm24in32le;
    static const AudioPacking pcm24in32be;
    static const AudioPacking pcm32le;
    static const AudioPacking pcm32be;
    static const AudioPacking pcmf32le;
    static const AudioPacking pcmf32be;
    static const AudioPacking pcm64le;
    static const AudioPacking pcm64be;
    static const AudioPacking pcmf64le;
    static const AudioPacking pcmf64be;

    // The flags are compared as stored integers, so 1 and another non-zero value count as
    // different.
    bool operator==(const AudioPacking &other) const
    {
        return m_bits == other.m_bits && m_bigEndian == other.m_bigEndian
            && m_containerBits == other.m_containerBits && m_float == other.m_float;
    }
    bool operator!=(const AudioPacking &other) const { return !(*this == other); }

private:
    qint32 m_bits = 0;
    qint32 m_bigEndian = 0;
    qint32 m_containerBits = 0;
    qint32 m_float = 0;
};

//! "le 24 in 32", "be 16", "le 32 float".
QDebug operator<<(QDebug debug, const AudioPacking &packing);

} // namespace Media

Q_DECLARE_METATYPE(Media::AudioPacking)
