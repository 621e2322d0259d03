#pragma once

#include "util/binarysection.h"

#include <QByteArray>
#include <QtEndian>

class QIODevice;

namespace Binary {

//! The outcome of a read: value is 0 whenever ok is false.
template <typename T>
struct Result
{
    bool ok = false;
    T value = T();
};

//! A cursor over a section of a device that reads big- or little-endian
//! integers and byte strings and refuses every read that would cross the end of
//! its section. Readers are values; copies and sub-readers may be used in turn
//! over one device (never from two threads at once).
//!
//! Bytes are read from the device in blocks and kept in a small read-ahead
//! window that copies and sub-readers share, so the per-byte reads the parsers
//! make cost no device call. The device must not change under a reader except
//! by growing at its end.
class Reader
{
public:
    enum Mode { BigEndian = 0, LittleEndian = 1 };

    Reader() = default;
    //! The whole device as it is now, from position 0.
    explicit Reader(QIODevice *device, Mode mode = BigEndian);

    Mode mode() const { return m_mode; }
    QIODevice *device() const { return m_device; }
    const Section &section() const { return m_section; }
    //! Absolute device offset of the next byte.
    qint64 position() const { return m_pos; }
    //! Position inside the section.
    qint64 pos() const { return m_pos - m_section.offset(); }
    qint64 size() const { return m_section.length(); }
    qint64 bytesLeft() const { return m_section.end() - m_pos; }
    bool atEnd() const { return m_pos == m_section.end(); }

    Result<quint8> readByte()
    {
        if (m_pos >= m_windowStart && m_pos < m_fastEnd) {
            const quint8 value = quint8(m_windowData[m_pos - m_windowStart]);
            ++m_pos;
            return {true, value};
        }
        return readByteSlow();
    }
    Result<quint8> readUInt8() { return readByte(); }
    Result<quint16> readUInt16() { return readInteger<quint16>(); }
    Result<quint32> readUInt32() { return readInteger<quint32>(); }
    Result<quint64> readUInt64() { return readInteger<quint64>(); }
    //! Big-endian IEEE 754 double; little-endian readers refuse it.
    Result<double> readDouble64();

    //! n bytes, or an empty array (position unchanged) when the section or the
    //! device holds fewer.
    QByteArray readBytes(int n);

    //! Moves by n bytes, backwards for negative n, never out of the section.
    bool skipBytes(int n);
    //! Moves to the offset inside the section (0 to the length, inclusive).
    bool seek(qint64 offset);
    //! Moves to just after the next occurrence of the pattern; to the section
    //! end (false) when there is none.
    bool matchBytes(const QByteArray &pattern);
    //! Grows the section by n bytes when the device holds them (growing files).
    bool expand(qint64 n);

    //! A reader over [start, start + length) clamped to this reader's section,
    //! positioned at its start.
    Reader createSubReader(qint64 start, qint64 length) const;
    Reader subReaderHere() const { return createSubReader(m_pos, m_section.end() - m_pos); }

private:
    bool inWindow(qint64 n) const { return m_pos >= m_windowStart && m_pos + n <= m_windowStart + m_window.size(); }

    template <typename T>
    Result<T> readInteger()
    {
        constexpr int n = int(sizeof(T));
        if (m_pos >= m_windowStart && m_pos + n <= m_fastEnd) {
            const char *bytes = m_windowData + (m_pos - m_windowStart);
            m_pos += n;
            return {true, m_mode == BigEndian ? qFromBigEndian<T>(bytes) : qFromLittleEndian<T>(bytes)};
        }
        return readIntegerSlow<T>();
    }

    template <typename T>
    Result<T> readIntegerSlow()
    {
        T value = 0;
        for (int k = 0; k < int(sizeof(T)); ++k) {
            const Result<quint8> byte = readByte();
            if (!byte.ok)
                return {};
            if (m_mode == BigEndian)
                value = T(value << 8) | byte.value;
            else
                value |= T(T(byte.value) << (8 * k));
        }
        return {true, value};
    }

    Result<quint8> readByteSlow();
    //! Loads the window at the position with up to the read-ahead size, bounded
    //! by the section end (at least n bytes when the device has them). False
    //! when the device could not be moved.
    bool fill(qint64 n);
    bool seekDevice();
    //! Where the window's bytes or the section end, whichever comes first.
    void updateFastEnd() { m_fastEnd = qMin(m_section.end(), m_windowStart + m_window.size()); }

    Mode m_mode = BigEndian;
    QIODevice *m_device = nullptr;
    Section m_section;
    qint64 m_pos = -1;
    // The read-ahead window: bytes [m_windowStart, m_windowStart + size) of the
    // device. m_fastEnd bounds the reads that need neither the device nor a check
    // of the section end.
    QByteArray m_window;
    const char *m_windowData = nullptr;
    qint64 m_windowStart = 0;
    qint64 m_fastEnd = 0;
};

} // namespace Binary
