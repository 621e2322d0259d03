#pragma once

#include <QMetaType>

#include <QtGlobal>

class QDataStream;
class QDebug;

namespace Media {

//! Width and height of a frame; (-1, -1) is the null size and no other
//! negative value is ever stored.
class FrameSize
{
public:
    FrameSize() = default;
    //! A negative width or height logs a warning and gives the null size.
    FrameSize(int width, int height);

    static FrameSize hd1080() { return FrameSize(1920, 1080); }
    static FrameSize hd720() { return FrameSize(1280, 720); }
    static FrameSize ntsc() { return FrameSize(720, 480); }
    static FrameSize pal() { return FrameSize(720, 576); }
    static FrameSize uhd() { return FrameSize(3840, 2160); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isNull() const { return m_width == -1 && m_height == -1; }
    FrameSize withHeight(int height) const;

    bool isHd1080() const { return (m_width == 1920 || m_width == 1440) && m_height == 1080; }
    bool isHd720() const { return (m_width == 1280 || m_width == 960) && m_height == 720; }
    bool isNtsc() const
    {
        return m_width == 720 && (m_height == 480 || m_height == 486 || m_height == 496 || m_height == 512);
    }
    bool isPal() const { return m_width == 720 && (m_height == 576 || m_height == 592 || m_height == 608); }
    bool isWiderThanHd() const { return m_width > 1920; }

    bool operator==(const FrameSize &other) const { return m_width == other.m_width && m_height == other.m_height; }
    bool operator!=(const FrameSize &other) const { return !(*this == other); }

private:
    qint32 m_width = -1;
    qint32 m_height = -1;
};

QDataStream &operator<<(QDataStream &stream, const FrameSize &size);
//! (-1, -1) reads as the null size silently; any other negative value warns.
QDataStream &operator>>(QDataStream &stream, FrameSize &size);
QDebug operator<<(QDebug debug, const FrameSize &size);

} // namespace Media

Q_DECLARE_METATYPE(Media::FrameSize)
