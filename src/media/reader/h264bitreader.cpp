#include "media/reader/h264bitreader.h"

#include <limits>

namespace H264 {

BitReader::BitReader(const uchar *data, qint64 size)
    : m_data(data)
    , m_size(data ? qMax<qint64>(0, size) : 0)
{
}

quint32 BitReader::readBit()
{
    quint32 bit = 0;
    if (m_byte < m_size)
        bit = (m_data[m_byte] >> (m_bitsLeft - 1)) & 1u;
    if (--m_bitsLeft == 0) {
        m_bitsLeft = 8;
        ++m_byte;
    }
    return bit;
}

quint32 BitReader::readBits(int n)
{
    if (n < 1)
        return 0;
    n = qMin(n, 32);
    quint32 value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 1) | readBit();
    return value;
}

quint32 BitReader::readByte()
{
    if (m_bitsLeft == 8 && m_byte < m_size)
        return m_data[m_byte++];
    return readBits(8);
}

quint32 BitReader::readUe()
{
    if (atEnd())
        return 0;
    int zeros = 0;
    for (;;) {
        if (readBit())
            break;
        if (zeros == 32)
            break;
        if (atEnd())
            return 0;
        ++zeros;
    }
    if (zeros == 32)
        return readBits(32);
    // 2^n - 1 + n bits, at most 2^32 - 1 for n = 31.
    return quint32((quint64(1) << zeros) - 1 + readBits(zeros));
}

qint32 BitReader::readSe()
{
    const quint64 k = readUe();
    const qint64 value = (k & 1) ? qint64((k + 1) / 2) : -qint64(k / 2);
    // The 32-bit field keeps the low 32 bits of the rare code that does not fit.
    return qint32(quint32(quint64(value)));
}

qint32 BitReader::readFfCoded()
{
    qint64 sum = 0;
    quint32 byte = 0;
    do {
        byte = readByte();
        sum += byte;
    } while (byte == 255 && !atEnd());
    return qint32(qMin<qint64>(sum, std::numeric_limits<qint32>::max()));
}

bool BitReader::moreRbspData() const
{
    if (atEnd())
        return false;
    // The position of the last bit equal to 1 in the unit.
    qint64 last = m_size - 1;
    while (last >= 0 && m_data[last] == 0)
        --last;
    if (last < m_byte)
        return false;
    int stopBit = 0; // counted from the least significant bit
    while (((m_data[last] >> stopBit) & 1u) == 0)
        ++stopBit;
    if (last > m_byte)
        return true;
    // Same byte: bits left above the stop bit?
    return m_bitsLeft - 1 > stopBit;
}

void BitReader::skipTrailingBits()
{
    readBit();
    while (m_bitsLeft != 8)
        readBit();
}

} // namespace H264
