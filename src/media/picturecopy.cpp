// Copies between pictures of one packing: rectangles, active areas, fields.

#include "media/packing.h"
#include "media/picture.h"
#include "media/pixeltransfer.h"

namespace Media {

namespace {

// True when the active area is as wide as the frame, so lines can be copied whole without working
// out column offsets.
bool wholeLines(const Picture &p)
{
    return p.activeSize().width() == p.frameSize().width();
}

//! One row of bytes at a byte offset of a plane, bounded by the plane.
Mem::Section row(const Plane &plane, int line, int offset, int bytes)
{
    return plane.data().mid(quint32(qint64(line) * plane.stride() + offset), quint32(qMax(0, bytes)));
}

void weavePlane(const Plane &dest, int destTop, const Plane &first, int firstTop, const Plane &second, int secondTop,
                int rows, int bytes)
{
    for (int i = 0; i < rows; ++i) {
        row(dest, destTop + 2 * i, 0, bytes).setFrom(row(first, firstTop + i, 0, bytes));
        row(dest, destTop + 2 * i + 1, 0, bytes).setFrom(row(second, secondTop + i, 0, bytes));
    }
}

} // namespace

// Tops and height count lines of plane 0, and left and width count pixels, also for chroma;
// copyPlaneRect() turns the columns into bytes for each plane. The picture's descriptive members
// follow the pixels.
void Picture::copyRect(Picture &destination, const Picture &source, int destinationTop, int destinationLeft,
                       int sourceTop, int sourceLeft, int height, int width)
{
    copyPlaneRect(destination, source, 0, destinationTop, destinationLeft, sourceTop, sourceLeft, height, width);
    if (!source.m_planes[1].isNull() && !source.m_planes[2].isNull()) {
        const int chromaLines = source.m_planes[1].lineCount();
        const int r = chromaLines > 0 ? source.m_planes[0].lineCount() / chromaLines : 0;
        if (r > 0)
            for (int p = 1; p <= 2; ++p)
                copyPlaneRect(destination, source, p, destinationTop / r, destinationLeft, sourceTop / r, sourceLeft,
                              height / r, width);
    }
    destination.m_dominance = source.m_dominance;
    destination.m_aspectRatio = source.m_aspectRatio;
    destination.m_colorTable = source.m_colorTable;
    destination.m_reserved = source.m_reserved;
    if (source.m_matrix >= 0) // a matrix the decoder knew follows the pixels
        destination.m_matrix = source.m_matrix;
}

// Takes one of three routes: whole lines, the packed kernel for a source column inside a block, or
// a copy by byte offsets. A null picture or a failed bounds check returns silently, so the caller
// gets no sign that nothing was copied.
void Picture::copyPlaneRect(Picture &destination, const Picture &source, int plane, int destinationTop,
                            int destinationLeft, int sourceTop, int sourceLeft, int height, int width)
{
    if (source.isNull() || destination.isNull())
        return;
    const Plane &to = destination.m_planes[plane];
    const Plane &from = source.m_planes[plane];
    // On this route the left positions and the width are not looked at.
    if (wholeLines(destination) && wholeLines(source)) {
        Plane::copyLines(to, destinationTop, from, sourceTop, height);
        return;
    }
    const Packing sourceLayout = PackingImpl::forPacking(source.m_packing);
    const int block = sourceLayout.pixelsPerBlock(plane);
    if (sourceLayout.hasBlocks() && block > 0 && sourceLeft % block != 0) {
        // Only the Matrox layout lands here: its blocks are 16 pixels in 40 bytes.
        // The kernel reads and writes raw lines, so both planes are checked first.
        const int blocks = (width / 2) / 8;
        const int firstBlock = sourceLeft / 16;
        // A start inside a block makes the source span one block more than is written. With
        // sourceLeft 8 and width 704 there are 44 blocks, lastBlock is (4 + 352 - 1) / 8 = 44, and
        // the source line must hold 45 * 40 = 1800 bytes. The destination at column 0 needs 1760.
        const int lastBlock = firstBlock + qMax(0, ((sourceLeft / 2) % 8 + blocks * 8 - 1) / 8);
        const int sourceBytes = (lastBlock + 1) * 40;
        const int destBytes = (qMax(0, destinationLeft) / 16 + blocks) * 40;
        if (sourceLeft < 0 || !from.covers(sourceTop, height, 0, sourceBytes)
            || !to.covers(destinationTop, height, 0, destBytes))
            return;
        transferPackedRect(source.frameSize().width(), source.frameSize().height(), width, height, sourceTop,
                           sourceLeft, destinationTop, destinationLeft, from.stride(), to.stride(),
                           from.data().constData(), to.data().data());
        return;
    }
    const Packing destLayout = PackingImpl::forPacking(destination.m_packing);
    // Each side's column becomes a byte offset through its own layout, while the number of bytes
    // to copy follows the source's.
    Plane::copyRectInBands(to, destinationTop, int(destLayout.bytesPerLine(destinationLeft, plane)), from, sourceTop,
                           int(sourceLayout.bytesPerLine(sourceLeft, plane)), height,
                           int(sourceLayout.bytesPerLine(width, plane)));
}

void Picture::copyActiveArea(Picture &destination, const Picture &source)
{
    const FrameGeometry &d = destination.m_geometry, &s = source.m_geometry;
    copyRect(destination, source, d.top(), d.left(), s.top(), s.left(), s.bottom() - s.top(), s.right() - s.left());
}

// The line choice applies just when the source's active area is taller than the destination's;
// otherwise the arguments are ignored and the active area is copied. Negative arguments stand for
// defaults: the source's active top and the destination's active height.
void Picture::copyActiveLines(Picture &destination, const Picture &source, int firstSourceLine, int lineCount)
{
    const FrameGeometry &d = destination.m_geometry, &s = source.m_geometry;
    const int sourceHeight = s.bottom() - s.top();
    const int destHeight = d.bottom() - d.top();
    if (sourceHeight > destHeight) {
        const int count = lineCount >= 0 ? lineCount : destHeight;
        const int first = firstSourceLine >= 0 ? firstSourceLine : s.top();
        if (first + count <= sourceHeight) {
            copyRect(destination, source, d.top(), d.left(), first, s.left(), count, s.right() - s.left());
            return;
        }
    }
    copyActiveArea(destination, source);
}

// Plane 0 is always processed; the chroma planes are skipped where the source has none, as in
// packed formats.
void Picture::extractField(Picture &destination, const Picture &source, bool firstField)
{
    for (int p = 0; p < 3; ++p) {
        if (p > 0 && source.m_planes[p].isNull())
            continue;
        Plane::copyField(destination.m_planes[p], source.m_planes[p], firstField);
    }
}

// The first field alone supplies the packing, row count and width, so the second must match it.
// Packings without a case leave the destination unchanged.
void Picture::weaveFields(Picture &destination, const Picture &firstField, const Picture &secondField)
{
    const int rows = firstField.activeSize().height();
    const int width = firstField.activeSize().width();
    const int destTop = destination.m_geometry.top();
    const int firstTop = firstField.m_geometry.top(), secondTop = secondField.m_geometry.top();
    switch (firstField.m_packing) {
    case PackingRgba:
    case PackingBgra:
        weavePlane(destination.m_planes[0], destTop, firstField.m_planes[0], firstTop, secondField.m_planes[0],
                   secondTop, rows, width * 4);
        break;
    case PackingYuv444p:
        // In 4:4:4 the three planes have equal dimensions, so the same tops, rows and width serve
        // each of them.
        for (int p = 0; p < 3; ++p)
            weavePlane(destination.m_planes[p], destTop, firstField.m_planes[p], firstTop, secondField.m_planes[p],
                       secondTop, rows, width);
        break;
    default:
        break;
    }
}

} // namespace Media
