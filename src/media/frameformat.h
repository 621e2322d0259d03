#pragma once

#include "media/aspectratio.h"
#include "media/fielddominance.h"
#include "media/framerate.h"
#include "media/framesize.h"
#include "media/pixelpacking.h"

#include <QMetaType>
#include <QRect>
#include <QString>

class QDataStream;
class QDebug;

namespace Media {

//! Size, rate, packing, field order, aspect ratio and display rectangle of a
//! video format, with the name it gives itself (a preset's such as "pal" or
//! "1080i@25", or one made from height, scan and rate).
class FrameFormat
{
public:
    static constexpr int NoPreset = 28;

    FrameFormat() = default;
    FrameFormat(FieldDominance dominance, int physicalDominance, const FrameRate &rate, int width, int height,
                const AspectRatio &aspectRatio, PixelPacking packing);
    //! A preset: the rate comes from a one-hot rate code, the name is kept.
    FrameFormat(int preset, const QString &name, FieldDominance dominance, int physicalDominance, int rateCode,
                int width, int height, const AspectRatio &aspectRatio, PixelPacking packing);

    FieldDominance dominance() const { return m_dominance; }
    int physicalDominance() const { return m_physicalDominance; }
    const FrameRate &rate() const { return m_rate; }
    PixelPacking packing() const { return m_packing; }
    int preset() const { return m_preset; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const QString &name() const { return m_name; }

    //! Sets width and height and makes the display rectangle the whole frame.
    void setFrameSize(const FrameSize &size);
    //! The size when both sides are positive, else the null size.
    FrameSize frameSize() const;
    const QRect &displayRect() const { return m_displayRect; }
    void setDisplayRect(const QRect &rect) { m_displayRect = rect; }
    FrameSize displaySize() const;
    const AspectRatio &aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(const AspectRatio &ratio) { m_aspectRatio = ratio; }

    bool isInterlaced() const { return isInterlacedDominance(m_dominance); }
    bool isProgressive() const { return isProgressiveDominance(m_dominance); }

    //! Takes the name and id of the first preset of equal size and rate whose
    //! dominance or physical dominance agrees; true when the format is a preset.
    bool matchPreset();
    //! Tight bytes of one plane; 0 with a warning for a plane the packing lacks.
    quint32 planeStorageSize(int plane) const;
    //! Bytes of a frame at the given bits per sample.
    quint32 storageSize(int bits) const;

    //! Compares frame size, dominance, packing and rate only.
    bool operator==(const FrameFormat &other) const;
    bool operator!=(const FrameFormat &other) const { return !(*this == other); }

private:
    friend QDataStream &operator>>(QDataStream &stream, FrameFormat &format);
    void nameItself();

    FieldDominance m_dominance = DominanceUndefined;
    qint32 m_physicalDominance = 0;
    FrameRate m_rate;
    PixelPacking m_packing = PackingInvalid;
    qint32 m_preset = NoPreset;
    qint32 m_width = 0;
    qint32 m_height = 0;
    AspectRatio m_aspectRatio;
    QRect m_displayRect;
    QString m_name;
};

//! "PAL", "NTSC", "1080i25", "UHDp59.94" ...; "Unknown" or "Invalid" otherwise.
QString videoStandardName(const FrameFormat &format);

QDataStream &operator<<(QDataStream &stream, const FrameFormat &format);
//! Reads the versioned form and the older one without a display rectangle;
//! name, preset, physical dominance and aspect ratio are left as they were.
QDataStream &operator>>(QDataStream &stream, FrameFormat &format);
QDebug operator<<(QDebug debug, const FrameFormat &format);

} // namespace Media

Q_DECLARE_METATYPE(Media::FrameFormat)
