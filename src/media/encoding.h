#pragma once

#include "media/aspectratio.h"
#include "media/bitrate.h"
#include "media/fourcc.h"
#include "media/framegeometry.h"
#include "media/framerate.h"
#include "media/pixelpacking.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QDataStream;
class QDebug;

namespace Media {

//! Names one video essence encoding: its family and variant, the raster it
//! is stored in, its pixel packing and field order, the four-character codes
//! that label it and the nominal figures readers match on. Registered
//! encodings are resolved by id; readers complete their copy with the
//! guarded setters. Family 0 is the null encoding.
class Encoding
{
public:
    using Family = qint32;

    Encoding() = default;
    Encoding(qint32 id, Family family, QString internalName, QString displayName, const FrameGeometry &geometry,
             PixelPacking packing, std::optional<qint32> dominance, std::optional<qint32> physicalDominance,
             const FourCC &fourcc, std::optional<Bitrate> bitrate);
    Encoding(qint32 id, Family family, QString internalName, QString displayName, const FrameGeometry &geometry,
             PixelPacking packing, std::optional<qint32> dominance, const FourCC &fourcc,
             std::optional<Bitrate> bitrate);
    Encoding(qint32 id, Family family, QString internalName, QString displayName, const FrameGeometry &geometry,
             PixelPacking packing, std::optional<qint32> dominance, const FourCC &fourcc,
             std::optional<Bitrate> bitrate, std::optional<AspectRatio> aspectRatio);

    qint32 id() const { return m_id; }
    Family family() const { return m_family; }
    const QString &internalName() const { return m_internalName; }
    const QString &displayName() const { return m_displayName; }
    FrameGeometry geometry() const { return m_geometry; }
    FrameSize frameSize() const { return m_geometry.size(); }
    FrameSize activeSize() const { return m_geometry.activeSize(); }
    PixelPacking pixelPacking() const { return m_pixelPacking; }
    QPair<bool, qint32> dominance() const { return present(m_dominance); }
    QPair<bool, qint32> physicalDominance() const { return present(m_physicalDominance); }
    const FourCC &fourcc1() const { return m_fourccs[0]; }
    const FourCC &fourcc2() const { return m_fourccs[1]; }
    const FourCC &fourcc3() const { return m_fourccs[2]; }
    QPair<bool, Bitrate> bitrate() const { return present(m_bitrate); }
    QPair<bool, qint32> frameSampleSize() const { return present(m_frameSampleSize); }
    QPair<bool, qint32> orientation() const { return present(m_orientation); }
    //! The stored ratio alone; displayAspectRatio also derives one from the raster.
    QPair<bool, AspectRatio> explicitAspectRatio() const { return present(m_aspectRatio); }
    qint32 colorRange() const { return m_colorRange; }

    //! The explicit ratio when set and valid, else the ratio of the active size.
    QPair<bool, AspectRatio> displayAspectRatio() const;
    //! Slot 2 at exactly 25/1, slot 3 at 30000/1001 (either drop flag), else slot 1.
    FourCC fourcc(const FrameRate &rate) const;

    bool isNull() const { return m_family == 0; }
    bool isComplete() const { return m_family != 0 && !m_geometry.isNull() && m_pixelPacking != PackingInvalid; }
    //! Same id and same geometry; false with a warning when either is incomplete.
    bool exactlyEquals(const Encoding &other) const;
    bool operator==(const Encoding &other) const { return m_id == other.m_id; }
    bool operator!=(const Encoding &other) const { return m_id != other.m_id; }

    // Guarded setters: refused on the null encoding, and (unless forced) where
    // a value is already there.
    void setGeometry(const FrameGeometry &geometry, bool force);
    void setPixelPacking(PixelPacking packing, bool force);
    void setDominance(qint32 dominance, bool force);
    void setPhysicalDominance(qint32 dominance, bool force);
    //! Ten bits turn ProRes, H.264, HEVC and AVC High 422 Intra into yuv422p10.
    bool setBitDepth(int bits);

    void setAspectRatio(const AspectRatio &ratio) { m_aspectRatio = ratio; }
    void setOrientation(qint32 orientation) { m_orientation = orientation; }
    void setColorRange(qint32 range) { m_colorRange = range; }
    void setDisplayName(QString name) { m_displayName = std::move(name); }
    //! For the catalogue: the codes at 25 and 29.97 fps beside the default one.
    void setFourccs(const FourCC &fallback, const FourCC &at25, const FourCC &at2997);
    void setFrameSampleSize(qint32 bytes) { m_frameSampleSize = bytes; }

    // The registry of every known encoding, built on first use.
    static Encoding fromId(qint32 id);
    static QList<Encoding> all();
    static QStringList familyNames();
    //! The family's name, or an empty text for a family without one.
    static QString familyName(Family family);

private:
    template<typename T>
    static QPair<bool, T> present(const std::optional<T> &value)
    {
        return qMakePair(value.has_value(), value.value_or(T()));
    }

    qint32 m_id = 0;
    Family m_family = 0;
    QString m_internalName;
    QString m_displayName;
    FrameGeometry m_geometry;
    PixelPacking m_pixelPacking = PackingInvalid;
    std::optional<qint32> m_dominance;
    std::optional<qint32> m_physicalDominance;
    FourCC m_fourccs[3];
    std::optional<Bitrate> m_bitrate;
    std::optional<qint32> m_frameSampleSize;
    std::optional<AspectRatio> m_aspectRatio;
    std::optional<qint32> m_orientation;
    qint32 m_colorRange = 0;
};

//! The id and the geometry (28 bytes); the rest comes back from the registry.
QDataStream &operator<<(QDataStream &stream, const Encoding &encoding);
//! Resolves the id through the registry; unknown ids and complete entries
//! read with another geometry give the null encoding with a warning.
QDataStream &operator>>(QDataStream &stream, Encoding &encoding);
QDebug operator<<(QDebug debug, const Encoding &encoding);

} // namespace Media

Q_DECLARE_METATYPE(Media::Encoding)
