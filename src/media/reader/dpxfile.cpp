/*
 * Reads a DPX image into a picture, along with its encoding and timecode. load() reads the header,
 * settles the byte order and moves to the image data; the descriptor then decides between
 * loadRGB() and loadYUV(), which read on from that position. Header fields are fetched by byte
 * offset, and those of the film and television headers may be absent, so timecode() asks has()
 * before reading them.
 */
#include "media/reader/dpxfile.h"

#include "media/encodings.h"

#include <QDebug>
#include <QIODevice>
#include <QtEndian>

#include <vector>

namespace Cineon {

namespace {

// Byte offsets from the start of the file. The first three header sections end at 1664, so the
// last three fields lie in the film and television headers.
enum Offset {
    ImageDataOffset = 4,
    PixelsPerLine = 772,
    LinesPerElement = 776,
    Descriptor1 = 800,
    Transfer1 = 801,
    BitSize1 = 803,
    EndOfLinePadding1 = 812,
    FilmFrameRate = 1724,
    TimeCode = 1920,
    TelevisionRate = 1940,
};

// 268435456 pixels. Even at 6 bytes a pixel a frame stays below 2 GiB, and width and height fit an
// int.
constexpr quint64 MaxPixels = quint64(1) << 28;

const struct
{
    const char *name;
    int size;
} sections[] = {{"DPXFileInfo", 768},
                {"ImageInfo", 640},
                {"DPXImageOrientation", 256},
                {"DPXMotionPictureFilmHeader", 256},
                {"DPXTelevisionHeader", 128}};

// Written as a negation, so NaN passes: an unset field of all ones reads as NaN, and the decision
// is left to the null test of the frame rate.
bool plausibleRate(float rate)
{
    return !(rate < 0.0f || rate > 1000.0f);
}

} // namespace

quint32 DPXFile::width() const
{
    return u32(PixelsPerLine);
}

quint32 DPXFile::height() const
{
    return u32(LinesPerElement);
}

quint8 DPXFile::bitDepth() const
{
    return u8(BitSize1);
}

// For 10-bit RGB 1920 wide this is 1920 * 4 = 7680 bytes; for 10-bit Y'CbCr it is 320 groups of
// 16, so 5120. Padding as large as a pixel or larger, such as an unset field of all ones, counts
// as none. Unknown layouts give 0.
quint64 DPXFile::bytesPerLine() const
{
    const quint8 descriptor = u8(Descriptor1);
    if (descriptor == Rgb) {
        const quint32 b = bitDepth() == 10 ? 4 : bitDepth() == 16 ? 6 : 3;
        const quint32 padding = u32(EndOfLinePadding1);
        return quint64(width()) * b + (padding < b ? padding : 0);
    }
    if (descriptor == CbYCrY && bitDepth() == 10)
        return quint64(width() / 6) * 16;
    return 0;
}

// Three 10-bit components fill a 32-bit word from the top, which leaves bits 0 and 1 over.
std::array<quint8, 3> DPXFile::componentShifts() const
{
    return {22, 12, 2};
}

// Once the header is read, the timecode is filled in even if the picture comes back empty, so
// success has to be judged by the picture.
Media::OwnedPicture DPXFile::load(Media::ImageFileInfo &info)
{
    for (const auto &section : sections)
        qDebug() << section.name << section.size;
    if (!readHeader("DPXFile::load:", EndOfLinePadding1 + 4))
        return Media::OwnedPicture();
    // The magic number is the only hint of the byte order, so this comes before any field is used.
    m_byteSwap = qFromLittleEndian<quint32>(m_header.constData()) != Magic;
    // The film and television headers are there only when the image data starts after them.
    m_headerEnd = int(qMin<quint32>(quint32(m_headerEnd), u32(ImageDataOffset)));
    Media::OwnedPicture picture;
    if (!m_device->seek(u32(ImageDataOffset))) {
        qWarning() << "DPXFile::load: failed to seek";
    } else if (u8(Descriptor1) == Rgb) {
        picture = loadRGB(u8(Transfer1));
        switch (bitDepth()) {
        case 8: info.encoding = Media::Encodings::dpx_rgb_8(); break;
        case 10: info.encoding = Media::Encodings::dpx_rgb_10(); break;
        case 16: info.encoding = Media::Encodings::dpx_rgb_16(); break;
        default: qWarning() << "No encoding for bit depth" << bitDepth(); break;
        }
    } else if (u8(Descriptor1) == CbYCrY) {
        if (bitDepth() == 10)
            picture = loadYUV();
        else
            qWarning() << "DPXFile::loadYUV() bit-depth unsupported";
        info.encoding = Media::Encodings::dpx_yuv_10();
    } else {
        qWarning() << "DPXFile::load: is unsupported colour format";
    }
    info.timecode = timecode();
    return picture;
}

// The film rate is preferred, and the television rate is asked only when that one is null. Without
// a rate there is no timecode.
Media::Timecode DPXFile::timecode() const
{
    if (!has(FilmFrameRate, 4))
        return Media::Timecode();
    const float film = r32(FilmFrameRate);
    if (!plausibleRate(film))
        return Media::Timecode();
    Media::FrameRate rate = Media::FrameRate::fromDouble(double(film));
    if (rate.isNull() && has(TelevisionRate, 4)) {
        const float tv = r32(TelevisionRate);
        if (!plausibleRate(tv))
            return Media::Timecode();
        rate = Media::FrameRate::fromDouble(double(tv));
    }
    if (rate.isNull())
        return Media::Timecode();
    const quint32 code = has(TimeCode, 4) ? u32(TimeCode) : 0xFFFFFFFFu;
    // A code with its top bit set, such as the all ones of an absent field, counts as missing and
    // gives frame 0 at the rate found.
    return qint32(code) >= 0 ? Media::Timecode::fromBcd(code, rate) : Media::Timecode::fromFrames(0, rate);
}

Media::OwnedPicture DPXFile::loadRGB(int transfer)
{
    const int depth = bitDepth();
    if (depth == 10)
        return read10BitRGB(transfer == 3 ? PrintingDensity : Linear);
    if (depth != 8 && depth != 16)
        return Media::OwnedPicture();
    const quint32 w = width(), h = height();
    const quint64 sampleBytes = depth == 8 ? 1 : 2;
    const quint64 bytes = quint64(w) * h * 3 * sampleBytes;
    if (w == 0 || h == 0 || quint64(w) * h > MaxPixels) {
        qWarning() << "DPXFile::loadRGB: refusing a frame of" << w << "x" << h;
        return Media::OwnedPicture();
    }
    // Asked before the picture is made, so a refused size costs no memory.
    if (!holds(bytes, "DPXFile::loadRGB:"))
        return Media::OwnedPicture();
    Media::OwnedPicture picture(depth == 8 ? Media::PackingRgb : Media::PackingRgb16, 1, 0,
                                Media::FrameGeometry::fromSize(int(w), int(h)), Media::ColorTable());
    Mem::Section buffer = picture.wholeBuffer();
    if (buffer.size() < bytes || !buffer.data())
        return Media::OwnedPicture();
    uchar *data = buffer.data();
    if (!readExactly(data, qint64(bytes), "DPXFile::loadRGB:"))
        return Media::OwnedPicture();
    // The picture wants little-endian samples, so both bytes of each are exchanged in place.
    if (depth == 16 && m_byteSwap) {
        for (quint64 i = 0; i < bytes; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    return picture;
}

Media::OwnedPicture DPXFile::loadYUV()
{
    const quint32 w = width(), h = height();
    if (w == 0 || h == 0 || quint64(w) * h > MaxPixels) {
        qWarning() << "DPXFile::loadYUV: refusing a frame of" << w << "x" << h;
        return Media::OwnedPicture();
    }
    // Six pixels take four 32-bit words: 1920x1080 gives 345600 groups, or 5529600 bytes. Groups
    // are counted over the whole image, not line by line.
    const quint64 groups = quint64(w) * h / 6;
    if (!holds(groups * 16, "DPXFile::loadYUV:"))
        return Media::OwnedPicture();
    std::vector<uchar> packed(size_t(groups * 16));
    if (!readExactly(packed.data(), qint64(packed.size()), "DPXFile::loadYUV:"))
        return Media::OwnedPicture();
    Media::OwnedPicture picture(Media::PackingRgb16, 1, 0, Media::FrameGeometry::fromSize(int(w), int(h)),
                                Media::ColorTable());
    Mem::Section buffer = picture.wholeBuffer();
    // Up to five pixels after the last whole group are never written below and stay black.
    buffer.zero();
    uchar *out = buffer.data();
    // A group becomes 6 pixels of 3 samples of 2 bytes, 36 bytes in all.
    if (!out || buffer.size() < groups * 6 * 6)
        return Media::OwnedPicture();
    const uchar *in = packed.data();
    for (quint64 g = 0; g < groups; ++g, in += 16) {
        int c[12];
        for (int word = 0; word < 4; ++word) {
            const quint32 v = qFromBigEndian<quint32>(in + 4 * word);
            c[3 * word] = int((v >> 22) & 0x3FF);
            c[3 * word + 1] = int((v >> 12) & 0x3FF);
            c[3 * word + 2] = int((v >> 2) & 0x3FF);
        }
        // Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5
        const int ys[6] = {c[1], c[3], c[5], c[7], c[9], c[11]};
        for (int p = 0; p < 6; ++p) {
            // Two neighbouring pixels share their colour: pixel 3 is in pair 1 and uses c[4] and
            // c[6] with its own luma c[7].
            const int pair = p / 2;
            const float y = ys[p] / 1023.0f;
            // 512 means no colour, so a grey pixel gets u = v = 0 and three samples equal to its
            // luma.
            const float u = (c[4 * pair] - 512) / 1023.0f;
            const float v = (c[4 * pair + 2] - 512) / 1023.0f;
            const int rgb[3] = {int((y + 1.403f * v) * 1023.0f), int((y - 0.344f * u - 0.714f * v) * 1023.0f),
                                int((y + 1.77f * u) * 1023.0f)};
            for (int k = 0; k < 3; ++k) {
                // Strong colours can leave the 10-bit range in either direction.
                const int value = qBound(0, rgb[k], 1023);
                // Widens 10 bits to 16 by repeating the top bits below: 1023 becomes 65535 and 512
                // becomes 32800, so full white stays full white.
                qToLittleEndian<quint16>(quint16(value << 6 | value >> 4), out);
                out += 2;
            }
        }
    }
    return picture;
}

} // namespace Cineon
