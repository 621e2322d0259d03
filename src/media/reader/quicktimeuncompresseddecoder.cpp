/*
 * Turns uncompressed packets into pictures: the first packet for which a strategy is found fixes
 * that strategy and allocates the output picture, and later packets go through the same pair.
 * decode() compares the packet's size with the strategy's before letting it write into m_output,
 * then raises m_ready; takePicture() lowers it and hands out the picture. That picture refers to
 * m_output's memory, so it must be used or copied before the next decode() overwrites it.
 */
#include "media/reader/quicktimeuncompresseddecoder.h"

#include "media/fielddominance.h"
#include "util/rational.h"

#include <QDebug>

namespace Media {

namespace {

// Bytes in one line of pixels, or 0 for a packing not listed. PackingUyvy10 stores 6 pixels in 16
// bytes, so 1920 pixels take 1920 * 16 / 6 = 5120 bytes; multiplying before dividing keeps the
// truncation to the final result.
quint64 lineBytesOf(PixelPacking packing, quint64 width)
{
    switch (packing) {
    case PackingUyvy422: return width * 2;
    case PackingRgb: return width * 3;
    case PackingRgba:
    case PackingArgb:
    case PackingBgra:
    case PackingRgbAja10: return width * 4;
    case PackingUyvy10: return width * 16 / 6;
    default: return 0;
    }
}

bool copiesDirectly(PixelPacking packing)
{
    return packing == PackingUyvy422 || packing == PackingRgb || packing == PackingRgba || packing == PackingArgb
        || packing == PackingBgra || packing == PackingRgbAja10;
}

//! The packet is the picture's one plane as it is.
class DirectCopyStrategy : public QuicktimeUncompressedDecoderStrategy
{
public:
    explicit DirectCopyStrategy(const Encoding &encoding) : m_encoding(encoding) {}

    PixelPacking pixelPacking() const override { return m_encoding.pixelPacking(); }
    quint32 expectedByteCount() const override
    {
        const quint64 bytes = lineBytesOf(m_encoding.pixelPacking(), quint64(qMax(0, m_encoding.frameSize().width())))
                            * quint64(qMax(0, m_encoding.frameSize().height()));
        // A size beyond 32 bits becomes 0, which no non-empty packet matches, so decode() refuses
        // the packet.
        return bytes > 0xFFFFFFFFu ? 0 : quint32(bytes);
    }
    bool decode(Picture &output, const Mem::Section &data) override
    {
        Mem::Section plane = output.plane(0).data();
        return plane.setFrom(data);
    }

private:
    Encoding m_encoding;
};

//! `uyvy10` lines stored `extra` pixels wider than the picture: converted
//! whole to 8-bit 4:4:4, then the picture's area is copied out.
class Uyvy10BitCropStrategy : public QuicktimeUncompressedDecoderStrategy
{
public:
    Uyvy10BitCropStrategy(const Encoding &encoding, int extra)
        : m_geometry(FrameGeometry::withExtraWidth(encoding.frameSize(), extra))
        , m_scratch(PackingYuv444p, 1, 0, m_geometry, ColorTable())
    {
    }

    PixelPacking pixelPacking() const override { return PackingYuv444p; }
    quint32 expectedByteCount() const override
    {
        return quint32(quint64(m_geometry.size().height()) * lineBytesOf(PackingUyvy10, quint64(m_geometry.size().width())));
    }
    bool decode(Picture &output, const Mem::Section &data) override
    {
        // The same line length as in expectedByteCount(), which the decoder has already compared
        // with the packet, so all lines at this stride lie inside the data.
        const int stride = int(lineBytesOf(PackingUyvy10, quint64(m_geometry.size().width())));
        const Picture stored(PackingUyvy10, 1, 0, m_geometry, data, stride, ColorTable());
        Picture::convertTo(m_scratch.picture(), stored);
        Picture::copyActiveArea(output, m_scratch.picture());
        return true;
    }

private:
    // Must stay declared before m_scratch, whose constructor reads it: members are built in order
    // of declaration.
    FrameGeometry m_geometry;
    OwnedPicture m_scratch;
};

} // namespace

QuicktimeUncompressedDecoderStrategy::~QuicktimeUncompressedDecoderStrategy() = default;

QuicktimeUncompressedDecoder::QuicktimeUncompressedDecoder(const Encoding &encoding)
    : VideoDecoder(encoding)
{
}

QuicktimeUncompressedDecoder::~QuicktimeUncompressedDecoder() = default;

int QuicktimeUncompressedDecoder::initialize()
{
    return Ready;
}

std::unique_ptr<QuicktimeUncompressedDecoderStrategy>
QuicktimeUncompressedDecoder::chooseStrategy(const Encoding &encoding, quint32 packetSize)
{
    const PixelPacking packing = encoding.pixelPacking();
    if (copiesDirectly(packing))
        return std::make_unique<DirectCopyStrategy>(encoding);
    if (packing != PackingUyvy10) {
        qWarning() << "QuicktimeUncompressedDecoder: unexpected pixel packing" << pixelPackingName(packing);
        return nullptr;
    }
    // The stored width is worked back from the packet. For a 1280x720 picture, a packet of 2488320
    // bytes has 3456 bytes a line, and 3456 * 6 / 16 = 1296 pixels, so 16 are extra. Exact
    // fractions make a size that is not whole lines of whole pixels fail instead of being rounded.
    const int h = encoding.frameSize().height();
    const int w = encoding.frameSize().width();
    const Rational lineBytes = h > 0 ? Rational(qint64(packetSize), qint64(h)) : Rational::invalid();
    const Rational storedWidth = lineBytes.isInteger() ? lineBytes * Rational(6, 16) : Rational::invalid();
    const qint64 extra = storedWidth.isInteger() ? qint64(storedWidth.toInt()) - w : -1;
    if (!storedWidth.isInteger() || extra < 0 || extra > 100) {
        qWarning() << "QuicktimeUncompressedDecoder: unexpected byte count" << packetSize << "for" << encoding;
        return nullptr;
    }
    if (extra == 0)
        return std::make_unique<DirectCopyStrategy>(encoding);
    return std::make_unique<Uyvy10BitCropStrategy>(encoding, int(extra));
}

int QuicktimeUncompressedDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    // Set before the checks, so a refused packet counts as used up too.
    used = int(packet.size());
    if (!m_strategy) {
        m_strategy = chooseStrategy(encoding(), packet.size());
        if (!m_strategy)
            return DecodeError;
        const Encoding e = encoding();
        const QPair<bool, qint32> dominance = e.dominance();
        const QPair<bool, qint32> physical = e.physicalDominance();
        m_output = OwnedPicture(m_strategy->pixelPacking(), pictureDominance(dominance),
                                physical.first ? physical.second : 0, e.geometry(), ColorTable());
    }
    // Cleared before the size check, so that a failed packet does not leave the previous picture
    // on offer.
    m_ready = false;
    if (packet.size() != m_strategy->expectedByteCount()) {
        qWarning() << "QuicktimeUncompressedDecoder: unexpected size" << packet.size() << "expected"
                   << m_strategy->expectedByteCount();
        return DecodeError;
    }
    Picture output = m_output.picture();
    if (!m_strategy->decode(output, packet))
        return DecodeError;
    m_ready = true;
    return Ready;
}

bool QuicktimeUncompressedDecoder::flush()
{
    // Nothing is held back, as decode() finishes a picture within the call.
    return true;
}

bool QuicktimeUncompressedDecoder::hasPicture() const
{
    return m_ready;
}

Picture QuicktimeUncompressedDecoder::takePicture()
{
    m_ready = false;
    return m_output.picture();
}

// Drops the pending picture but keeps the strategy and the buffer, so packets after a reset must
// still have the size chosen before it.
void QuicktimeUncompressedDecoder::reset()
{
    m_ready = false;
}

} // namespace Media
