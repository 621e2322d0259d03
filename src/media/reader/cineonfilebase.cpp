/*
 * Reads the header into memory once, then serves fields from that copy by byte offset in the
 * file's byte order. A subclass calls readHeader, sets m_byteSwap, and leaves the device at the
 * first image byte before it calls read10BitRGB, which reads on from there line by line. The
 * picture reader gets size, line length and bit positions through the subclass's virtual
 * functions, and returns a null picture on any refusal or short read.
 */
#include "media/reader/cineonfilebase.h"

#include <QDebug>
#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace Cineon {

namespace {

// Pictures larger than this many pixels are refused before any allocation.
constexpr quint64 MaxPixels = quint64(1) << 28;

} // namespace

CineonFileBase::CineonFileBase(QIODevice *device)
    : m_device(device)
{
}

CineonFileBase::~CineonFileBase() = default;

bool CineonFileBase::readHeader(const char *className, int required)
{
    if (!m_device->seek(0)) {
        qWarning() << className << "failed to seek";
        return false;
    }
    m_header = m_device->read(HeaderBytes);
    if (m_header.size() < required) {
        qWarning() << className << "header too short:" << m_header.size() << "bytes";
        return false;
    }
    // Taken before the padding, so has() can still tell a stored field from a zero filled in
    // below. The padding keeps the accessors inside the array for offsets within the block.
    m_headerEnd = m_header.size();
    // Fields past the end of what was read read as zero.
    m_header.append(QByteArray(HeaderBytes - m_header.size(), '\0'));
    return true;
}

quint8 CineonFileBase::u8(int offset) const
{
    return quint8(m_header[offset]);
}

quint32 CineonFileBase::u32(int offset) const
{
    const uchar *p = reinterpret_cast<const uchar *>(m_header.constData()) + offset;
    // The flag selects big-endian and its absence little-endian, whatever the machine's own order
    // is.
    return m_byteSwap ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

float CineonFileBase::r32(int offset) const
{
    const quint32 bits = u32(offset);
    float value;
    // The bits are copied because reading an integer through a float pointer is undefined
    // behaviour in C++.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool CineonFileBase::holds(quint64 bytes, const char *what) const
{
    // Negative when the position lies past the end; that must be tested before the cast, which
    // would turn it into a huge count.
    const qint64 left = m_device->size() - m_device->pos();
    if (left >= 0 && bytes <= quint64(left))
        return true;
    qWarning() << what << "image data of" << bytes << "bytes is larger than the" << left << "bytes left in the file";
    return false;
}

bool CineonFileBase::readExactly(uchar *into, qint64 bytes, const char *what)
{
    const qint64 read = m_device->read(reinterpret_cast<char *>(into), bytes);
    if (read == bytes)
        return true;
    qWarning() << what << "short read:" << read << "of" << bytes << "bytes";
    return false;
}

std::array<quint8, 1024> CineonFileBase::table(int tableMode)
{
    std::array<quint8, 1024> t{};
    if (tableMode == Linear) {
        // The factor is 1/1024, so 512 gives 127.5, rounded to 128, and 1023 gives 254.75, rounded
        // to 255.
        for (int i = 0; i < 1024; ++i)
            t[size_t(i)] = quint8(qRound(i * 0.0009765625 * 255));
        return t;
    }
    const double gamma = 0.35294117647058826;
    // The gain makes the curve meet both ends: code 95 comes to 0 and code 685 to 255. In between,
    // 385 lies 300 steps below 685, so the power of ten is -1 and the result is about 77.2, stored
    // as 77. Modes other than Linear all use this curve.
    const double gain = 255.0 / (1.0 - std::pow(std::pow(10.0, -1.9666666666666668), gamma));
    for (int i = 0; i < 1024; ++i) {
        if (i < 95)
            t[size_t(i)] = 0;
        else if (i >= 685)
            t[size_t(i)] = 255;
        else
            t[size_t(i)] = quint8(qRound(gain * std::pow(std::pow(10.0, (i - 685) * 0.0033333333333333335), gamma)
                                         - (gain - 255.0)));
    }
    return t;
}

Media::OwnedPicture CineonFileBase::read10BitRGB(int tableMode)
{
    const quint32 w = width(), h = height();
    const quint64 lineBytes = bytesPerLine();
    // These limits also keep lineBytes * h below from overflowing: at most 2^24 times 2^28, which
    // is 2^52.
    if (w == 0 || h == 0 || quint64(w) * h > MaxPixels || lineBytes < quint64(w) * 4 || lineBytes > (1u << 24)) {
        qWarning() << "CineonFileBase::read10BitRGB: refusing a frame of" << w << "x" << h << "with lines of"
                   << lineBytes << "bytes";
        return Media::OwnedPicture();
    }
    if (!holds(lineBytes * h, "CineonFileBase::read10BitRGB:"))
        return Media::OwnedPicture();
    const std::array<quint8, 1024> t = table(tableMode);
    const std::array<quint8, 3> shifts = componentShifts();
    Media::OwnedPicture picture(Media::PackingBgra, 1, 0, Media::FrameGeometry::fromSize(int(w), int(h)),
                                Media::ColorTable());
    const Media::Plane plane = picture.plane(0);
    std::vector<uchar> line(static_cast<size_t>(lineBytes));
    for (quint32 y = 0; y < h; ++y) {
        // Takes the whole stored line with its padding, so the device stands at the next line
        // afterwards.
        if (!readExactly(line.data(), qint64(lineBytes), "CineonFileBase::read10BitRGB:"))
            return Media::OwnedPicture();
        uchar *out = plane.line(int(y)).data();
        if (!out)
            return Media::OwnedPicture();
        const uchar *in = line.data();
        for (quint32 x = 0; x < w; ++x, in += 4, out += 4) {
            const quint32 word = m_byteSwap ? qFromBigEndian<quint32>(in) : qFromLittleEndian<quint32>(in);
            // Shifts come in red, green, blue order but the output bytes are blue, green, red,
            // hence the reversed index. With shifts 22, 12 and 2, the word 0xFFC00000 has red 1023
            // and the others 0.
            out[0] = t[(word >> shifts[2]) & 0x3FF];
            out[1] = t[(word >> shifts[1]) & 0x3FF];
            out[2] = t[(word >> shifts[0]) & 0x3FF];
            out[3] = 0xFF;
        }
    }
    return picture;
}

} // namespace Cineon
