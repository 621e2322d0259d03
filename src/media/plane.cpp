/*
 * Views a block of memory as lines a fixed stride apart and copies whole lines, rectangles or one
 * field between two such views. init() sets the geometry that line() and covers() turn into byte
 * ranges. Most copies go through line() sections, while copyField() uses raw pointers and so asks
 * covers() first.
 */
#include "media/plane.h"

#include "media/bandparams.h"
#include "media/bandpool.h"

#include <QDebug>

#include <cstring>

namespace Media {

namespace {

void copyLine(Mem::Section to, const Mem::Section &from)
{
    to.setFrom(from);
}

} // namespace

void Plane::init(const Mem::Section &data, int stride, int lineBytes)
{
    m_data = data;
    m_stride = stride;
    m_lineBytes = lineBytes;
    // The members are already set here, so a bad stride is only reported; returning early also
    // keeps the modulo below from dividing by zero.
    if (stride <= 0) {
        if (data.size() > 0)
            qWarning() << "Media::Plane: stride" << stride << "gives no lines";
        return;
    }
    if (data.size() % quint32(stride) != 0)
        qWarning() << "Media::Plane: fractional number of lines" << data.size() << stride;
}

Plane Plane::withLineBytes(int lineBytes) const
{
    Plane p;
    p.init(m_data, m_stride, lineBytes);
    return p;
}

Mem::Section Plane::line(int index) const
{
    return m_data.mid(quint32(qint64(index) * m_stride), quint32(qMax(0, m_lineBytes)));
}

bool Plane::covers(int first, int count, int offset, int bytes) const
{
    // An empty area counts as covered wherever it lies, even in a null plane.
    if (count <= 0 || bytes <= 0)
        return true;
    if (first < 0 || offset < 0 || m_stride <= 0 || m_data.isNull())
        return false;
    const qint64 end = qint64(first + count - 1) * m_stride + offset + bytes;
    return (count == 1 || qint64(offset) + bytes <= m_stride) && end <= qint64(m_data.size());
}

void Plane::copy(const Plane &dest, const Plane &source)
{
    copyLines(dest, 0, source, 0, source.lineCount());
}

void Plane::copyLines(const Plane &dest, int destFirst, const Plane &source, int sourceFirst, int count)
{
    // The destination's line width cuts each source line, so a wider source loses its tail.
    for (int i = 0; i < count; ++i)
        copyLine(dest.line(destFirst + i), source.line(sourceFirst + i).left(quint32(qMax(0, dest.m_lineBytes))));
}

void Plane::copyRectInBands(const Plane &dest, int destLine, int destOffset, const Plane &source, int sourceLine,
                            int sourceOffset, int lineCount, int byteCount)
{
    const quint32 bytes = quint32(qMax(0, byteCount));
    const int bands = BandPool::limitBands(BandPool::bandCount(lineCount), qint64(lineCount) * qMax(0, byteCount));
    // Each band adds its first line to both start lines, so bands write separate destination
    // lines.
    BandPool::instance().run(lineCount, bands, [&](int first, int count) {
        const CopyParams p{destLine + first, destOffset, sourceLine + first, sourceOffset, count, byteCount};
        for (int j = 0; j < p.lineCount; ++j) {
            const Mem::Section from = source.line(p.sourceFirstLine + j).mid(quint32(p.sourceByteOffset), bytes);
            copyLine(dest.line(p.destFirstLine + j).mid(quint32(p.destByteOffset), bytes), from);
        }
    });
}

void Plane::copyField(const Plane &dest, const Plane &source, bool even)
{
    const uchar *s = source.m_data.constData();
    uchar *d = dest.m_data.data();
    // A negative width would pass covers() and become a huge size_t in memcpy.
    if (!s || !d || dest.m_lineBytes <= 0)
        return;
    const int lines = dest.lineCount();
    // Every line is checked against both planes: a source shorter than twice
    // the destination stops the copy instead of reading past its memory.
    for (int i = 0; i < lines; ++i) {
        const int sl = 2 * i + (even ? 0 : 1);
        if (!source.covers(sl, 1, 0, dest.m_lineBytes) || !dest.covers(i, 1, 0, dest.m_lineBytes))
            break;
        std::memcpy(d + qint64(i) * dest.m_stride, s + qint64(sl) * source.m_stride, size_t(dest.m_lineBytes));
    }
}

} // namespace Media
