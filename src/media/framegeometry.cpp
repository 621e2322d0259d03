/*
 * Builds padded frame layouts, measures the active area and carries a geometry through data
 * streams and debug output. The constructor that takes bounds stores them unchecked, so
 * activeSize() guards its own subtraction and the stream reader refuses an area that leaves the
 * frame. Writer and reader must keep one field order: size, left, right, top, bottom.
 */
#include "media/framegeometry.h"

#include <QDataStream>
#include <QDebug>

#include <limits>

namespace Media {

FrameGeometry::FrameGeometry(const FrameSize &size)
    : m_size(size), m_left(0), m_right(size.width()), m_top(0), m_bottom(size.height())
{
}

FrameGeometry FrameGeometry::withExtraWidth(const FrameSize &size, int n)
{
    return FrameGeometry(FrameSize(size.width() + n, size.height()), 0, size.width(), 0, size.height());
}

FrameGeometry FrameGeometry::withTopLines(const FrameSize &size, int n)
{
    return FrameGeometry(FrameSize(size.width(), size.height() + n), 0, size.width(), n, size.height() + n);
}

FrameSize FrameGeometry::activeSize() const
{
    // Widening to 64 bits first keeps extreme bounds from overflowing before the range test.
    const qint64 width = qint64(m_right) - m_left;
    const qint64 height = qint64(m_bottom) - m_top;
    const qint64 most = std::numeric_limits<int>::max();
    if (width > most || height > most || width < -most || height < -most) {
        qWarning() << "FrameGeometry::activeSize: active area out of range:" << *this;
        return FrameSize();
    }
    // A negative difference that fits an int passes the test above; the FrameSize constructor then
    // warns and gives the null size.
    return FrameSize(int(width), int(height));
}

FrameGeometry FrameGeometry::withSize(const FrameSize &size) const
{
    // The bounds are carried over as they are, not clipped to the new size.
    return FrameGeometry(size, m_left, m_right, m_top, m_bottom);
}

QDataStream &operator<<(QDataStream &stream, const FrameGeometry &geometry)
{
    return stream << geometry.size() << qint32(geometry.left()) << qint32(geometry.right())
                  << qint32(geometry.top()) << qint32(geometry.bottom());
}

QDataStream &operator>>(QDataStream &stream, FrameGeometry &geometry)
{
    FrameSize size;
    qint32 left = 0, right = 0, top = 0, bottom = 0;
    stream >> size >> left >> right >> top >> bottom;
    // A short read resets the target, so the caller never sees a half-filled geometry.
    if (stream.status() != QDataStream::Ok) {
        geometry = FrameGeometry();
        return stream;
    }
    // The null geometry is written as six -1 values, so this one combination must pass although it
    // fails the bounds test. Empty areas, with left == right or top == bottom, pass that test too.
    const bool unset = left == -1 && right == -1 && top == -1 && bottom == -1;
    const bool inside = !size.isNull() && 0 <= left && left <= right && right <= size.width() && 0 <= top
        && top <= bottom && bottom <= size.height();
    if (!(size.isNull() && unset) && !inside) {
        qWarning() << "FrameGeometry: refused active area from stream:" << size.width() << size.height() << left
                   << right << top << bottom;
        stream.setStatus(QDataStream::ReadCorruptData);
        geometry = FrameGeometry();
        return stream;
    }
    geometry = FrameGeometry(size, left, right, top, bottom);
    return stream;
}

QDebug operator<<(QDebug debug, const FrameGeometry &geometry)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("%1x%2").arg(geometry.size().width()).arg(geometry.size().height())
                    << QStringLiteral("[%1-%2 x %3-%4]")
                           .arg(geometry.left())
                           .arg(geometry.right())
                           .arg(geometry.top())
                           .arg(geometry.bottom());
    return debug;
}

} // namespace Media
