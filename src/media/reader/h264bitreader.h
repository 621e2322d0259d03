#pragma once

#include <QtGlobal>

namespace H264 {

//! The bit cursor of the H.264 header readers: most significant bit first,
//! over bytes the caller keeps. Past the end every bit reads as 0 and the
//! cursor still advances, so a truncated unit reads as zeros and never
//! touches memory outside the data.
class BitReader
{
public:
    BitReader(const uchar *data, qint64 size);

    //! n bits (n up to 32) as an unsigned value; n below 1 gives 0.
    quint32 readBits(int n);
    //! 8 bits; a whole byte is taken at once at a byte boundary inside the data.
    quint32 readByte();
    //! ue(v); reading at or past the end gives 0.
    quint32 readUe();
    //! se(v), from the ue(v) code k: (k + 1) / 2 for odd k, -(k / 2) for even k.
    qint32 readSe();
    //! The SEI type and size coding: bytes summed while the byte read is 255.
    qint32 readFfCoded();
    //! more_rbsp_data(): data remains before the unit's last bit equal to 1.
    bool moreRbspData() const;
    bool isByteAligned() const { return m_bitsLeft == 8; }
    //! Consumes the stop bit and the zero bits up to the next byte boundary.
    void skipTrailingBits();

    bool atEnd() const { return m_byte >= m_size; }
    //! Whole bytes that remain from the current position.
    qint64 bytesLeft() const { return m_byte < m_size ? m_size - m_byte : 0; }

private:
    quint32 readBit();

    const uchar *m_data;
    qint64 m_size;
    qint64 m_byte = 0;
    int m_bitsLeft = 8;
};

} // namespace H264
