#pragma once

#include <QMetaType>

#include "media/framesize.h"

class QDataStream;
class QDebug;

namespace Media {

//! A stored frame size and the active area inside it (left and top
//! inclusive, right and bottom exclusive). The null geometry has the null
//! size and all four bounds -1.
class FrameGeometry
{
public:
    FrameGeometry() = default;
    //! The whole frame active.
    explicit FrameGeometry(const FrameSize &size);
    FrameGeometry(const FrameSize &size, int left, int right, int top, int bottom)
        : m_size(size), m_left(left), m_right(right), m_top(top), m_bottom(bottom)
    {
    }

    static FrameGeometry fromSize(int width, int height) { return FrameGeometry(FrameSize(width, height)); }
    //! A frame n samples wider than the picture, padded on the right.
    static FrameGeometry withExtraWidth(const FrameSize &size, int n);
    //! A frame n lines taller than the picture, the extra lines above it.
    static FrameGeometry withTopLines(const FrameSize &size, int n);
    FrameGeometry withSize(const FrameSize &size) const;

    const FrameSize &size() const { return m_size; }
    int left() const { return m_left; }
    int right() const { return m_right; }
    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    //! (right − left) × (bottom − top); an area that is no size (negative, or
    //! wider than an int) warns and gives the null size.
    FrameSize activeSize() const;
    bool isNull() const { return m_size.isNull(); }

    bool operator==(const FrameGeometry &other) const
    {
        return m_size == other.m_size && m_left == other.m_left && m_right == other.m_right
            && m_top == other.m_top && m_bottom == other.m_bottom;
    }
    bool operator!=(const FrameGeometry &other) const { return !(*this == other); }

private:
    FrameSize m_size;
    qint32 m_left = -1;
    qint32 m_right = -1;
    qint32 m_top = -1;
    qint32 m_bottom = -1;
};

QDataStream &operator<<(QDataStream &stream, const FrameGeometry &geometry);
//! Takes the null geometry, or a size with an active area inside it; anything
//! else warns, sets ReadCorruptData and gives the null geometry.
QDataStream &operator>>(QDataStream &stream, FrameGeometry &geometry);
QDebug operator<<(QDebug debug, const FrameGeometry &geometry);

} // namespace Media

Q_DECLARE_METATYPE(Media::FrameGeometry)
