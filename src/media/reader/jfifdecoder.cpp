/*
 * Decodes packets of JPEG data through Qt's JPEG reader into 32-bit pictures. The encoding's
 * dominance picks the path in decode(): a progressive packet is read as one image, while any other
 * is split at the end of its first JPEG and the two images are woven into one frame. The result
 * waits in m_output, backed by the pixels of m_image, and m_ready tells hasPicture() that it has
 * not been taken. Each packet stands alone, so a failed one leaves no picture and does not affect
 * the next.
 */
#include "media/reader/jfifdecoder.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

namespace Media {

namespace {

constexpr int Progressive = 1;
constexpr int TopFieldFirst = 3;
// A frame larger than this is refused before Qt allocates it.
constexpr int MaxImageMegapixels = 256;

// Bytes of the JPEG image that starts at `start` (SOI to EOI), or -1 when
// its markers do not lead to an end.
int jpegLength(const QByteArray &bytes, int start)
{
    const int n = bytes.size();
    auto at = [&bytes](int i) { return uchar(bytes[i]); };
    // At least the two bytes of the start marker must be present, so the smallest image accepted
    // is FF D8 FF D9: the scan starts at 2, meets D9 and returns 4.
    if (start < 0 || start + 1 >= n || at(start) != 0xFF || at(start + 1) != 0xD8)
        return -1;
    int i = start + 2;
    while (i + 1 < n) {
        if (at(i) != 0xFF)
            return -1;
        const uchar marker = at(i + 1);
        // A marker may be preceded by extra FF fill bytes; stepping a single byte keeps the last
        // FF paired with its marker code.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return i + 2 - start;
        // These markers have no length field, so reading one after them would take unrelated bytes
        // for a size.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            return -1;
        const int length = at(i + 2) << 8 | at(i + 3);
        // The length counts its own two bytes, so less than 2 is damage. A segment FF E0 00 10 has
        // length 16 and moves the scan on by 18.
        if (length < 2)
            return -1;
        i += 2 + length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed zero nor a restart.
        while (i + 1 < n) {
            if (at(i) == 0xFF) {
                const uchar next = at(i + 1);
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    i += 2;
                    continue;
                }
                if (next != 0xFF)
                    break;
            }
            ++i;
        }
    }
    return -1;
}

QImage readJpeg(const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    if (bytes.isEmpty() || !device.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&device, "JPG");
    const QSize size = reader.size();
    // The product is taken in 64 bits so that large dimensions cannot wrap past the limit. 16384 x
    // 16384 is exactly 268435456 pixels and still passes.
    if (size.isValid() && qint64(size.width()) * size.height() > qint64(MaxImageMegapixels) * 1024 * 1024)
        return QImage();
    QImage image = reader.read();
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

JfifDecoder::JfifDecoder(const Encoding &encoding)
    : VideoDecoder(encoding)
{
}

int JfifDecoder::initialize()
{
    return Ready;
}

int JfifDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    // Clearing the old result first means that a packet failing below cannot be reported with the
    // previous frame's picture.
    m_keeper.reset();
    m_output = Picture();
    m_ready = false;
    const Encoding encoding = effectiveEncoding();
    const QPair<bool, qint32> dominance = encoding.dominance();
    const int d = dominance.first ? dominance.second : 0;
    const QByteArray bytes = packet.toByteArray();
    if (d == Progressive) {
        m_image = readJpeg(bytes);
        if (!m_image.isNull()) {
            const Picture image = Picture::fromQImage(m_image, m_keeper);
            m_output = Picture(image.packing(), Progressive, 0, image.geometry(), image.plane(0).data(),
                               image.plane(0).stride(), ColorTable());
        }
    } else {
        // The first field's exact length is needed because the second JPEG is read from the byte
        // after it. If the markers lead to no end, neither field is read.
        const int firstLength = jpegLength(bytes, 0);
        const QImage first = firstLength > 0 ? readJpeg(bytes.left(firstLength)) : QImage();
        const QImage second = first.isNull() ? QImage() : readJpeg(bytes.mid(firstLength));
        if (first.isNull()) {
            qWarning() << "JfifDecoder: failed to load first field";
        } else if (second.isNull()) {
            qWarning() << "JfifDecoder: failed to load second field";
        } else {
            Mem::BlockPtr firstKeeper, secondKeeper;
            const Picture fieldA = Picture::fromQImage(first, firstKeeper);
            const Picture fieldB = Picture::fromQImage(second, secondKeeper);
            const FrameSize size = encoding.frameSize();
            // The frame takes its size from the encoding, not from the JPEGs. A size out of range
            // leaves m_output null, which ends in DecodeError below.
            if (size.width() > 0 && size.height() > 0 && size.width() <= 16384 && size.height() <= 16384) {
                m_image = QImage(size.width(), size.height(), QImage::Format_RGB32);
                // A new QImage has undefined pixels; black is what shows on any line the weaving
                // does not write.
                m_image.fill(Qt::black);
                const Picture frame = Picture::fromQImage(m_image, m_keeper);
                m_output = Picture(frame.packing(), d, 0, frame.geometry(), frame.plane(0).data(),
                                   frame.plane(0).stride(), ColorTable());
                // The fields are stored in time order, so for every dominance other than top-first
                // the second image is passed as the first argument.
                if (d == TopFieldFirst)
                    Picture::weaveFields(m_output, fieldA, fieldB);
                else
                    Picture::weaveFields(m_output, fieldB, fieldA);
            }
        }
    }
    if (m_output.isNull()) {
        qWarning() << "JfifDecoder::decodeSomeData: Failed to decode data";
        m_keeper.reset();
        // The packet is reported as used up on failure too, so the caller moves past it instead of
        // offering the same bytes again.
        used = int(packet.size());
        return DecodeError;
    }
    m_ready = true;
    used = int(packet.size());
    return Ready;
}

// Nothing is held back between packets, so there is nothing to drain.
bool JfifDecoder::flush()
{
    return true;
}

bool JfifDecoder::hasPicture() const
{
    return m_ready && !m_output.isNull();
}

Picture JfifDecoder::takePicture()
{
    m_ready = false;
    return m_output;
}

void JfifDecoder::reset()
{
    m_ready = false;
    m_output = Picture();
}

} // namespace Media
