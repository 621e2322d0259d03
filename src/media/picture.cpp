#include "media/picture.h"

#include "media/frameformat.h"
#include "media/packing.h"
#include "util/kelmerror.h"

#include <QDebug>
#include <QMetaEnum>

namespace Media {

Q_LOGGING_CATEGORY(lcPicture, "media.picture", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPictureDecimate, "media.pictureDecimate", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPictureScale, "media.pictureScale", QtInfoMsg)

namespace {

//! Packed line bytes, or 0 when the packing has no layout: packings read from
//! files and peers are refused here instead of stopping the process.
int packedLineBytes(PixelPacking packing, int width)
{
    if (packing == PackingInvalid || !PackingImpl::hasLayout(packing) || width <= 0)
        return 0;
    return int(PackingImpl::forPacking(packing).bytesPerLine(width, 0));
}

} // namespace

int planarLineBytes(PixelPacking packing, int width, int plane)
{
    const bool luma = plane == 0;
    switch (packing) {
    case PackingYuv411p: return luma ? width : width / 4;
    case PackingYuv420p:
    case PackingYuv422p: return luma ? width : width / 2;
    case PackingYuv422p10: return luma ? 2 * width : width;
    case PackingYuv444p: return width;
    case PackingYuv444p10:
    case PackingYuv444p12:
    case PackingRgb16p:
    case PackingRgb12p: return 2 * width;
    default: return 0;
    }
}

Picture::Picture() = default;

bool Picture::acceptsGeometry(const FrameGeometry &geometry, const char *operation)
{
    const FrameSize size = geometry.size();
    const bool sizeOk = size.width() > 0 && size.height() > 0 && size.width() <= MaxDimension
                        && size.height() <= MaxDimension;
    if (!sizeOk) {
        qCWarning(lcPicture).noquote() << QLatin1String(operation) + QLatin1String(": implausible frame size") << size;
        return false;
    }
    // Every conversion reads and writes the active area through raw pointers.
    if (geometry.left() < 0 || geometry.top() < 0 || geometry.left() >= geometry.right()
        || geometry.top() >= geometry.bottom() || geometry.right() > size.width()
        || geometry.bottom() > size.height()) {
        qCWarning(lcPicture).noquote() << QLatin1String(operation) + QLatin1String(": active area outside the frame")
                                        << geometry;
        return false;
    }
    return true;
}

Picture::Picture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                 Mem::Section data, int stride, ColorTable colorTable)
{
    if (!acceptsGeometry(geometry, "Media::Picture"))
        return;
    const int lineBytes = packedLineBytes(packing, geometry.size().width());
    if (lineBytes == 0) {
        qCWarning(lcPicture).noquote() << "unhandled packed pixel packing" << pixelPackingName(packing);
        return;
    }
    m_packing = packing;
    m_dominance = dominance;
    m_physicalDominance = physicalDominance;
    m_geometry = geometry;
    if (packing == PackingRgbPal8) {
        if (colorTable.isEmpty())
            qCWarning(lcPicture).noquote() << "no valid palette supplied for RGB PAL8";
        m_colorTable = colorTable;
    }
    m_planes[0].init(data, stride, lineBytes);
}

Picture::Picture(PixelPacking packing, int dominance, int physicalDominance, const FrameGeometry &geometry,
                 Mem::Section data0, int stride0, Mem::Section data1, int stride1, Mem::Section data2, int stride2)
{
    if (!acceptsGeometry(geometry, "Media::Picture"))
        return;
    const int width = geometry.size().width();
    if (planarLineBytes(packing, 1, 0) == 0 || width <= 0) {
        qCWarning(lcPicture).noquote() << "unhandled planar pixel packing" << pixelPackingName(packing);
        return;
    }
    if (planarLineBytes(packing, 1, 0) == 2) {
        // The kernels read 16-bit samples as such: every line must start on
        // an even address.
        const Mem::Section *data[3] = {&data0, &data1, &data2};
        const int strides[3] = {stride0, stride1, stride2};
        for (int i = 0; i < 3; ++i) {
            if ((strides[i] & 1) || (reinterpret_cast<quintptr>(data[i]->constData()) & 1)) {
                qCWarning(lcPicture).noquote() << "Media::Picture: 16-bit plane" << i << "not on 2-byte boundaries";
                return;
            }
        }
    }
    m_packing = packing;
    m_dominance = dominance;
    m_physicalDominance = physicalDominance;
    m_geometry = geometry;
    m_planes[0].init(data0, stride0, planarLineBytes(packing, width, 0));
    m_planes[1].init(data1, stride1, planarLineBytes(packing, width, 1));
    m_planes[2].init(data2, stride2, planarLineBytes(packing, width, 2));
}

Picture::Picture(const FrameFormat &format, const FrameGeometry &geometry, const Mem::Section &data, int stride,
                 const ColorTable &colorTable)
{
    if (!acceptsGeometry(geometry, "Media::Picture"))
        return;
    const PixelPacking packing = format.packing();
    if (packing != PackingInvalid && !PackingImpl::hasLayout(packing)) {
        // A format read from a file or a peer may name a packing without a
        // layout (10-bit CbYCrY): refused, never fatal.
        qCWarning(lcPicture).noquote() << "Unhandled packed pixel packing" << pixelPackingName(packing);
        return;
    }
    m_packing = packing;
    m_dominance = format.dominance();
    m_physicalDominance = format.physicalDominance();
    m_geometry = geometry;
    m_aspectRatio = format.aspectRatio();
    const int lineBytes = packedLineBytes(packing, geometry.size().width());
    if (lineBytes == 0)
        qCWarning(lcPicture).noquote() << "Unhandled packed pixel packing" << pixelPackingName(packing);
    if (packing == PackingRgbPal8) {
        if (colorTable.isEmpty())
            qCWarning(lcPicture).noquote() << "No valid palette supplied for RGB PAL8";
        m_colorTable = colorTable;
    }
    m_planes[0].init(data, stride, lineBytes);
}

YcbcrMatrix Picture::ycbcrMatrix() const
{
    if (m_matrix >= 0)
        return YcbcrMatrix(m_matrix);
    const FrameSize active = activeSize();
    return ycbcrMatrixForSize(active.width(), active.height());
}

Picture Picture::fromQImage(const QImage &image, Mem::BlockPtr &keeper)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        qCWarning(lcPicture).noquote() << "fromQImage: don't handle this format yet"
                             << QMetaEnum::fromType<QImage::Format>().valueToKey(image.format());
        return Picture();
    }
    const FrameGeometry geometry = FrameGeometry::fromSize(image.width(), image.height());
    if (!acceptsGeometry(geometry, "fromQImage"))
        return Picture();
    keeper = Mem::Section::wrap(const_cast<uchar *>(image.constBits()),
                                quint32(image.height()) * quint32(image.bytesPerLine()));
    return Picture(PackingBgra, 0, 0, geometry, Mem::Section::whole(keeper), image.bytesPerLine(), ColorTable());
}

Picture Picture::withGeometry(const FrameGeometry &geometry) const
{
    const FrameSize size = geometry.size();
    if (isNull() || size.isNull() || size.width() > frameSize().width() || size.height() > frameSize().height()
        || !acceptsGeometry(geometry, "WithGeometry")) {
        qCWarning(lcPicture).noquote() << "WithGeometry: can't apply" << geometry << "to" << m_geometry;
        return Picture();
    }
    Picture p(*this);
    p.m_geometry = geometry;
    const Packing layout = PackingImpl::forPacking(m_packing);
    for (int i = 0; i < 3; ++i)
        if (!p.m_planes[i].isNull())
            p.m_planes[i] = p.m_planes[i].withLineBytes(int(layout.bytesPerLine(size.width(), i)));
    return p;
}

Plane &Picture::plane(int index)
{
    return const_cast<Plane &>(static_cast<const Picture *>(this)->plane(index));
}

const Plane &Picture::plane(int index) const
{
    if (index < 0 || index > 2) {
        const QString text =
            QStringLiteral("Unexpected plane index%1 at: %2MediaPicture").arg(index).arg(__LINE__);
        qWarning().noquote() << text;
        throw Exceptions::KelmError(text);
    }
    return m_planes[index];
}

QDebug operator<<(QDebug debug, const Picture &picture)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << "Picture:"
                    << "\n geometry      :" << picture.geometry() << "\n pixel packing :"
                    << pixelPackingName(picture.packing()) << "\n bit depth     :"
                    << pixelPackingBitDepth(picture.packing()) << "\n dominance     :"
                    << fieldDominanceName(FieldDominance(picture.dominance())) << "\n aspect ratio  :"
                    << picture.aspectRatio().toRatioString() << "\n";
    return debug;
}

} // namespace Media
