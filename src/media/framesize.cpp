/*
 * Validates, streams and prints frame sizes; withHeight() and the stream reader both build their
 * result through the constructor, which turns a negative side into the null size.
 */
#include "media/framesize.h"

#include <QDataStream>
#include <QDebug>

namespace Media {

FrameSize::FrameSize(int width, int height)
{
    if (width < 0 || height < 0) {
        qWarning() << "FrameSize: constructing with bad size" << width << height;
        // Leaving before the assignments keeps both members at -1, so 720x-1 becomes fully null,
        // not half set.
        return;
    }
    m_width = width;
    m_height = height;
}

FrameSize FrameSize::withHeight(int height) const
{
    if (isNull()) {
        qWarning() << "FrameSize::withHeight on null";
        return FrameSize();
    }
    return FrameSize(m_width, height);
}

QDataStream &operator<<(QDataStream &stream, const FrameSize &size)
{
    return stream << qint32(size.width()) << qint32(size.height());
}

QDataStream &operator>>(QDataStream &stream, FrameSize &size)
{
    qint32 width = 0;
    qint32 height = 0;
    stream >> width >> height;
    // The null pair is caught first because the constructor would warn about it.
    size = (width == -1 && height == -1) ? FrameSize() : FrameSize(width, height);
    return stream;
}

QDebug operator<<(QDebug debug, const FrameSize &size)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    return debug;
}

} // namespace Media
