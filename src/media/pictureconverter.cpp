#include "media/pictureconverter.h"

#include "media/pictureconversion.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Media {

namespace {

struct Layout
{
    PixelPacking packing;
    AVPixelFormat format;
    int planeOrder[3]; // our plane i is FFmpeg's plane planeOrder[i]
};

// FFmpeg's planar RGB stores G, B, R; ours R, G, B.
const Layout layouts[] = {
    {PackingYuv420p, AV_PIX_FMT_YUV420P, {0, 1, 2}},     {PackingYuv422p, AV_PIX_FMT_YUV422P, {0, 1, 2}},
    {PackingYuv444p, AV_PIX_FMT_YUV444P, {0, 1, 2}},     {PackingYuv411p, AV_PIX_FMT_YUV411P, {0, 1, 2}},
    {PackingYuv422p10, AV_PIX_FMT_YUV422P10LE, {0, 1, 2}}, {PackingYuv444p10, AV_PIX_FMT_YUV444P10LE, {0, 1, 2}},
    {PackingYuv444p12, AV_PIX_FMT_YUV444P12LE, {0, 1, 2}}, {PackingRgb16p, AV_PIX_FMT_GBRP16LE, {2, 0, 1}},
    {PackingRgb12p, AV_PIX_FMT_GBRP12LE, {2, 0, 1}},     {PackingRgb, AV_PIX_FMT_RGB24, {0, 0, 0}},
    {PackingBgr, AV_PIX_FMT_BGR24, {0, 0, 0}},           {PackingRgba, AV_PIX_FMT_RGBA, {0, 0, 0}},
    {PackingBgra, AV_PIX_FMT_BGRA, {0, 0, 0}},           {PackingArgb, AV_PIX_FMT_ARGB, {0, 0, 0}},
    {PackingUyvy422, AV_PIX_FMT_UYVY422, {0, 0, 0}},     {PackingYuv422, AV_PIX_FMT_YUYV422, {0, 0, 0}},
    {PackingRgb16, AV_PIX_FMT_RGB48LE, {0, 0, 0}},       {PackingRgb555le, AV_PIX_FMT_RGB555LE, {0, 0, 0}},
    {PackingMono, AV_PIX_FMT_MONOWHITE, {0, 0, 0}},
};

const Layout *layoutOf(PixelPacking packing)
{
    for (const Layout &l : layouts)
        if (l.packing == packing)
            return &l;
    return nullptr;
}

//! Plane pointers of an area of a picture, checked against the planes' memory.
bool areaPointers(const Picture &picture, const Layout &layout, const QRect &area, bool write, uint8_t *data[4],
                  int strides[4])
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(layout.format);
    const int planes = av_pix_fmt_count_planes(layout.format);
    if (planes != picture.planeCount())
        return false;
    int lineBytes[4] = {};
    if (av_image_fill_linesizes(lineBytes, layout.format, area.width()) < 0)
        return false;
    int leftBytes[4] = {};
    if (area.left() > 0) {
        // Chroma columns must start on a whole sample.
        if (area.left() % (1 << desc->log2_chroma_w) != 0 && planes > 1)
            return false;
        if (av_image_fill_linesizes(leftBytes, layout.format, area.left()) < 0)
            return false;
    }
    for (int i = 0; i < planes; ++i) {
        const Plane &plane = picture.plane(i);
        const int ff = layout.planeOrder[i];
        const bool chroma = planes > 1 && (ff == 1 || ff == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int top = chroma ? area.top() >> desc->log2_chroma_h : area.top();
        const int lines = chroma ? AV_CEIL_RSHIFT(area.height(), desc->log2_chroma_h) : area.height();
        if (!plane.covers(top, lines, leftBytes[ff], lineBytes[ff]))
            return false;
        uchar *base = write ? plane.data().data() : const_cast<uchar *>(plane.data().constData());
        if (!base)
            return false;
        data[ff] = base + qint64(top) * plane.stride() + leftBytes[ff];
        strides[ff] = plane.stride();
    }
    return true;
}

} // namespace

PictureConverter::Holder::Holder() = default;
PictureConverter::Holder::~Holder() = default;

PictureConverter::PictureConverter(const Key &key) : m_key(key)
{
    const Layout *from = layoutOf(key.sourcePacking);
    const Layout *to = layoutOf(key.destPacking);
    if (!from || !to || key.sourceSize.isEmpty() || key.destSize.isEmpty())
        return;
    const bool scaling = key.sourceSize != key.destSize;
    m_context = sws_getContext(key.sourceSize.width(), key.sourceSize.height(), from->format, key.destSize.width(),
                               key.destSize.height(), to->format,
                               (scaling ? SWS_BICUBIC : SWS_POINT) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                               nullptr, nullptr, nullptr);
    if (!m_context)
        return;
    // The pictures here are BT.601, video range for Y'CbCr and full range for RGB.
    const int *coefficients = sws_getCoefficients(SWS_CS_ITU601);
    const bool fromRgb = av_pix_fmt_desc_get(from->format)->flags & AV_PIX_FMT_FLAG_RGB;
    const bool toRgb = av_pix_fmt_desc_get(to->format)->flags & AV_PIX_FMT_FLAG_RGB;
    sws_setColorspaceDetails(m_context, coefficients, fromRgb ? 1 : 0, coefficients, toRgb ? 1 : 0, 0, 1 << 16,
                             1 << 16);
}

PictureConverter::~PictureConverter()
{
    sws_freeContext(m_context);
}

bool PictureConverter::handles(PixelPacking packing)
{
    return layoutOf(packing) != nullptr;
}

bool PictureConverter::convert(Picture &destination, const Picture &source, const ConversionPlacement &placement,
                               Holder &holder)
{
    const QRect sourceArea = placement.source.displayRect();
    const QRect destArea = placement.destination.displayRect();
    const Key key{sourceArea.size(), source.packing(), destArea.size(), destination.packing()};
    if (!holder.m_converter || !(holder.m_converter->m_key == key)) {
        holder.m_converter.reset(new PictureConverter(key));
        if (!holder.m_converter->isValid()) {
            holder.m_converter.reset();
            return false;
        }
    }
    uint8_t *src[4] = {}, *dst[4] = {};
    int srcStrides[4] = {}, dstStrides[4] = {};
    if (!areaPointers(source, *layoutOf(source.packing()), sourceArea, false, src, srcStrides)
        || !areaPointers(destination, *layoutOf(destination.packing()), destArea, true, dst, dstStrides)) {
        qCWarning(lcPicture).noquote() << "PictureConverter: the planes do not hold the areas" << sourceArea << destArea;
        return false;
    }
    sws_scale(holder.m_converter->m_context, src, srcStrides, 0, sourceArea.height(), dst, dstStrides);
    return true;
}

void PictureConverter::verticalMargins(const FrameSize &sourceFrame, const QRect &sourceArea,
                                       const FrameSize &destFrame, const QRect &destArea, Margins &source,
                                       Margins &dest)
{
    const int sN = sourceFrame.height() - sourceArea.height();
    const int dN = destFrame.height() - destArea.height();
    if (sourceArea.size() != destArea.size()) {
        dest.top = dN;
        source.top = sN;
        return;
    }
    if (dN > sN) {
        dest.top = dN - sN;
        source.top = 0;
        return;
    }
    if (sourceArea.top() != 0) {
        source.top = sourceArea.top();
        source.bottom = sourceFrame.height() - source.top - sourceArea.height();
    } else if (dN != sN) {
        source.top = sN - dN;
        dest.top = 0;
    } else {
        source.top = sN;
    }
    if (destArea.top() != 0) {
        dest.top = destArea.top();
        dest.bottom = destFrame.height() - dest.top - destArea.height();
    } else if (dN == sN) {
        dest.top = dN;
    }
}

void PictureConverter::horizontalMargins(const FrameSize &sourceFrame, const QRect &sourceArea,
                                         const FrameSize &destFrame, const QRect &destArea, Margins &source,
                                         Margins &dest)
{
    const int sW = sourceFrame.width() - sourceArea.width();
    const int dW = destFrame.width() - destArea.width();
    if (sourceArea.size() == destArea.size()) {
        if (sW != 0 && sourceArea.left() != 0) {
            source.left = sourceArea.left();
            source.right = sourceFrame.width() - source.left - sourceArea.width();
        }
        if (dW != 0 && destArea.left() != 0) {
            dest.left = destArea.left();
            dest.right = destFrame.width() - dest.left - destArea.width();
        }
        return;
    }
    if (sW != 0)
        source.left = sourceArea.left() != 0 ? sourceArea.left() : sW / 2;
    if (dW != 0) {
        dest.left = destArea.left() != 0 ? destArea.left() : dW / 2;
        dest.right = dW - dest.left;
    }
}

} // namespace Media
