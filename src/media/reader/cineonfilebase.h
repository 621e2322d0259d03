#pragma once

#include "media/ownedpicture.h"

#include <QByteArray>

#include <array>

class QIODevice;

namespace Cineon {

//! Base of the DPX and Cineon readers: the 2048-byte header block read as it
//! lies in the file, header values swapped on access when the file's byte
//! order is not the machine's, and the 10-bit RGB reader both formats share.
//! Every size taken from a header is checked against the file before
//! anything is allocated or read.
class CineonFileBase
{
public:
    static constexpr int HeaderBytes = 2048;
    enum TableMode { Linear = 2, PrintingDensity = 3 };

    explicit CineonFileBase(QIODevice *device);
    virtual ~CineonFileBase();
    CineonFileBase(const CineonFileBase &) = delete;
    CineonFileBase &operator=(const CineonFileBase &) = delete;

    virtual quint32 width() const = 0;
    virtual quint32 height() const = 0;
    //! Bytes of one stored line.
    virtual quint64 bytesPerLine() const = 0;
    virtual quint8 bitDepth() const = 0;
    //! Right shifts that bring the red, green and blue 10-bit values of a
    //! 32-bit word to bit 0.
    virtual std::array<quint8, 3> componentShifts() const = 0;

    //! The 10-bit RGB image as 8-bit `bgra` through the table of the mode.
    Media::OwnedPicture read10BitRGB(int tableMode);
    //! The 1024-entry table of a mode.
    static std::array<quint8, 1024> table(int tableMode);

    bool byteSwap() const { return m_byteSwap; }

protected:
    //! Reads the header block, or as much of it as lies before the image
    //! data; false (with a warning) when fewer than `required` bytes are there.
    bool readHeader(const char *className, int required);
    //! True when the field lies inside the header the file really has (some
    //! writers start the image data before the end of the 2048-byte block).
    bool has(int offset, int size) const { return offset + size <= m_headerEnd; }
    quint8 u8(int offset) const;
    quint32 u32(int offset) const;
    float r32(int offset) const;
    //! True when the file holds `bytes` bytes from its current position.
    bool holds(quint64 bytes, const char *what) const;
    //! Reads exactly `bytes` bytes; false (with a warning) on a short read.
    bool readExactly(uchar *into, qint64 bytes, const char *what);

    QIODevice *m_device;
    bool m_byteSwap = false;
    QByteArray m_header;
    int m_headerEnd = 0;
};

} // namespace Cineon
