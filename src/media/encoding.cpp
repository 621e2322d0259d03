/*
 * Implements the value type that describes a video encoding: its constructors, the rate-dependent
 * code lookup, comparison and the setters with which a copy is completed. The geometry, packing
 * and dominance setters refuse the null encoding with a warning, and without force they keep a
 * value that is already there. They change just the object they are called on, so a copy taken
 * from the registry can be filled in without touching the registered entry.
 */
#include "media/encoding.h"

#include <QDebug>

namespace Media {

namespace {

constexpr Encoding::Family ProRes = 17;
constexpr Encoding::Family H264 = 19;
constexpr Encoding::Family Hevc = 47;
// This is an id, compared with m_id, while the three above are families; other AVC-Intra ids do
// not take ten bits in setBitDepth.
constexpr qint32 AvcHigh422Intra = 1106;

} // namespace

// The one code fills all three slots, so fourcc() gives it at every rate until setFourccs is
// called.
Encoding::Encoding(qint32 id, Family family, QString internalName, QString displayName,
                   const FrameGeometry &geometry, PixelPacking packing, std::optional<qint32> dominance,
                   std::optional<qint32> physicalDominance, const FourCC &fourcc, std::optional<Bitrate> bitrate)
    : m_id(id),
      m_family(family),
      m_internalName(std::move(internalName)),
      m_displayName(std::move(displayName)),
      m_geometry(geometry),
      m_pixelPacking(packing),
      m_dominance(dominance),
      m_physicalDominance(physicalDominance),
      m_fourccs{fourcc, fourcc, fourcc},
      m_bitrate(bitrate)
{
}

Encoding::Encoding(qint32 id, Family family, QString internalName, QString displayName,
                   const FrameGeometry &geometry, PixelPacking packing, std::optional<qint32> dominance,
                   const FourCC &fourcc, std::optional<Bitrate> bitrate)
    : Encoding(id, family, std::move(internalName), std::move(displayName), geometry, packing, dominance,
               std::nullopt, fourcc, bitrate)
{
}

// Has as many parameters as the first constructor; the eighth argument, a FourCC instead of a
// physical dominance, decides the overload.
Encoding::Encoding(qint32 id, Family family, QString internalName, QString displayName,
                   const FrameGeometry &geometry, PixelPacking packing, std::optional<qint32> dominance,
                   const FourCC &fourcc, std::optional<Bitrate> bitrate, std::optional<AspectRatio> aspectRatio)
    : Encoding(id, family, std::move(internalName), std::move(displayName), geometry, packing, dominance,
               std::nullopt, fourcc, bitrate)
{
    m_aspectRatio = aspectRatio;
}

QPair<bool, AspectRatio> Encoding::displayAspectRatio() const
{
    if (m_aspectRatio && m_aspectRatio->isValid())
        return qMakePair(true, *m_aspectRatio);
    const FrameSize active = activeSize();
    const AspectRatio computed = AspectRatio::fromSize(active.width(), active.height());
    if (computed.isValid())
        return qMakePair(true, computed);
    // Reached when the raster gives no valid ratio either: a stored but invalid ratio comes back
    // with true, and no stored ratio with false.
    return present(m_aspectRatio);
}

FourCC Encoding::fourcc(const FrameRate &rate) const
{
    if (rate == FrameRate(25, 1, false))
        return m_fourccs[1];
    // Comparing the two numbers leaves the drop flag out, unlike the test above, which compares
    // whole FrameRate values.
    if (rate.numerator() == 30000 && rate.denominator() == 1001)
        return m_fourccs[2];
    return m_fourccs[0];
}

bool Encoding::exactlyEquals(const Encoding &other) const
{
    if (!isComplete() || !other.isComplete()) {
        qWarning() << "Encoding::exactlyEquals on incomplete encodings";
        return false;
    }
    // Ids alone would match two copies completed with different rasters, so the geometry is
    // compared too.
    return m_id == other.m_id && m_geometry == other.m_geometry;
}

void Encoding::setGeometry(const FrameGeometry &geometry, bool force)
{
    if (isNull()) {
        qWarning() << "Media::Encoding: will not set geometry on null";
        return;
    }
    // Even an equal geometry is refused here, while the dominance setters accept a repeat of the
    // stored value.
    if (!force && !m_geometry.isNull()) {
        qWarning() << "Media::Encoding: will not overwrite geometry for" << m_internalName;
        return;
    }
    m_geometry = geometry;
}

void Encoding::setPixelPacking(PixelPacking packing, bool force)
{
    if (isNull()) {
        qWarning() << "Media::Encoding: will not set pixel packing on null";
        return;
    }
    if (!force && m_pixelPacking != PackingInvalid) {
        qWarning() << "Media::Encoding: will not overwrite pixel packing for" << m_internalName;
        return;
    }
    m_pixelPacking = packing;
}

void Encoding::setDominance(qint32 dominance, bool force)
{
    if (isNull()) {
        qWarning() << "Media::Encoding: will not set dominance on null";
        return;
    }
    if (!force && m_dominance && *m_dominance != dominance) {
        qWarning() << "Media::Encoding: will not overwrite dominance for" << m_internalName;
        return;
    }
    m_dominance = dominance;
}

void Encoding::setPhysicalDominance(qint32 dominance, bool force)
{
    if (isNull()) {
        qWarning() << "Media::Encoding: will not set dominance on null";
        return;
    }
    if (!force && m_physicalDominance && *m_physicalDominance != dominance) {
        qWarning() << "Media::Encoding: will not overwrite physical dominance for" << m_internalName;
        return;
    }
    m_physicalDominance = dominance;
}

bool Encoding::setBitDepth(int bits)
{
    const bool takesTenBits =
        m_family == ProRes || m_family == H264 || m_family == Hevc || m_id == AvcHigh422Intra;
    // Asking for 8 bits returns false and leaves the packing alone; for 10 bits the stored packing
    // is replaced without a force flag.
    if (!takesTenBits || bits != 10)
        return false;
    m_pixelPacking = PackingYuv422p10;
    return true;
}

void Encoding::setFourccs(const FourCC &fallback, const FourCC &at25, const FourCC &at2997)
{
    m_fourccs[0] = fallback;
    m_fourccs[1] = at25;
    m_fourccs[2] = at2997;
}

QDebug operator<<(QDebug debug, const Encoding &encoding)
{
    // Restores the caller's stream settings on return, because noquote() below changes them.
    QDebugStateSaver saver(debug);
    debug << encoding.internalName() << encoding.geometry();
    debug.noquote() << pixelPackingName(encoding.pixelPacking());
    return debug;
}

} // namespace Media
