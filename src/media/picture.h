#pragma once

#include "media/aspectratio.h"
#include "media/colormatrix.h"
#include "media/colortable.h"
#include "media/framegeometry.h"
#include "media/pixelpacking.h"
#include "media/plane.h"

#include <QImage>
#include <QLoggingCategory>

class QDebug;

namespace Media {

class FrameFormat;

Q_DECLARE_LOGGING_CATEGORY(lcPicture)
Q_DECLARE_LOGGING_CATEGORY(lcPictureDecimate)
Q_DECLARE_LOGGING_CATEGORY(lcPictureScale)

//! A decoded video frame: packing, field order, geometry, palette, aspect
//! ratio and up to three plane views. It owns no pixel memory; copies share
//! the planes' blocks.
class Picture
{
public:
    //! The largest frame width or height a picture takes. Sizes come from
    //! files, decoders and peers; every constructor refuses larger ones.
    static constexpr int MaxDimension = 32767;

    Picture();
    //! A packed picture over existing memory.
    Picture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
            Mem::Section data, int stride, ColorTable colorTable);
    //! A planar picture over existing memory.
    Picture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
            Mem::Section data0, int stride0, Mem::Section data1, int stride1, Mem::Section data2, int stride2);
    //! Packing, dominances and aspect ratio from a frame format.
    Picture(const FrameFormat &format, const FrameGeometry &geometry, const Mem::Section &data, int stride,
            const ColorTable &colorTable);

    //! A `bgra` picture over the pixels of an RGB32 or ARGB32 image; keeper
    //! receives the block that wraps them.
    static Picture fromQImage(const QImage &image, Mem::BlockPtr &keeper);
    //! 24-bit RGB of the active area.
    QImage toQImage() const;
    Picture withGeometry(const FrameGeometry &geometry) const;

    Plane &plane(int index);
    const Plane &plane(int index) const;
    int planeCount() const { return m_planes[1].isNull() ? 1 : 3; }
    bool isNull() const { return m_packing == PackingInvalid; }

    PixelPacking packing() const { return m_packing; }
    int dominance() const { return m_dominance; }
    int physicalDominance() const { return m_physicalDominance; }
    const FrameGeometry &geometry() const { return m_geometry; }
    FrameSize frameSize() const { return m_geometry.size(); }
    FrameSize activeSize() const { return m_geometry.activeSize(); }
    const ColorTable &colorTable() const { return m_colorTable; }
    void setColorTable(const ColorTable &table) { m_colorTable = table; }
    const AspectRatio &aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(const AspectRatio &ratio) { m_aspectRatio = ratio; }
    //! The Y'CbCr matrix of the material: the one set (by a decoder that knows
    //! its encoding), else the one the active size implies (BT.709 for HD).
    YcbcrMatrix ycbcrMatrix() const;
    void setYcbcrMatrix(YcbcrMatrix matrix) { m_matrix = qint8(matrix); }
    //! Set by a producer that writes the planes' memory block again only once
    //! nobody else holds a reference to it: a consumer may then keep the
    //! picture by holding the block instead of copying the pixels.
    bool keepsBufferWhileHeld() const { return m_keptWhileHeld; }
    void setKeepsBufferWhileHeld(bool kept) { m_keptWhileHeld = kept; }

    // Copies between pictures of one packing (destination first).
    static void copyRect(Picture &destination, const Picture &source, int destinationTop, int destinationLeft,
                         int sourceTop, int sourceLeft, int height, int width);
    static void copyPlaneRect(Picture &destination, const Picture &source, int plane, int destinationTop,
                              int destinationLeft, int sourceTop, int sourceLeft, int height, int width);
    static void copyActiveArea(Picture &destination, const Picture &source);
    //! -1 stands for a number not given.
    static void copyActiveLines(Picture &destination, const Picture &source, int firstSourceLine = -1,
                                int lineCount = -1);
    static void extractField(Picture &destination, const Picture &source, bool firstField);
    static void weaveFields(Picture &destination, const Picture &firstField, const Picture &secondField);

    //! True when the frame size is 1 to MaxDimension each way and the active
    //! area lies inside the frame; otherwise warns, naming the operation.
    static bool acceptsGeometry(const FrameGeometry &geometry, const char *operation);

    // Conversions (destination first); false, with a warning, when nothing
    // could be converted.
    static bool convertTo(Picture &destination, const Picture &source);
    static bool convertActiveTo(Picture &destination, const Picture &source);

private:
    PixelPacking m_packing = PackingInvalid;
    qint32 m_dominance = 0;
    qint32 m_physicalDominance = 0;
    FrameGeometry m_geometry;
    qint32 m_reserved = 0;
    ColorTable m_colorTable;
    AspectRatio m_aspectRatio;
    Plane m_planes[3];
    qint8 m_matrix = -1; // not set
    bool m_keptWhileHeld = false;
};

QDebug operator<<(QDebug debug, const Picture &picture);

//! Line bytes of plane p of a planar packing at frame width w; 0 for packings
//! without a planar layout.
int planarLineBytes(PixelPacking packing, int width, int plane);

} // namespace Media
