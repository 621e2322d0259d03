#include "util/jpegheader.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace Util {

namespace {

// Cameras put their EXIF, profile and preview segments ahead of the frame;
// a frame later than this is taken as one whose scans were not reached.
constexpr int PeekBytes = 1 << 20;

int byteAt(const QByteArray &bytes, int at) { return uchar(bytes.at(at)); }

int wordAt(const QByteArray &bytes, int at) { return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1); }

bool isFrame(int marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }

bool isProgressive(int marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

// A frame header's fields, from its segment (the bytes after the length).
bool readFrame(const QByteArray &bytes, int at, int length, JpegHeader *header)
{
    if (length < 6)
        return false;
    const int height = wordAt(bytes, at + 1);
    const int width = wordAt(bytes, at + 3);
    const int components = byteAt(bytes, at + 5);
    if (width == 0 || height == 0 || components == 0 || components > JpegHeader::MaxComponents || length < 6 + 3 * components)
        return false;
    header->width = width;
    header->height = height;
    header->components = components;
    for (int c = 0; c < components; ++c) {
        const int factors = byteAt(bytes, at + 6 + 3 * c + 1);
        header->horizontal[c] = factors >> 4;
        header->vertical[c] = factors & 0xF;
        if (header->horizontal[c] < 1 || header->horizontal[c] > 4 || header->vertical[c] < 1
            || header->vertical[c] > 4) {
            return false;
        }
    }
    return true;
}

} // namespace

qint64 JpegHeader::coefficientBytes(const QSize &declared) const
{
    if (frameUnread && declared.isValid())
        return qint64(declared.width()) * declared.height() * MaxComponents * 2;
    if (!isValid() || !wholeCoefficients)
        return 0;
    const int maxHorizontal = *std::max_element(horizontal, horizontal + components);
    const int maxVertical = *std::max_element(vertical, vertical + components);
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const auto blocks = [](qint64 side, int factor, int maxFactor) {
            const qint64 samples = (side * factor + maxFactor - 1) / maxFactor;
            const qint64 count = (samples + 7) / 8;
            return (count + factor - 1) / factor * factor;
        };
        bytes += blocks(width, horizontal[c], maxHorizontal) * blocks(height, vertical[c], maxVertical) * 64 * 2;
    }
    return bytes;
}

JpegHeader peekJpegHeader(QIODevice *device)
{
    if (!device || !device->peek(2).startsWith("\xFF\xD8"))
        return JpegHeader();
    const QByteArray bytes = device->peek(PeekBytes);
    JpegHeader header;
    int at = 2;
    while (at < bytes.size()) {
        // The decoder skips stray bytes to the next marker, and any number of
        // fill bytes may stand before one.
        while (at < bytes.size() && byteAt(bytes, at) != 0xFF)
            ++at;
        while (at < bytes.size() && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= bytes.size())
            break;
        const int marker = byteAt(bytes, at++);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD8 || marker == 0xD9 || at + 2 > bytes.size())
            break;
        const int length = wordAt(bytes, at);
        if (length < 2 || at + length > bytes.size())
            break;
        if (isFrame(marker)) {
            if (header.isValid() || !readFrame(bytes, at + 2, length - 2, &header))
                return JpegHeader();
            header.wholeCoefficients = isProgressive(marker);
        } else if (marker == 0xDA) {
            if (header.isValid() && length > 2 && byteAt(bytes, at + 2) < header.components)
                header.wholeCoefficients = true;
            return header;
        }
        at += length;
    }
    // The first scan lies beyond what was peeked, or the segments before it
    // do not read: whether the decode keeps every coefficient is not known.
    if (header.isValid())
        header.wholeCoefficients = true;
    else if (bytes.size() == PeekBytes)
        header.frameUnread = true;
    return header;
}

} // namespace Util
