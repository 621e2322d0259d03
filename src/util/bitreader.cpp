/*
 * Serves bit fields from bytes a Reader hands over one at a time: m_bitsLeft counts the unread low
 * bits of m_current, a byte the reader has already passed.
 */
#include "util/bitreader.h"

namespace Binary {

BitReader::BitReader(const Mem::Section &section)
    : m_bytes(section.toRawByteArray())
    , m_buffer(new QBuffer(&m_bytes))
{
    m_buffer->open(QIODevice::ReadOnly);
    m_reader.reset(new Reader(m_buffer.get(), Reader::BigEndian));
}

BitReader::~BitReader() = default;

template <typename T>
Result<T> BitReader::read(int n)
{
    T value = 0;
    while (n > 0) {
        if (m_bitsLeft < 1) {
            const Result<quint8> byte = m_reader->readByte();
            if (!byte.ok)
                return {};
            m_current = byte.value;
            m_bitsLeft = 8;
        }
        const int k = qMin(n, m_bitsLeft);
        // Shifting left with the cast drops used bits, shifting right the ones still to come:
        // 0b10110110 with 5 left and k = 3 gives 0b10110000, then 0b101.
        const quint8 bits = quint8(quint8(m_current << (8 - m_bitsLeft)) >> (8 - k));
        value = T(T(value << k) | bits);
        m_bitsLeft -= k;
        n -= k;
    }
    return {true, value};
}

Result<quint32> BitReader::readBits(int n)
{
    return read<quint32>(n);
}

Result<quint64> BitReader::readBits64(int n)
{
    return read<quint64>(n);
}

bool BitReader::skipBits(int n)
{
    // Whole bytes are stepped over without decoding them.
    if (n > 0 && m_bitsLeft > 0) {
        // Finishing this byte first lets whole bytes follow: 21 bits with 3 left go as 3 bits, 2
        // bytes, 2 bits.
        const int k = qMin(n, m_bitsLeft);
        m_bitsLeft -= k;
        n -= k;
    }
    if (n >= 8) {
        const int bytes = n / 8;
        if (bytes > m_reader->bytesLeft()) {
            // As reading them would: everything is consumed and the end is reported.
            m_reader->seek(m_reader->size());
            return m_reader->readByte().ok;
        }
        m_reader->skipBytes(bytes);
        n -= bytes * 8;
    }
    return read<quint32>(n).ok;
}

qint64 BitReader::bytePosition() const
{
    // Position 2 with 5 bits left gives 11 / 8 = 1: a partly read byte does not count.
    return (8 * m_reader->pos() - m_bitsLeft) / 8;
}

bool BitReader::matchBytes(const QByteArray &pattern)
{
    m_bitsLeft = 0;
    return m_reader->matchBytes(pattern);
}

} // namespace Binary
