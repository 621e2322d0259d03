/*
 * Allocates, fills and shares the memory behind pictures. The two allocating constructors check
 * the request, take a block, cut it into planes and build the Picture over them; a refused request
 * or failed allocation leaves a null picture and no block, so callers have to test isNull(). The
 * copy constructor then fills its planes through Picture::convertTo() and plainCopy() through
 * copyPixelsFrom(), while holding() allocates no pixels and keeps the source's own blocks alive.
 */
#include "media/ownedpicture.h"

#include "media/packing.h"

#include <QDebug>

#include <cstring>
#include <limits>

namespace Media {

namespace {

// At 16 bytes a pixel this allows 134,217,727 pixels: 16384 x 8192 is one too many and is refused.
constexpr qint64 MaxBytes = std::numeric_limits<qint32>::max();

//! Frame sizes come from files, decoders and peers: checked before anything is
//! allocated, so that a wrapped 32-bit size never backs a picture.
bool plausible(PixelPacking packing, const FrameGeometry &geometry)
{
    const FrameSize size = geometry.size();
    // PackingInvalid does have an entry in the layout table, but one that ends the process when
    // asked for a size, so it is tested by itself. A packing without an entry must stop here too,
    // since forPacking() is fatal for it.
    if (packing == PackingInvalid || !PackingImpl::hasLayout(packing)) {
        qCWarning(lcPicture).noquote() << "Media::OwnedPicture: unhandled pixel packing" << pixelPackingName(packing);
        return false;
    }
    if (!Picture::acceptsGeometry(geometry, "Media::OwnedPicture"))
        return false;
    // 16 bytes a pixel is the widest layout; 64-bit arithmetic cannot wrap here.
    if (qint64(size.width()) * size.height() * 16 > MaxBytes) {
        qCWarning(lcPicture).noquote() << "Media::OwnedPicture: frame too large" << size;
        return false;
    }
    return true;
}

//! A block of the size asked for, or null (with a warning) when the allocator
//! could not give one.
Mem::BlockPtr allocateBlock(quint32 size)
{
    Mem::BlockPtr block = Mem::Section::allocate(size);
    if (!block || !block->data() || block->size() < size) {
        qCWarning(lcPicture).noquote() << "Media::OwnedPicture: out of memory for" << size << "bytes";
        return {};
    }
    return block;
}

} // namespace

OwnedPicture::OwnedPicture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                           const ColorTable &colorTable)
{
    const FrameSize size = geometry.size();
    if (!plausible(packing, geometry))
        return;
    const Packing layout = PackingImpl::forPacking(packing);
    const int planes = layout.planeCount();
    if (planes == 1) {
        // A packed picture uses the full line length, alignment padding included: 1280 pixels of
        // PackingUyvy10 take 3456 bytes a line, not 3414.
        m_buffer = allocateBlock(layout.fullBytesForPlane(size, 0));
        if (!m_buffer)
            return;
        m_picture = Picture(packing, dominance, physicalDominance, geometry, Mem::Section::whole(m_buffer),
                            int(layout.fullBytesPerLine(size, 0)), colorTable);
    } else if (planes == 3) {
        // The planes lie back to back: for PackingYuv420p at 1920 x 1080 they take 2073600, 518400
        // and 518400 bytes and start at 0, 2073600 and 2592000.
        const quint32 b0 = layout.bytesForPlane(size, 0), b1 = layout.bytesForPlane(size, 1),
                      b2 = layout.bytesForPlane(size, 2);
        m_buffer = allocateBlock(b0 + b1 + b2);
        if (!m_buffer)
            return;
        const Mem::Section whole = Mem::Section::whole(m_buffer);
        m_picture = Picture(packing, dominance, physicalDominance, geometry, whole.mid(0, b0),
                            int(layout.bytesPerLine(size.width(), 0)), whole.mid(b0, b1),
                            int(layout.bytesPerLine(size.width(), 1)), whole.mid(b0 + b1, b2),
                            int(layout.bytesPerLine(size.width(), 2)));
    } else {
        qFatal("Media::OwnedPicture: unexpected plane count");
    }
    if (m_picture.isNull())
        m_buffer.reset();
}

OwnedPicture::OwnedPicture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                           const CodecFrameLayout &layout, const ColorTable &colorTable)
{
    if (!plausible(packing, geometry))
        return;
    const int planes = PackingImpl::forPacking(packing).planeCount();
    if (planes != 1 && planes != 3)
        qFatal("Media::OwnedPicture: unexpected plane count");
    const quint32 total = layout.totalSize();
    const quint32 alignment = layout.alignment();
    // The record comes from a codec library; its offsets and strides must lie
    // inside the buffer it asks for.
    bool sane = total <= MaxBytes && alignment <= 4096;
    // Offsets must not fall from plane to plane, because plane sizes are taken as their
    // differences below; a falling one would wrap to a huge unsigned size.
    for (int p = 0; p < planes && sane; ++p)
        sane = layout.stride(p) > 0 && layout.offset(p) <= total && (p == 0 || layout.offset(p) >= layout.offset(p - 1));
    if (!sane) {
        qCWarning(lcPicture).noquote() << "Media::OwnedPicture: codec layout does not fit its buffer" << total;
        return;
    }
    m_buffer = allocateBlock(total);
    if (!m_buffer)
        return;
    Mem::Section whole = Mem::Section::whole(m_buffer);
    // The first block is used as it is when its address fits. Otherwise a longer one replaces it:
    // alignment 64 adds 63 spare bytes, and if the new block starts 16 past a boundary, 48 are
    // skipped. The limits checked above keep the enlarged size within 32 bits.
    if (alignment != 0 && reinterpret_cast<quintptr>(m_buffer->data()) % alignment != 0) {
        m_buffer = allocateBlock(total + alignment - 1);
        if (!m_buffer)
            return;
        const quint32 skip =
            quint32((alignment - reinterpret_cast<quintptr>(m_buffer->data()) % alignment) % alignment);
        // The planes keep to the size the codec asked for.
        whole = Mem::Section::whole(m_buffer).mid(skip, total);
        qCWarning(lcPicture).noquote() << "Media::OwnedPicture:init: buffer start position aligned to" << alignment << "bytes";
    }
    if (planes == 1) {
        m_picture = Picture(packing, dominance, physicalDominance, geometry, whole, layout.stride(0), colorTable);
    } else {
        const quint32 o0 = layout.offset(0), o1 = layout.offset(1), o2 = layout.offset(2);
        m_picture = Picture(packing, dominance, physicalDominance, geometry, whole.mid(o0, o1 - o0), layout.stride(0),
                            whole.mid(o1, o2 - o1), layout.stride(1), whole.from(o2), layout.stride(2));
    }
    if (m_picture.isNull())
        m_buffer.reset();
}

OwnedPicture::OwnedPicture(const Picture &source)
    : OwnedPicture(source.packing(), source.dominance(), source.physicalDominance(), source.geometry(),
                   source.colorTable())
{
    // The picture is null when the packing or size was refused or memory ran out; there is then
    // nothing to convert into.
    if (m_picture.isNull())
        return;
    Picture::convertTo(m_picture, source);
    m_picture.setAspectRatio(AspectRatio());
}

std::shared_ptr<OwnedPicture> OwnedPicture::sharedCopy(const Picture &source)
{
    return std::make_shared<OwnedPicture>(source);
}

OwnedPicture OwnedPicture::holding(const Picture &source)
{
    OwnedPicture held;
    if (source.isNull() || !source.keepsBufferWhileHeld())
        return held;
    for (int i = 0; i < source.planeCount(); ++i) {
        // lock() gives a reference that keeps the plane's block, or null when the block is already
        // gone; one lost plane makes the whole result null.
        Mem::BlockPtr block = source.plane(i).data().blockRef().lock();
        if (!block)
            return OwnedPicture();
        // Slots 0 and 1 take the blocks of planes 1 and 2, and stay empty for a plane that lies in
        // the first plane's block.
        if (i == 0)
            held.m_buffer = std::move(block);
        else if (block != held.m_buffer)
            held.m_planeBlocks[i - 1] = std::move(block);
    }
    held.m_picture = source;
    return held;
}

OwnedPicture OwnedPicture::plainCopy(const Picture &source)
{
    if (source.isNull())
        return OwnedPicture();
    OwnedPicture copy(source.packing(), source.dominance(), source.physicalDominance(), source.geometry(),
                      source.colorTable());
    // A copy that could not be allocated is null and copyPixelsFrom() refuses it, so it needs no
    // test of its own.
    if (!copy.copyPixelsFrom(source))
        return OwnedPicture();
    return copy;
}

// Strides may differ between the two pictures: copyPixelsFrom() then goes line by line.
bool OwnedPicture::takesPixelsOf(const Picture &source) const
{
    return !isNull() && !source.isNull() && m_picture.packing() == source.packing()
           && m_picture.dominance() == source.dominance()
           && m_picture.physicalDominance() == source.physicalDominance()
           && m_picture.geometry() == source.geometry() && m_picture.planeCount() == source.planeCount();
}

bool OwnedPicture::copyPixelsFrom(const Picture &source)
{
    if (!takesPixelsOf(source))
        return false;
    for (int i = 0; i < source.planeCount(); ++i) {
        const Plane &from = source.plane(i);
        const Plane &to = m_picture.plane(i);
        const uchar *s = from.data().constData();
        uchar *d = to.data().data();
        if (!s || !d)
            return false;
        const int lines = qMin(from.lineCount(), to.lineCount());
        const int bytes = qMin(qMin(from.lineBytes(), to.lineBytes()), qMin(from.stride(), to.stride()));
        if (lines <= 0 || bytes <= 0)
            continue;
        // With equal strides one copy takes the whole plane, padding between lines included, but
        // stops after the last line's pixels, as the buffer may end there: 1080 lines of 1920
        // bytes at stride 2048 make 1080 x 2048 - 128 = 2211712 bytes.
        if (from.stride() == to.stride()) {
            memcpy(d, s, size_t(lines) * size_t(to.stride()) - size_t(to.stride() - bytes));
            continue;
        }
        for (int line = 0; line < lines; ++line)
            memcpy(d + qint64(line) * to.stride(), s + qint64(line) * from.stride(), size_t(bytes));
    }
    m_picture.setColorTable(source.colorTable());
    m_picture.setAspectRatio(source.aspectRatio());
    m_picture.setYcbcrMatrix(source.ycbcrMatrix());
    return true;
}

// Starts at the block's first byte, which lies ahead of plane 0 by the bytes skipped when a codec
// buffer had to be aligned.
Mem::Section OwnedPicture::wholeBuffer() const
{
    return m_buffer ? Mem::Section::whole(m_buffer) : Mem::Section();
}

Plane OwnedPicture::plane(int index) const
{
    if (index < 0 || index > 2)
        qFatal("Media::OwnedPicture: unexpected plane");
    return m_picture.plane(index);
}

} // namespace Media
