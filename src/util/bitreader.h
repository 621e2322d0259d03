#pragma once

#include "util/binaryreader.h"
#include "util/memsection.h"

#include <QBuffer>

#include <memory>

namespace Binary {

//! Reads bit fields, most significant bit first, from the bytes of a memory
//! section. It does not keep the section's block alive: the caller does.
class BitReader
{
public:
    explicit BitReader(const Mem::Section &section);
    virtual ~BitReader();

    BitReader(const BitReader &) = delete;
    BitReader &operator=(const BitReader &) = delete;

    //! n bits (at most 32); n <= 0 gives {true, 0}.
    Result<quint32> readBits(int n);
    //! n bits (at most 64); n <= 0 gives {true, 0}.
    Result<quint64> readBits64(int n);
    bool skipBits(int n);
    //! Whole bytes consumed.
    qint64 bytePosition() const;
    //! Drops the rest of the current byte, then moves to just after the next
    //! occurrence of the pattern.
    bool matchBytes(const QByteArray &pattern);

private:
    template <typename T>
    Result<T> read(int n);

    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<Reader> m_reader;
    quint8 m_current = 0;
    int m_bitsLeft = 0;
};

} // namespace Binary
