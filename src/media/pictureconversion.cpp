#include "media/pictureconversion.h"

#include "media/ownedpicture.h"
#include "media/packing.h"
#include "media/picturescaling.h"
#include "media/pixeltransfer.h"

#include <QDebug>

#include <cstring>
#include <vector>

namespace Media {

namespace {

const uint8_t *readLine(const Plane &p, int line, int offset = 0)
{
    const uchar *base = p.data().constData();
    return base ? base + qint64(line) * p.stride() + offset : nullptr;
}

uint8_t *writeLine(const Plane &p, int line, int offset = 0)
{
    uchar *base = p.data().data();
    return base ? base + qint64(line) * p.stride() + offset : nullptr;
}

uint16_t *writeLine16(const Plane &p, int line, int offset = 0)
{
    return reinterpret_cast<uint16_t *>(writeLine(p, line, offset));
}

//! The destination of a 4:4:4 kernel: three planes of at least width x height
//! samples written as tight lines from their first byte.
bool holds444(const Picture &p, int width, int height, int sampleBytes)
{
    if (p.planeCount() != 3)
        return false;
    const qint64 bytes = qint64(width) * height * sampleBytes;
    for (int i = 0; i < 3; ++i)
        if (p.plane(i).isNull() || qint64(p.plane(i).data().size()) < bytes)
            return false;
    return true;
}

bool sameStrides(const Picture &p)
{
    return p.plane(0).stride() == p.plane(1).stride() && p.plane(0).stride() == p.plane(2).stride();
}

//! Runs a packed-to-4:4:4 line kernel in bands of lines.
template <typename Out, typename Kernel>
void packedBands(int width, int height, const uint8_t *src, int stride, Out *y, Out *u, Out *v, Kernel kernel,
                 BandPool::Work work = BandPool::Work::Arithmetic)
{
    BandPool::instance().run(height, BandPool::areaBandCount(width, height, work), [&](int first, int count) {
        const size_t o = size_t(first) * width;
        kernel(width, count, src + qint64(first) * stride, stride, y + o, u + o, v + o);
    });
}

//! Runs a 4:4:4-to-packed kernel, a byte move, over lines that may sit in
//! wider frames.
template <typename In>
void from444(void (*kernel)(int, int, const In *, const In *, const In *, uint8_t *), int width, int height,
             const In *y, const In *u, const In *v, int srcStride, uint8_t *dst, int dstStride, int tightDstBytes)
{
    if (srcStride == width && dstStride == tightDstBytes) {
        runFrom444(kernel, width, height, y, u, v, dst, dstStride, BandPool::Work::Move);
        return;
    }
    BandPool::instance().run(height, BandPool::areaBandCount(width, height, BandPool::Work::Move), [&](int first, int count) {
        for (int line = first; line < first + count; ++line) {
            const qint64 o = qint64(line) * srcStride;
            kernel(width, 1, y + o, u + o, v + o, dst + qint64(line) * dstStride);
        }
    });
}

//! Planar 8-bit Y'CbCr to 24-bit RGB lines dstStride apart, in bands.
void planarToRgb24InBands(ChromaLayout layout, int width, int height, const PlanarSource &src, uint8_t *dst,
                          int dstStride, YcbcrMatrix matrix)
{
    runPlanarBands(layout == ChromaLayout::C420 ? 1 : 0, width, height, src,
                   [&](int first, int count, const PlanarSource &band) {
                       planarToRgb24(layout, width, count, band, dst + qint64(first) * dstStride, dstStride, matrix);
                   });
}

//! Packed 8-bit 4:2:2 (`yuv422` or `uyvy422`) to 24-bit RGB, in bands; each
//! band splits its lines into planes of its thread's own.
void packed422ToRgb24InBands(bool uyvy, int width, int height, const uint8_t *src, int srcStride, uint8_t *dst,
                             int dstStride, YcbcrMatrix matrix)
{
    BandPool::instance().run(height, BandPool::areaBandCount(width, height, BandPool::Work::Arithmetic),
                             [&](int first, int count) {
        // Kept by the pool's thread from picture to picture.
        thread_local std::vector<uint8_t> line;
        line.resize(2 * size_t(width) + 2);
        packed422ToRgb24(uyvy, width, count, src + qint64(first) * srcStride, srcStride,
                         dst + qint64(first) * dstStride, dstStride, matrix, line.data());
    });
}

RgbLayout rgbLayout(PixelPacking p)
{
    switch (p) {
    case PackingRgb: return RgbLayout::Rgb;
    case PackingBgr: return RgbLayout::Bgr;
    case PackingBgra: return RgbLayout::Bgra;
    case PackingRgba: return RgbLayout::Rgba;
    case PackingArgb: return RgbLayout::Argb;
    case PackingRgb16: return RgbLayout::Rgb16;
    case PackingYuv444Packed10: return RgbLayout::Rgb10In16;
    case PackingYuv444Packed12: return RgbLayout::Rgb12In16;
    case PackingRgb555le: return RgbLayout::Rgb555le;
    default: return RgbLayout::Rgbaja10;
    }
}

enum class Route { Rgb, Palette, Mono, Packed422, Packed12, Uyvy10, Matrox, Planar, ViaScale, None };

Route routeTo444(PixelPacking p)
{
    switch (p) {
    case PackingRgb:
    case PackingBgr:
    case PackingBgra:
    case PackingRgba:
    case PackingArgb:
    case PackingRgb16:
    case PackingYuv444Packed10:
    case PackingYuv444Packed12:
    case PackingRgb555le:
    case PackingRgbAja10: return Route::Rgb;
    case PackingRgbPal8: return Route::Palette;
    case PackingMono: return Route::Mono;
    case PackingYuv422:
    case PackingUyvy422: return Route::Packed422;
    case PackingYuv422_12:
    case PackingYuv444_12: return Route::Packed12;
    case PackingUyvy10: return Route::Uyvy10;
    case PackingYuvMatrox422_10: return Route::Matrox;
    case PackingYuv411p:
    case PackingYuv420p:
    case PackingYuv422p:
    case PackingYuv422p10:
    case PackingYuv444p10: return Route::Planar;
    case PackingYuv444p12:
    case PackingRgb16p:
    case PackingRgb12p:
    case PackingArgb16: return Route::ViaScale;
    default: return Route::None;
    }
}

//! Bytes a packed kernel reads from each source line of width pixels.
int packedReadBytes(PixelPacking p, int width)
{
    switch (p) {
    case PackingUyvy10: return ((width - 1) / 6 + 1) * 16;
    case PackingYuvMatrox422_10: return ((width - 1) / 16 + 1) * 40;
    case PackingMono: return width / 8;
    default: return int(PackingImpl::forPacking(p).bytesPerLine(width, 0));
    }
}

struct PlanarShape
{
    int lumaBytes;   // bytes per sample of every plane
    int chromaDivH;  // chroma columns = width / chromaDivH
    int chromaShift; // chroma lines = lines >> chromaShift
};

PlanarShape planarShape(PixelPacking p)
{
    switch (p) {
    case PackingYuv411p: return {1, 4, 0};
    case PackingYuv420p: return {1, 2, 1};
    case PackingYuv422p: return {1, 2, 0};
    case PackingYuv422p10: return {2, 2, 0};
    case PackingYuv444p: return {1, 1, 0};
    default: return {2, 1, 0};
    }
}

bool planarSourceHolds(const Picture &src, int start, int width, int height)
{
    const PlanarShape s = planarShape(src.packing());
    if (src.planeCount() != 3 || !src.plane(0).covers(start, height, 0, width * s.lumaBytes))
        return false;
    const int chromaLines = qMax(1, height >> s.chromaShift);
    for (int i = 1; i < 3; ++i)
        if (!src.plane(i).covers(start >> s.chromaShift, chromaLines, 0, (width / s.chromaDivH) * s.lumaBytes))
            return false;
    return true;
}

PlanarSource planarSource(const Picture &src, int start)
{
    const int chromaStart = start >> planarShape(src.packing()).chromaShift;
    return {readLine(src.plane(0), start), readLine(src.plane(1), chromaStart), readLine(src.plane(2), chromaStart),
            src.plane(0).stride(),        src.plane(1).stride(),             src.plane(2).stride()};
}

QSize areaSize(const QRect &r)
{
    return r.size();
}

//! Lines [first, first + count) of a packed destination hold the area's
//! bytes from its left column.
bool packedDestHolds(const Picture &dst, const QRect &area, int bytesPerPixel)
{
    return dst.planeCount() == 1
           && dst.plane(0).covers(area.top(), area.height(), area.left() * bytesPerPixel, area.width() * bytesPerPixel);
}

// Margins of the destination (lines above and below its area).

void fillPlaneBytes(const Plane &plane, quint32 offset, quint32 bytes, uint8_t value)
{
    Mem::Section s = plane.data().mid(offset, bytes);
    if (uchar *d = s.data())
        std::memset(d, value, s.size());
}

quint32 storage(const FrameFormat &format, int width, int lines, int plane)
{
    FrameFormat f(format);
    f.setFrameSize(FrameSize(width, qMax(0, lines)));
    return lines > 0 ? f.planeStorageSize(plane) : 0;
}

void blackPlanar8(const Picture &dest, const FrameFormat &format, int firstLine, int lines)
{
    const int w = dest.frameSize().width();
    for (int k = 0; k < 3; ++k)
        fillPlaneBytes(dest.plane(k), storage(format, w, firstLine, k), storage(format, w, lines, k), k ? 128 : 16);
}

void blackPlanar16(const Picture &dest, const FrameFormat &format, int firstLine, int lines)
{
    const int w = dest.frameSize().width();
    const quint32 offset = storage(format, w, firstLine, 0), bytes = storage(format, w, lines, 0);
    Mem::Section planes[3];
    for (int k = 0; k < 3; ++k)
        planes[k] = dest.plane(k).data().mid(offset, bytes);
    const quint32 n = qMin(planes[0].size(), qMin(planes[1].size(), planes[2].size())) / 2;
    uchar *y = planes[0].data(), *u = planes[1].data(), *v = planes[2].data();
    if (n && y && u && v)
        fillBlack444p16(int(n), 1, reinterpret_cast<uint16_t *>(y), reinterpret_cast<uint16_t *>(u),
                        reinterpret_cast<uint16_t *>(v));
}

void blackPacked422(const Picture &dest, int lines, bool uyvy)
{
    Mem::Section s = dest.plane(0).data().left(quint32(qMax(0, dest.plane(0).stride() * lines / 2)) * 2);
    uchar *d = s.data();
    if (!d)
        return;
    for (quint32 i = 0; i + 1 < s.size(); i += 2) {
        d[i] = uyvy ? 0x80 : 0x10;
        d[i + 1] = uyvy ? 0x10 : 0x80;
    }
}

void clearRgb(const Picture &dest, const FrameFormat &format, int lines)
{
    const int h = format.height();
    if (h <= 0 || lines <= 0)
        return;
    fillPlaneBytes(dest.plane(0), 0, quint32(lines) * (format.storageSize(8) / quint32(h)), 0);
}

// The scaling and RGB functions of the converter registry.

using ScalingFunction = void (*)(const Picture &, const QRect &, Picture &, const QRect &);

TransferPlanarSrcParams sourceParams(const Picture &src, const QRect &area)
{
    return {area.width(),
            area.height(),
            src.plane(0).stride(),
            readLine(src.plane(0), area.top(), area.left()),
            readLine(src.plane(1), area.top(), area.left()),
            readLine(src.plane(2), area.top(), area.left())};
}

TransferPlanarDestParams destParams(const Picture &dst, const QRect &area, int chromaDivH, int chromaShift)
{
    const int chromaLeft = area.left() / chromaDivH;
    return {area.width(),
            area.height(),
            dst.plane(0).stride(),
            writeLine(dst.plane(0), area.top(), area.left()),
            writeLine(dst.plane(1), area.top() >> chromaShift, chromaLeft),
            writeLine(dst.plane(2), area.top() >> chromaShift, chromaLeft),
            dst.plane(1).stride()};
}

bool planarDestHolds(const Picture &dst, const QRect &area, int sampleBytes, int chromaDivH, int chromaShift)
{
    if (dst.planeCount() != 3 || !dst.plane(0).covers(area.top(), area.height(), area.left() * sampleBytes,
                                                      area.width() * sampleBytes))
        return false;
    for (int k = 1; k < 3; ++k)
        if (!dst.plane(k).covers(area.top() >> chromaShift, area.height() >> chromaShift,
                                 (area.left() / chromaDivH) * sampleBytes, (area.width() / chromaDivH) * sampleBytes))
            return false;
    return true;
}

void scale420(const Picture &src, const QRect &s, Picture &dst, const QRect &d)
{
    const bool fixed = s.width() == 1920 && d.width() == 720;
    dispatchPlanarBands(fixed ? scaleYuv444pTo420p720Band : scaleYuv444pTo420pBand, sourceParams(src, s),
                        destParams(dst, d, 2, 1));
}

void scale422(const Picture &src, const QRect &s, Picture &dst, const QRect &d)
{
    PlanarBandFunction fn = scaleYuv444pTo422pBand;
    if (s.width() == 1920 && d.width() == 720)
        fn = scaleYuv444pTo422p720Band;
    else if (s.width() == 1920 && d.width() == 1440)
        fn = scaleYuv444pTo422p1440Band;
    else if (s.width() == 1920 && d.width() == 1280)
        fn = scaleYuv444pTo422p1280Band;
    dispatchPlanarBands(fn, sourceParams(src, s), destParams(dst, d, 2, 0));
}

void scale444(const Picture &src, const QRect &s, Picture &dst, const QRect &d)
{
    dispatchPlanarBands(scaleYuv444pBand, sourceParams(src, s), destParams(dst, d, 1, 0));
}

void scale444p10(const Picture &src, const QRect &s, Picture &dst, const QRect &d)
{
    auto r = [&](int k) { return reinterpret_cast<const uint16_t *>(readLine(src.plane(k), s.top(), 2 * s.left())); };
    scaleYuv444p10(s.width(), s.height(), src.plane(0).stride() / 2, d.width(), d.height(), dst.plane(0).stride() / 2,
                   r(0), r(1), r(2), writeLine16(dst.plane(0), d.top(), 2 * d.left()),
                   writeLine16(dst.plane(1), d.top(), 2 * d.left()), writeLine16(dst.plane(2), d.top(), 2 * d.left()));
}

void rgbFunction(const Picture &src, const QRect &s, Picture &dst, const QRect &d)
{
    const int stride = src.plane(0).stride();
    const PlanarSource in{readLine(src.plane(0), s.top(), s.left()), readLine(src.plane(1), s.top(), s.left()),
                          readLine(src.plane(2), s.top(), s.left()), stride, stride, stride};
    uint8_t *out = writeLine(dst.plane(0), d.top(), 3 * d.left());
    if (s.size() == d.size())
        planarToRgb24InBands(ChromaLayout::C444, s.width(), s.height(), in, out, dst.plane(0).stride(),
                             src.ycbcrMatrix());
    else
        yuv444pToRgb(s.width(), s.height(), stride, d.width(), d.height(), dst.plane(0).stride(), in.y, in.u, in.v,
                     out, src.ycbcrMatrix());
}

void rgbStudioFunction(const Picture &src, const QRect &s, Picture &dst, const QRect &d)
{
    yuv444pToRgbStudio(s.width(), s.height(), src.plane(0).stride(), d.width(), d.height(), dst.plane(0).stride(),
                       readLine(src.plane(0), s.top(), s.left()), readLine(src.plane(1), s.top(), s.left()),
                       readLine(src.plane(2), s.top(), s.left()), writeLine(dst.plane(0), d.top(), 3 * d.left()),
                       src.ycbcrMatrix());
}

//! The converter registry: scaling and RGB functions by destination packing,
//! with the geometry each destination needs, made once and only read.
struct RegistryEntry
{
    PixelPacking packing;
    ScalingFunction function;
    int sampleBytes, chromaDivH, chromaShift;
};

const RegistryEntry scalingTable[] = {
    {PackingYuv420p, scale420, 1, 2, 1},
    {PackingYuv422p, scale422, 1, 2, 0},
    {PackingYuv444p, scale444, 1, 1, 0},
    {PackingYuv444p10, scale444p10, 2, 1, 0},
};

const RegistryEntry rgbTable[] = {
    {PackingRgb, rgbFunction, 3, 1, 0},
    {PackingRgbStudio, rgbStudioFunction, 3, 1, 0},
};

template <size_t N>
const RegistryEntry *lookup(const RegistryEntry (&table)[N], PixelPacking p)
{
    for (const RegistryEntry &e : table)
        if (e.packing == p)
            return &e;
    return nullptr;
}

bool entryHolds(const RegistryEntry &e, const Picture &dst, const QRect &d)
{
    if (e.chromaDivH == 1 && e.sampleBytes == 3) // packed RGB
        return dst.plane(0).covers(d.top(), d.height(), 3 * d.left(), 3 * d.width());
    return planarDestHolds(dst, d, e.sampleBytes, e.chromaDivH, e.chromaShift);
}

bool source444Holds(const Picture &src, const QRect &s, int sampleBytes)
{
    if (src.planeCount() != 3 || !sameStrides(src))
        return false;
    for (int k = 0; k < 3; ++k)
        if (!src.plane(k).covers(s.top(), s.height(), s.left() * sampleBytes, s.width() * sampleBytes))
            return false;
    return true;
}

bool unsupported(const Picture &destination)
{
    qCWarning(lcPicture).noquote() << "Unsupported conversion to" << pixelPackingName(destination.packing());
    return false;
}

bool doesNotHold(const char *operation)
{
    qCWarning(lcPicture).noquote() << QLatin1String(operation) + QLatin1String(": the planes do not hold the areas");
    return false;
}

bool viaConverter(Picture &destination, const Picture &source, const ConversionPlacement &placement,
                  PictureConverter::Holder &holder)
{
    return PictureConverter::convert(destination, source, placement, holder);
}

//! What a conversion into 4:4:4 reads: the whole frame or the active area
//! (from its top line), and whether the two field orders differ.
struct Area444
{
    int start, width, height;
    bool swap;
};

Area444 area444(const Picture &destination, const Picture &source, bool fullFrame)
{
    const FrameSize area = fullFrame ? source.frameSize() : source.activeSize();
    return {fullFrame ? 0 : source.geometry().top(), area.width(), area.height(),
            source.physicalDominance() != 0 && destination.physicalDominance() != 0
                && source.physicalDominance() != destination.physicalDominance()};
}

bool bothPictures(const Picture &destination, const Picture &source, const char *operation)
{
    if (!destination.isNull() && !source.isNull())
        return true;
    qCWarning(lcPicture).noquote() << QLatin1String(operation) + QLatin1String(": null picture");
    return false;
}

//! A placement both of whose areas lie in their frames; pictures are checked
//! when they are made, so this only fails for a geometry bent afterwards.
bool placedInside(const ConversionPlacement &placement, const char *operation)
{
    if (placement.isInside())
        return true;
    qCWarning(lcPicture).noquote() << QLatin1String(operation) + QLatin1String(": the areas leave their frames")
                                   << placement.source.displayRect() << placement.destination.displayRect();
    return false;
}

//! 8-bit planar Y'CbCr of equal area sizes into packed 4:2:2 or 24-bit RGB,
//! in one pass; the lines above the destination area are black (cleared for
//! RGB) as the 4:4:4 routes leave them.
bool planarToPacked(Picture &destination, const Picture &source, ChromaLayout layout,
                    const ConversionPlacement &placement)
{
    const QRect s = placement.source.displayRect(), d = placement.destination.displayRect();
    const PixelPacking to = destination.packing();
    const bool rgb = to == PackingRgb;
    const int shift = layout == ChromaLayout::C420 ? 1 : 0;
    // Chroma columns start on a whole sample.
    if ((layout != ChromaLayout::C444 && (s.left() & 1)) || !planarSourceHolds(source, s.top(), s.left() + s.width(), s.height())
        || !packedDestHolds(destination, d, rgb ? 3 : 2))
        return doesNotHold("scaleAndConvert");
    const int chromaLeft = layout == ChromaLayout::C444 ? s.left() : s.left() / 2;
    const PlanarSource in{readLine(source.plane(0), s.top(), s.left()),
                          readLine(source.plane(1), s.top() >> shift, chromaLeft),
                          readLine(source.plane(2), s.top() >> shift, chromaLeft), source.plane(0).stride(),
                          source.plane(1).stride(), source.plane(2).stride()};
    const int dStride = destination.plane(0).stride();
    if (rgb) {
        clearRgb(destination, placement.destination, placement.topLines());
        planarToRgb24InBands(layout, s.width(), s.height(), in, writeLine(destination.plane(0), d.top(), 3 * d.left()),
                             dStride, source.ycbcrMatrix());
        return true;
    }
    const bool uyvy = to == PackingUyvy422;
    blackPacked422(destination, placement.topLines(), uyvy);
    uint8_t *out = writeLine(destination.plane(0), d.top(), 2 * d.left());
    runPlanarBands(
        0, s.width(), s.height(), in,
        [&](int first, int count, const PlanarSource &band) {
            yuv422pToPacked422(uyvy, s.width(), count, band, out + qint64(first) * dStride, dStride);
        },
        BandPool::Work::Move);
    return true;
}

//! The single-pass routes: equal area sizes, an 8-bit planar source and a
//! destination the kernels write.
bool hasPackedRoute(const Picture &destination, const Picture &source, const ConversionPlacement &placement,
                    ChromaLayout &layout)
{
    if (areaSize(placement.source.displayRect()) != areaSize(placement.destination.displayRect()))
        return false;
    const PixelPacking to = destination.packing();
    switch (source.packing()) {
    case PackingYuv420p: layout = ChromaLayout::C420; return to == PackingRgb;
    case PackingYuv422p:
        layout = ChromaLayout::C422;
        return to == PackingRgb || to == PackingUyvy422 || to == PackingYuv422;
    default: return false;
    }
}

} // namespace

bool Picture::convertTo(Picture &destination, const Picture &source)
{
    if (!bothPictures(destination, source, "Picture::convertTo"))
        return false;
    if (destination.packing() == source.packing()) {
        copyActiveArea(destination, source);
        return true;
    }
    if (destination.packing() == PackingYuv444p)
        return convertTo444P(destination, source, true);
    if (destination.packing() == PackingYuv444p10)
        return convertTo444P_10(destination, source, true);
    if (destination.packing() == PackingUyvy10)
        return convertToUYV422_10(destination, source);
    qFatal("Picture: can't convert to this format");
    return false;
}

bool Picture::convertActiveTo(Picture &destination, const Picture &source)
{
    if (!bothPictures(destination, source, "Picture::convertActiveTo"))
        return false;
    if (destination.packing() == source.packing()) {
        copyActiveArea(destination, source);
        return true;
    }
    if (destination.packing() == PackingYuv444p)
        return convertTo444P(destination, source, false);
    qFatal("Picture: can't convert to this format");
    return false;
}

bool convertTo444P(Picture &destination, const Picture &source, bool fullFrame)
{
    const PixelPacking p = source.packing();
    const Area444 a = area444(destination, source, fullFrame);
    const int start = a.start, w = a.width, h = a.height;
    bool swap = a.swap;
    const Route route = routeTo444(p);
    if (route == Route::None) {
        qCWarning(lcPicture).noquote() << "convertTo444P: can't convert from this frame format" << pixelPackingName(p);
        return false;
    }
    if (route == Route::ViaScale)
        return scaleAndConvert(destination, source);
    if (swap && route != Route::Planar) {
        qCWarning(lcPicture).noquote() << "can't swap lines when converting from" << int(p);
        swap = false;
    }
    if (w <= 0 || h <= 0)
        return doesNotHold("convertTo444P");
    const bool sourceHolds = route == Route::Planar
                                 ? planarSourceHolds(source, start, w, h)
                                 : source.plane(0).covers(start, h, 0, packedReadBytes(p, w));
    if (!holds444(destination, w, h, 1) || !sourceHolds) {
        qCWarning(lcPicture).noquote() << "convertTo444P: the planes do not hold" << w << "x" << h << "pixels";
        return false;
    }
    uint8_t *y = writeLine(destination.plane(0), 0), *u = writeLine(destination.plane(1), 0),
            *v = writeLine(destination.plane(2), 0);
    const uint8_t *s = readLine(source.plane(0), start);
    const int stride = source.plane(0).stride();
    switch (route) {
    case Route::Rgb: {
        const RgbLayout layout = rgbLayout(p);
        const YcbcrMatrix matrix = destination.ycbcrMatrix();
        packedBands(w, h, s, stride, y, u, v, [layout, matrix](int bw, int bh, const uint8_t *bs, int st, uint8_t *by,
                                                               uint8_t *bu, uint8_t *bv) {
            rgbToYuv444p(layout, bw, bh, bs, st, by, bu, bv, matrix);
        });
        break;
    }
    case Route::Palette: {
        ColorTable table = source.colorTable();
        const YcbcrMatrix matrix = destination.ycbcrMatrix();
        if (matrix != YcbcrMatrix::Bt601) {
            // The entries carry the BT.601 values their reader computed.
            const ColorMatrix::Coefficients &m = ColorMatrix::coefficients(matrix);
            QVector<ColorEntry> entries = table.entries();
            for (ColorEntry &e : entries) {
                e.y = ColorMatrix::rgbToY(m, e.r, e.g, e.b);
                e.cb = ColorMatrix::rgbToCb(m, e.r, e.g, e.b);
                e.cr = ColorMatrix::rgbToCr(m, e.r, e.g, e.b);
            }
            table.setEntries(entries);
        }
        paletteToYuv444p(w, h, s, stride, table, y, u, v);
        break;
    }
    case Route::Mono:
        monoToYuv444p(w, h, s, stride, y, u, v);
        break;
    case Route::Packed422: {
        const bool uyvy = p == PackingUyvy422;
        packedBands(w, h, s, stride, y, u, v, [uyvy](int bw, int bh, const uint8_t *bs, int st, uint8_t *by,
                                                     uint8_t *bu, uint8_t *bv) {
            yuv422PackedToYuv444p(uyvy, bw, bh, bs, st, by, bu, bv);
        }, BandPool::Work::Move);
        break;
    }
    case Route::Packed12:
        packedBands(w, h, s, stride, y, u, v, p == PackingYuv444_12 ? yuv444_12ToYuv444p : yuv422_12ToYuv444p);
        break;
    case Route::Uyvy10:
        transferPackedToPlanar(w, h, s, stride, y, u, v);
        break;
    case Route::Matrox:
        packedBands(w, h, s, stride, y, u, v, matroxToYuv444p);
        break;
    case Route::Planar: {
        const PlanarSource src = planarSource(source, start);
        switch (p) {
        // 8-bit chroma up-sampling only moves bytes; narrowing 10-bit samples pays for threads.
        case PackingYuv411p: runPlanarTo444(yuv411pToYuv444p, 0, w, h, src, y, u, v, swap, BandPool::Work::Move); break;
        case PackingYuv420p: runPlanarTo444(yuv420pToYuv444p, 1, w, h, src, y, u, v, swap, BandPool::Work::Move); break;
        case PackingYuv422p: runPlanarTo444(yuv422pToYuv444p, 0, w, h, src, y, u, v, swap, BandPool::Work::Move); break;
        case PackingYuv422p10: runPlanarTo444(yuv422p10ToYuv444p, 0, w, h, src, y, u, v, swap); break;
        default: runPlanarTo444(yuv444p10ToYuv444p, 0, w, h, src, y, u, v, swap); break;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

bool convertTo444P_10(Picture &destination, const Picture &source, bool fullFrame)
{
    const PixelPacking p = source.packing();
    const Area444 a = area444(destination, source, fullFrame);
    const int start = a.start, w = a.width, h = a.height;
    bool swap = a.swap;
    if (p != PackingUyvy10 && p != PackingYuv422p10) {
        qCWarning(lcPicture).noquote() << "convertTo444P_10: can't convert from this frame format" << pixelPackingName(p);
        return false;
    }
    if (w <= 0 || h <= 0)
        return doesNotHold("convertTo444P_10");
    const bool sourceHolds = p == PackingUyvy10 ? source.plane(0).covers(start, h, 0, packedReadBytes(p, w))
                                                : planarSourceHolds(source, start, w, h);
    if (!holds444(destination, w, h, 2) || !sourceHolds) {
        qCWarning(lcPicture).noquote() << "convertTo444P_10: the planes do not hold" << w << "x" << h << "pixels";
        return false;
    }
    uint16_t *y = writeLine16(destination.plane(0), 0), *u = writeLine16(destination.plane(1), 0),
             *v = writeLine16(destination.plane(2), 0);
    if (p == PackingUyvy10) {
        if (swap)
            qCWarning(lcPicture).noquote() << "can't swap lines when converting from" << int(p);
        packedBands(w, h, readLine(source.plane(0), start), source.plane(0).stride(), y, u, v, uyvy10ToYuv444p10);
        return true;
    }
    runPlanarTo444(yuv422p10ToYuv444p10, 0, w, h, planarSource(source, start), y, u, v, swap, BandPool::Work::Move);
    return true;
}

bool convertToUYV422_10(Picture &destination, const Picture &source)
{
    if (source.packing() != PackingYuvMatrox422_10) {
        qCWarning(lcPicture).noquote() << "convertToUYV422_10: can't convert from this frame format"
                             << pixelPackingName(source.packing());
        return false;
    }
    const ConversionPlacement placement(source, destination);
    if (!placedInside(placement, "convertToUYV422_10"))
        return false;
    const QRect s = placement.source.displayRect(), d = placement.destination.displayRect();
    // The kernel works on raw lines: both planes must hold the areas.
    const int sourceLines = placement.source.physicalDominance() != 0 ? source.frameSize().height() : s.bottom() + 1;
    if (!source.plane(0).covers(0, sourceLines, 0, packedReadBytes(PackingYuvMatrox422_10, s.width()))
        || !destination.plane(0).covers(0, d.top() + s.height(), 0, uyvy10Stride(s.width())))
        return doesNotHold("convertToUYV422_10");
    transferPackedToPacked(placement.source, placement.destination, source.plane(0).stride(),
                           destination.plane(0).stride(), readLine(source.plane(0), 0),
                           writeLine(destination.plane(0), 0));
    return true;
}

void transferPackedToPacked(const FrameFormat &sourceFormat, const FrameFormat &destFormat, int sourceStride,
                            int destStride, const uint8_t *source, uint8_t *dest)
{
    if (!source || !dest)
        return;
    const QRect area = sourceFormat.displayRect();
    TransferPackedSrcParams src;
    src.width = area.width();
    src.height = area.height();
    src.stride = sourceStride;
    const int physical = sourceFormat.physicalDominance();
    if (physical != 0) {
        const uint8_t *upper = source + qint64(area.top() / 2) * sourceStride;
        const uint8_t *lower = upper + qint64(sourceFormat.height() / 2) * sourceStride;
        src.data = physical == 2 ? lower : upper;
        src.secondField = physical == 2 ? upper : lower;
    } else {
        src.data = source + qint64(area.top()) * sourceStride;
    }
    const int top = qMax(0, destFormat.displayRect().top());
    if (top > 0) {
        static const uint32_t blackGroup[4] = {0x20010200, 0x04080040, 0x20010200, 0x04080040};
        for (int covered = 0, at = 0; covered < area.width() && at < destStride; covered += 6, at += 16)
            std::memcpy(dest + at, blackGroup, size_t(qMin(16, destStride - at)));
        for (int line = 1; line < top; ++line)
            std::memcpy(dest + qint64(line) * destStride, dest, size_t(destStride));
    }
    const TransferPackedDestParams dst{area.width(), area.height(), destStride, dest + qint64(top) * destStride};
    transferMatroxToUyvy10(src, dst);
}

bool scaleAndConvert(Picture &destination, const Picture &source)
{
    PictureConverter::Holder holder;
    return scaleAndConvert(destination, source, holder);
}

bool scaleAndConvert(Picture &destination, const Picture &source, PictureConverter::Holder &holder)
{
    qCDebug(lcPictureScale) << "scaleAndConvert: src =" << source;
    qCDebug(lcPictureScale) << "scaleAndConvert: dest=" << destination;
    if (!bothPictures(destination, source, "scaleAndConvert"))
        return false;
    const PixelPacking to = destination.packing();
    switch (source.packing()) {
    case PackingYuv444p: return convertFromYuv444p(destination, source, holder);
    case PackingYuv422p: return convertFromYUV422P(destination, source, holder);
    case PackingYuv444p10: return convertFromYuv444p10(destination, source, holder);
    case PackingYuvMatrox422_10: return convertFromYUV422_10(destination, source, holder);
    case PackingRgb12p:
    case PackingRgb16p:
    case PackingArgb16:
    case PackingYuv444p12:
    case PackingUyvy422:
        return viaConverter(destination, source, ConversionPlacement(source, destination), holder);
    case PackingUyvy10:
        if (to == PackingUyvy10 && destination.frameSize() == source.frameSize()) {
            Picture::copyActiveLines(destination, source);
            return true;
        }
        return viaConverter(destination, source, ConversionPlacement(source, destination), holder);
    case PackingYuv422_12:
        if (to == PackingYuv422_12) {
            Picture::copyActiveLines(destination, source);
            return true;
        }
        qCWarning(lcPictureScale).noquote() << "scaleAndConvert: no conversion from yuv422_12 to"
                                            << pixelPackingName(to);
        return false;
    case PackingYuv444_12:
        if (to == PackingYuv444_12) {
            Picture::copyActiveLines(destination, source);
            return true;
        }
        if (to == PackingYuv444Packed10 || to == PackingYuv444Packed12) {
            const int stride = int(PackingImpl::forPacking(PackingYuv444_12).bytesPerLine(source.frameSize().width(), 0));
            const int packing = int(to);
            const int lines = qMin(source.frameSize().height(), destination.frameSize().height());
            // One stride serves both pictures: both must hold it for every line.
            if (source.frameSize().width() != destination.frameSize().width()
                || !source.plane(0).covers(0, lines, 0, stride) || !destination.plane(0).covers(0, lines, 0, stride)
                || source.plane(0).stride() < stride || destination.plane(0).stride() != source.plane(0).stride())
                return doesNotHold("scaleAndConvert");
            convertYuv444_12ToRgb(source.frameSize().width(), source.frameSize().height(),
                                  destination.frameSize().width(), destination.frameSize().height(),
                                  readLine(source.plane(0), 0), &stride, writeLine(destination.plane(0), 0), &packing);
            return true;
        }
        qCWarning(lcPictureScale).noquote() << "scaleAndConvert: no conversion from yuv444_12 to"
                                            << pixelPackingName(to);
        return false;
    default:
        break;
    }
    // Other sources reach here when a view resizes a decoded picture (stills
    // in bgra, 4:2:0 video): a single-pass kernel or the general converter
    // serves them when it can.
    const ConversionPlacement placement(source, destination);
    ChromaLayout layout;
    if (hasPackedRoute(destination, source, placement, layout))
        return placedInside(placement, "scaleAndConvert") && planarToPacked(destination, source, layout, placement);
    if (PictureConverter::handles(source.packing()) && PictureConverter::handles(to))
        return viaConverter(destination, source, placement, holder);
    qCWarning(lcPictureScale).noquote() << "can't convert from" << pixelPackingName(source.packing());
    qWarning() << "Picture: can't convert from this format";
    return false;
}

bool convertFromYuv444p(Picture &destination, const Picture &source, PictureConverter::Holder &holder)
{
    const ConversionPlacement placement(source, destination);
    if (!placedInside(placement, "convertFromYuv444p"))
        return false;
    const QRect s = placement.source.displayRect(), d = placement.destination.displayRect();
    const int top = placement.topLines(), bottom = placement.bottomLines();
    const PixelPacking to = destination.packing();
    if (!source444Holds(source, s, 1)) {
        qCWarning(lcPicture).noquote() << "convertFromYuv444p: the source planes do not hold" << s;
        return false;
    }
    const uint8_t *sy = readLine(source.plane(0), s.top(), s.left()), *su = readLine(source.plane(1), s.top(), s.left()),
                  *sv = readLine(source.plane(2), s.top(), s.left());
    const int sStride = source.plane(0).stride();
    switch (to) {
    case PackingYuv420p:
    case PackingYuv422p:
    case PackingYuv444p: {
        bool done = false;
        blackPlanar8(destination, placement.destination, 0, top);
        if (to != PackingYuv444p && areaSize(s) == areaSize(d)) {
            done = viaConverter(destination, source, placement, holder);
        } else {
            qCDebug(lcPictureDecimate) << "convertFromYuv444p: destFormat:" << pixelPackingName(to);
            const RegistryEntry *e = lookup(scalingTable, to);
            done = e && entryHolds(*e, destination, d);
            if (done)
                e->function(source, s, destination, d);
            else
                doesNotHold("convertFromYuv444p");
        }
        blackPlanar8(destination, placement.destination, destination.frameSize().height() - bottom, bottom);
        return done;
    }
    case PackingYuv422:
        blackPacked422(destination, top, false);
        return viaConverter(destination, source, placement, holder);
    case PackingUyvy422: {
        blackPacked422(destination, top, true);
        const int dStride = destination.plane(0).stride();
        if (!packedDestHolds(destination, d, 2))
            return doesNotHold("convertFromYuv444p");
        uint8_t *out = writeLine(destination.plane(0), d.top(), 2 * d.left());
        if (areaSize(s) == areaSize(d)) {
            from444(yuv444pToUyvy422, s.width(), s.height(), sy, su, sv, sStride, out, dStride, 2 * s.width());
        } else if (s.width() == 1920 && s.height() == 1080 && d.width() == 1440 && d.height() == 1080
                   && sStride == 1920 && dStride == 2880) {
            yuv444pToUyvy422Reduce43(1920, 1080, sy, su, sv, out);
        } else {
            OwnedPicture temp(PackingYuv444p, 1, 0, FrameGeometry::fromSize(d.width(), d.height()), ColorTable());
            if (temp.isNull())
                return false;
            const Picture &t = temp.picture();
            scale444(source, s, const_cast<Picture &>(t), QRect(QPoint(0, 0), d.size()));
            from444(yuv444pToUyvy422, d.width(), d.height(), readLine(t.plane(0), 0), readLine(t.plane(1), 0),
                    readLine(t.plane(2), 0), t.plane(0).stride(), out, dStride, 2 * d.width());
        }
        return true;
    }
    case PackingYuvMatrox422_10: {
        const int dStride = int(PackingImpl::forPacking(PackingYuvMatrox422_10)
                                    .fullBytesPerLine(FrameSize(d.width(), d.height()), 0));
        if (!destination.plane(0).covers(d.top(), s.height(), 0, packedReadBytes(PackingYuvMatrox422_10, s.width()))
            || destination.plane(0).stride() < dStride)
            return doesNotHold("convertFromYuv444p");
        BandPool::instance().run(s.height(), BandPool::areaBandCount(s.width(), s.height(), BandPool::Work::Move),
                                 [&](int first, int count) {
            for (int line = first; line < first + count; ++line) {
                const qint64 o = qint64(line) * sStride;
                yuv444pToMatrox(s.width(), 1, sy + o, su + o, sv + o,
                                writeLine(destination.plane(0), d.top() + line), dStride);
            }
        });
        return true;
    }
    case PackingYuv444p10: {
        blackPlanar16(destination, placement.destination, 0, top);
        blackPlanar16(destination, placement.destination, destination.frameSize().height() - bottom, bottom);
        const QRect area(d.topLeft(), QSize(qMin(s.width(), d.width()), qMin(s.height(), d.height())));
        if (!planarDestHolds(destination, area, 2, 1, 0) || !sameStrides(destination))
            return doesNotHold("convertFromYuv444p");
        BandPool::instance().run(area.height(), BandPool::areaBandCount(area.width(), area.height(), BandPool::Work::Move),
                                 [&](int first, int count) {
            for (int line = first; line < first + count; ++line) {
                const int dl = area.top() + line;
                const PlanarSource row{sy + qint64(line) * sStride, su + qint64(line) * sStride,
                                       sv + qint64(line) * sStride, sStride, sStride, sStride};
                yuv444pToYuv444p10(area.width(), 1, row, writeLine16(destination.plane(0), dl, 2 * area.left()),
                                   writeLine16(destination.plane(1), dl, 2 * area.left()),
                                   writeLine16(destination.plane(2), dl, 2 * area.left()), false);
            }
        });
        return true;
    }
    case PackingRgb:
    case PackingRgbStudio: {
        clearRgb(destination, placement.destination, top);
        const RegistryEntry *e = lookup(rgbTable, to);
        if (!e || !entryHolds(*e, destination, d))
            return doesNotHold("convertFromYuv444p");
        e->function(source, s, destination, d);
        return true;
    }
    case PackingUyvy10: {
        const int stride = uyvy10Stride(d.width());
        const QRect area(d.topLeft(), QSize(d.width(), qMin(s.height(), d.height())));
        if (!destination.plane(0).covers(d.top(), area.height(), 0, stride) || destination.plane(0).stride() < stride
            || s.width() < d.width())
            return doesNotHold("convertFromYuv444p");
        BandPool::instance().run(area.height(), BandPool::areaBandCount(d.width(), area.height(), BandPool::Work::Move),
                                 [&](int first, int count) {
            for (int line = first; line < first + count; ++line) {
                const qint64 o = qint64(line) * sStride;
                yuv444pToUyvy10(d.width(), 1, sy + o, su + o, sv + o, writeLine(destination.plane(0), d.top() + line),
                                destination.plane(0).stride());
            }
        });
        return true;
    }
    case PackingArgb16:
        return viaConverter(destination, source, placement, holder);
    case PackingRgb16p: {
        const int n = qMin(s.width(), destination.frameSize().width());
        const int lines = qMin(s.height(), destination.frameSize().height());
        if (!planarDestHolds(destination, QRect(0, 0, n, lines), 2, 1, 0))
            return doesNotHold("convertFromYuv444p");
        const YcbcrMatrix matrix = source.ycbcrMatrix();
        for (int line = 0; line < lines; ++line) {
            const qint64 o = qint64(line) * sStride;
            yuv444pToRgb16p(n, 1, sy + o, su + o, sv + o, writeLine16(destination.plane(0), line),
                            writeLine16(destination.plane(1), line), writeLine16(destination.plane(2), line), matrix);
        }
        return true;
    }
    default:
        return unsupported(destination);
    }
}

bool convertFromYuv444p10(Picture &destination, const Picture &source, PictureConverter::Holder &holder)
{
    const ConversionPlacement placement(source, destination);
    if (!placedInside(placement, "convertFromYuv444p10"))
        return false;
    const QRect s = placement.source.displayRect(), d = placement.destination.displayRect();
    const int top = placement.topLines(), bottom = placement.bottomLines();
    switch (destination.packing()) {
    case PackingYuv444p:
        return viaConverter(destination, source, placement, holder);
    case PackingUyvy10: {
        if (!source444Holds(source, s, 2))
            return doesNotHold("convertFromYuv444p10");
        const int stride = uyvy10Stride(d.width());
        if (!destination.plane(0).covers(d.top(), d.height(), 0, stride) || destination.plane(0).stride() < stride)
            return doesNotHold("convertFromYuv444p10");
        const int sStride = source.plane(0).stride() / 2;
        auto src = [&](int k) {
            return reinterpret_cast<const uint16_t *>(readLine(source.plane(k), s.top(), 2 * s.left()));
        };
        const uint16_t *y = src(0), *u = src(1), *v = src(2);
        int lineStride = sStride;
        OwnedPicture temp;
        if (areaSize(s) != areaSize(d)) {
            temp = OwnedPicture(PackingYuv444p10, 1, 0, FrameGeometry::fromSize(d.width(), d.height()), ColorTable());
            if (temp.isNull())
                return false;
            const Picture &t = temp.picture();
            auto tp = [&](int k) { return writeLine16(t.plane(k), 0); };
            scaleYuv444p10(s.width(), s.height(), sStride, d.width(), d.height(), d.width(), y, u, v, tp(0), tp(1),
                           tp(2));
            y = tp(0);
            u = tp(1);
            v = tp(2);
            lineStride = d.width();
        } else if (s.width() < d.width()) {
            return doesNotHold("convertFromYuv444p10");
        }
        const int lines = qMin(d.height(), areaSize(s) == areaSize(d) ? s.height() : d.height());
        BandPool::instance().run(lines, BandPool::areaBandCount(d.width(), lines, BandPool::Work::Move),
                                 [&](int first, int count) {
            for (int line = first; line < first + count; ++line) {
                const qint64 o = qint64(line) * lineStride;
                yuv444p10ToUyvy10(d.width(), 1, y + o, u + o, v + o, writeLine(destination.plane(0), d.top() + line),
                                  destination.plane(0).stride());
            }
        });
        return true;
    }
    case PackingYuv444p10: {
        blackPlanar16(destination, placement.destination, 0, top);
        const bool done =
            source444Holds(source, s, 2) && planarDestHolds(destination, d, 2, 1, 0) && sameStrides(destination);
        if (done)
            scale444p10(source, s, destination, d);
        blackPlanar16(destination, placement.destination, destination.frameSize().height() - bottom, bottom);
        return done || doesNotHold("convertFromYuv444p10");
    }
    default:
        // Includes the packed 4:2:0 and 4:2:2 layouts, which the planar
        // scalers cannot write.
        return unsupported(destination);
    }
}

bool convertFromYUV422_10(Picture &destination, const Picture &source, PictureConverter::Holder &holder)
{
    Q_UNUSED(holder);
    if (destination.packing() != PackingUyvy10) {
        qCWarning(lcPicture).noquote() << "convertFromYUV422_10: can't convert to this frame format"
                             << pixelPackingName(destination.packing());
        return false;
    }
    const ConversionPlacement placement(source, destination);
    if (areaSize(placement.source.displayRect()) != areaSize(placement.destination.displayRect())) {
        // Neither packing has a layout the general converter knows.
        qCWarning(lcPicture).noquote() << "convertFromYUV422_10: can't scale" << placement.source.displayRect().size() << "to"
                             << placement.destination.displayRect().size();
        return false;
    }
    return convertToUYV422_10(destination, source);
}

bool convertFromYUV422P(Picture &destination, const Picture &source, PictureConverter::Holder &holder)
{
    const ConversionPlacement placement(source, destination);
    ChromaLayout layout;
    if (hasPackedRoute(destination, source, placement, layout))
        return placedInside(placement, "convertFromYUV422P") && planarToPacked(destination, source, layout, placement);
    if (destination.packing() == PackingYuv422 && destination.geometry() == source.geometry())
        return viaConverter(destination, source, placement, holder);
    if (destination.packing() == PackingYuv422p && destination.geometry() == source.geometry()) {
        destination = source;
        return true;
    }
    qCWarning(lcPicture).noquote() << "convertFromYUV422P: can't convert from this frame format"
                         << pixelPackingName(source.packing());
    return false;
}

QImage Picture::toQImage() const
{
    if (isNull()) {
        qCWarning(lcPicture).noquote() << "toQImage: null picture";
        return QImage();
    }
    const FrameSize active = activeSize();
    const int w = active.width(), h = active.height();
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull()) {
        qCWarning(lcPicture).noquote() << "toQImage: no image of" << active;
        return QImage();
    }
    const YcbcrMatrix matrix = ycbcrMatrix();
    // 8-bit planar pictures go straight to RGB; the others through 4:4:4. Both
    // read the active lines from their first column, as convertActiveTo does.
    ChromaLayout layout = ChromaLayout::C444;
    // Kept per thread from picture to picture: a player's view turns every
    // frame into an image, and fresh memory for each costs page faults and
    // clearing as much as the conversion itself.
    thread_local OwnedPicture yuv;
    const Picture *from = this;
    int start = m_geometry.top();
    if (m_packing == PackingYuv422 || m_packing == PackingUyvy422) {
        // Packed 4:2:2 (as DNx decoders give it) a line at a time through a
        // line of 4:4:4 that stays in the cache: no whole 4:4:4 picture is
        // written and read again.
        if (!plane(0).covers(start, h, 0, packedReadBytes(m_packing, w))) {
            doesNotHold("toQImage");
            return QImage();
        }
        packed422ToRgb24InBands(m_packing == PackingUyvy422, w, h, readLine(plane(0), start), plane(0).stride(),
                                image.bits(), image.bytesPerLine(), matrix);
        return image;
    }
    if (m_packing == PackingYuv420p || m_packing == PackingYuv422p) {
        layout = m_packing == PackingYuv420p ? ChromaLayout::C420 : ChromaLayout::C422;
    } else if (m_packing != PackingYuv444p) {
        if (yuv.isNull() || yuv.picture().frameSize() != active)
            yuv = OwnedPicture(PackingYuv444p, 1, 1, FrameGeometry(active), ColorTable());
        if (yuv.isNull())
            return QImage();
        yuv.picture().setYcbcrMatrix(matrix);
        if (!convertActiveTo(yuv.picture(), *this))
            return QImage();
        from = &yuv.picture();
        start = 0;
    }
    if (!planarSourceHolds(*from, start, w, h)) {
        doesNotHold("toQImage");
        return QImage();
    }
    planarToRgb24InBands(layout, w, h, planarSource(*from, start), image.bits(), image.bytesPerLine(), matrix);
    return image;
}

} // namespace Media
