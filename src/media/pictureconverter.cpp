/*
 * Converts an area of one picture into an area of another through libswscale and keeps the
 * contexts for reuse. convert() maps both packings to FFmpeg formats, builds a key from sizes,
 * packings and matrix, and gets a matching converter from the caller's holder, the cache or a new
 * construction. run() turns the areas into checked plane pointers, detours through padded scratch
 * memory where a picture lacks room, scales, and copies back. The process-wide cache of idle
 * converters is shared under a mutex, while a converter in use belongs to one holder. The margin
 * functions at the end are plain arithmetic and touch none of this state.
 */
#include "media/pictureconverter.h"

#include "media/pictureconversion.h"

#include <QMutex>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Media {

namespace {

// Ties one of our packings to FFmpeg's format and plane numbering. For PackingRgb16p the order {2,
// 0, 1} puts our plane 0 (R) into FFmpeg's plane 2 and our plane 1 (G) into its plane 0. Packed
// formats have a single plane and use just the first entry.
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

// Null means the packing has no libswscale counterpart. convert(), handles() and the constructor
// test for it; run() dereferences the result directly, because a converter with such a key is not
// valid and take() does not hand it out.
const Layout *layoutOf(PixelPacking packing)
{
    for (const Layout &l : layouts)
        if (l.packing == packing)
            return &l;
    return nullptr;
}

//! Where an area of a picture lies in its planes, in libswscale's plane order.
struct AreaPlanes
{
    uint8_t *data[4] = {};
    int strides[4] = {};
    int lineBytes[4] = {};
    int lines[4] = {};
    int count = 0;
    //! Every plane leaves room for libswscale to run LineOverrun bytes past
    //! the area's lines (for a destination: room that holds no pixels).
    bool padded = true;
};

bool isRgb(AVPixelFormat format)
{
    return av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_RGB;
}

//! Line bytes and line counts of an area of width x height in a format.
bool planeShape(AVPixelFormat format, int width, int height, int lineBytes[4], int lines[4], int &count)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    count = av_pix_fmt_count_planes(format);
    if (count <= 0 || av_image_fill_linesizes(lineBytes, format, width) < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // Planes 1 and 2 can be shorter for Y'CbCr, while planar RGB has three full-height planes.
        // The shift rounds up, so a 4:2:0 area of 481 lines has 241 chroma lines.
        const bool chroma = count > 1 && (i == 1 || i == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        lines[i] = chroma ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
    }
    return true;
}

//! Plane pointers of an area of a picture, checked against the planes' memory.
bool areaPlanes(const Picture &picture, const Layout &layout, const QRect &area, bool write, AreaPlanes &out)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(layout.format);
    if (!planeShape(layout.format, area.width(), area.height(), out.lineBytes, out.lines, out.count)
        || out.count != picture.planeCount())
        return false;
    // The byte offset of the left edge is computed as the line size of a picture as wide as the
    // left margin: 16 pixels give 48 bytes in RGB24, and 16, 8 and 8 bytes in 4:2:0.
    int leftBytes[4] = {};
    if (area.left() > 0) {
        // Chroma columns must start on a whole sample.
        if (area.left() % (1 << desc->log2_chroma_w) != 0 && out.count > 1)
            return false;
        if (av_image_fill_linesizes(leftBytes, layout.format, area.left()) < 0)
            return false;
    }
    for (int i = 0; i < out.count; ++i) {
        const Plane &plane = picture.plane(i);
        // The loop runs in our plane order, but shapes are read and results stored under FFmpeg's
        // index, which is the order sws_scale expects.
        const int ff = layout.planeOrder[i];
        const bool chroma = out.count > 1 && (ff == 1 || ff == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int top = chroma ? area.top() >> desc->log2_chroma_h : area.top();
        const int lines = out.lines[ff], bytes = out.lineBytes[ff], left = leftBytes[ff];
        // Checked before a pointer is formed, because neither sws_scale nor memcpy knows where the
        // plane's memory ends.
        if (!plane.covers(top, lines, left, bytes))
            return false;
        uchar *base = write ? plane.data().data() : const_cast<uchar *>(plane.data().constData());
        if (!base)
            return false;
        // 64-bit values keep line times stride from overflowing int on large planes.
        const qint64 stride = plane.stride(), size = plane.data().size();
        const qint64 lastLine = qint64(top + lines - 1) * stride;
        // A destination needs the 64 bytes inside its stride and no pixels right of the area, or
        // the overrun would destroy them. A 1920-byte line fits a 2048-byte stride (1984) but not
        // a 1920-byte one. Reads may run into the following lines, so for a source just the end of
        // the last line counts. One failing plane clears the flag for the whole area.
        if (write)
            out.padded = out.padded && left + bytes + PictureConverter::LineOverrun <= stride
                         && left + bytes >= plane.lineBytes() && lastLine + stride <= size;
        else
            out.padded = out.padded && lastLine + left + bytes + PictureConverter::LineOverrun <= size;
        out.data[ff] = base + qint64(top) * stride + left;
        out.strides[ff] = plane.stride();
    }
    return true;
}

// Copies the area's own bytes and leaves out the padding, so whatever libswscale wrote past a
// line's end stays behind in the scratch memory.
void copyPlanes(const AreaPlanes &shape, uint8_t *const from[4], const int fromStrides[4], uint8_t *const to[4],
                const int toStrides[4])
{
    for (int i = 0; i < shape.count; ++i)
        for (int line = 0; line < shape.lines[i]; ++line)
            std::memcpy(to[i] + qint64(line) * toStrides[i], from[i] + qint64(line) * fromStrides[i],
                        size_t(shape.lineBytes[i]));
}

//! The idle converters, most recently used last.
struct Cache
{
    static constexpr size_t Capacity = 8;
    //! Scratch memory the idle converters may keep between calls.
    static constexpr size_t ScratchBytes = 64 * 1024 * 1024;
    // Guards idle; take() and recycle() hold it while they search or change the list.
    QMutex mutex;
    std::vector<std::unique_ptr<PictureConverter>> idle;
};

Cache &cache()
{
    // Built on first use; C++ guarantees that concurrent first calls construct it once.
    static Cache instance;
    return instance;
}

} // namespace

//! Memory of an area in a format with lines padded past LineOverrun.
struct PictureConverter::Scratch
{
    struct Free
    {
        // Memory from av_malloc has to go back through av_free, not delete.
        void operator()(uint8_t *p) const { av_free(p); }
    };
    std::unique_ptr<uint8_t, Free> memory;
    size_t capacity = 0;
    uint8_t *planes[4] = {};
    int strides[4] = {};

    // Zeroing the capacity makes the next prepare() allocate again; until then the plane pointers
    // are stale.
    void release()
    {
        memory.reset();
        capacity = 0;
    }

    // Lays the planes out one after another in a single block that grows but does not shrink here.
    // A 1920-byte line gets a stride of 1984, already a multiple of 64. The extra LineOverrun in
    // the total adds spare room after the last plane.
    bool prepare(const AreaPlanes &shape)
    {
        size_t total = LineOverrun;
        for (int i = 0; i < shape.count; ++i) {
            strides[i] = FFALIGN(shape.lineBytes[i] + LineOverrun, 64);
            total += size_t(strides[i]) * size_t(shape.lines[i]);
        }
        if (total > capacity) {
            // Old contents are not carried over, since each conversion fills the block anew. After
            // a failed allocation the capacity is 0, so a later call tries again.
            memory.reset(static_cast<uint8_t *>(av_malloc(total)));
            capacity = memory ? total : 0;
            if (!memory)
                return false;
        }
        uint8_t *p = memory.get();
        for (int i = 0; i < shape.count; ++i) {
            planes[i] = p;
            p += size_t(strides[i]) * size_t(shape.lines[i]);
        }
        return true;
    }
};

PictureConverter::Holder::Holder() = default;

PictureConverter::Holder::~Holder()
{
    recycle(std::move(m_converter));
}

// The old converter goes to the cache before the new one is stored. A null argument leaves the
// holder empty, which is how convert() notices that take() failed.
void PictureConverter::Holder::reset(std::unique_ptr<PictureConverter> converter)
{
    recycle(std::move(m_converter));
    m_converter = std::move(converter);
}

// Leaves m_context null when a packing has no layout, an area is empty or libswscale refuses the
// pair. take() checks isValid() and drops such an object, so run() can rely on having a context.
PictureConverter::PictureConverter(const Key &key)
    : m_key(key), m_sourceScratch(new Scratch), m_destScratch(new Scratch)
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
    // Video range for Y'CbCr and full range for RGB, with the material's matrix.
    const int *coefficients = sws_getCoefficients(key.matrix == YcbcrMatrix::Bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // Range 1 is full and 0 is video range. Brightness 0 with contrast and saturation of 1 << 16,
    // which is 1.0 in 16.16 fixed point, leaves the levels unadjusted.
    sws_setColorspaceDetails(m_context, coefficients, isRgb(from->format) ? 1 : 0, coefficients,
                             isRgb(to->format) ? 1 : 0, 0, 1 << 16, 1 << 16);
}

PictureConverter::~PictureConverter()
{
    // sws_freeContext accepts the null context of a converter that could not be set up.
    sws_freeContext(m_context);
}

bool PictureConverter::handles(PixelPacking packing)
{
    return layoutOf(packing) != nullptr;
}

// Moves a match out of the cache rather than lending it, so its context and scratch memory have
// one user at a time. On a miss the new converter is built after the lock is released, so other
// threads do not wait for libswscale's set-up.
std::unique_ptr<PictureConverter> PictureConverter::take(const Key &key)
{
    {
        Cache &c = cache();
        QMutexLocker lock(&c.mutex);
        for (auto it = c.idle.end(); it != c.idle.begin();) {
            --it;
            if ((*it)->m_key == key) {
                std::unique_ptr<PictureConverter> found = std::move(*it);
                c.idle.erase(it);
                return found;
            }
        }
    }
    std::unique_ptr<PictureConverter> made(new PictureConverter(key));
    if (!made->isValid())
        return nullptr;
    return made;
}

void PictureConverter::recycle(std::unique_ptr<PictureConverter> converter)
{
    if (!converter)
        return;
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    // Appending keeps the list in order of last use, so a ninth entry pushes out the oldest one at
    // the front.
    c.idle.push_back(std::move(converter));
    if (c.idle.size() > Cache::Capacity)
        c.idle.erase(c.idle.begin());
    // The most recently used keep their scratch memory, up to a limit.
    size_t kept = 0;
    // Adds up capacities from newest to oldest. Released blocks stay in the sum: if 40 MB and then
    // 30 MB pass the 64 MB limit, the second block and all older ones are released, even small
    // ones. The converters stay usable and allocate again in prepare().
    for (auto it = c.idle.rbegin(); it != c.idle.rend(); ++it) {
        for (Scratch *scratch : {(*it)->m_sourceScratch.get(), (*it)->m_destScratch.get()}) {
            kept += scratch->capacity;
            if (kept > Cache::ScratchBytes)
                scratch->release();
        }
    }
}

bool PictureConverter::convert(Picture &destination, const Picture &source, const ConversionPlacement &placement,
                               Holder &holder)
{
    const Layout *from = layoutOf(source.packing());
    const Layout *to = layoutOf(destination.packing());
    if (!from || !to) {
        qCWarning(lcPicture).noquote() << "PictureConverter: no conversion from" << pixelPackingName(source.packing())
                                       << "to" << pixelPackingName(destination.packing());
        return false;
    }
    const QRect sourceArea = placement.source.displayRect();
    const QRect destArea = placement.destination.displayRect();
    // The matrix of the Y'CbCr side decides.
    const YcbcrMatrix matrix = isRgb(from->format) ? destination.ycbcrMatrix() : source.ycbcrMatrix();
    // The key holds the areas' sizes but not their positions, so an area that moves within its
    // picture keeps using the same converter.
    const Key key{sourceArea.size(), source.packing(), destArea.size(), destination.packing(), matrix};
    if (!holder.m_converter || !(holder.m_converter->m_key == key)) {
        holder.reset(take(key));
        if (!holder.m_converter) {
            qCWarning(lcPicture).noquote() << "PictureConverter: libswscale has no conversion from"
                                           << pixelPackingName(source.packing()) << sourceArea.size() << "to"
                                           << pixelPackingName(destination.packing()) << destArea.size();
            return false;
        }
    }
    return holder.m_converter->run(destination, source, sourceArea, destArea);
}

bool PictureConverter::run(Picture &destination, const Picture &source, const QRect &sourceArea,
                           const QRect &destArea)
{
    AreaPlanes in, out;
    // Both areas are checked before any pixel is touched.
    if (!areaPlanes(source, *layoutOf(m_key.sourcePacking), sourceArea, false, in)
        || !areaPlanes(destination, *layoutOf(m_key.destPacking), destArea, true, out)) {
        qCWarning(lcPicture).noquote() << "PictureConverter: the planes do not hold the areas" << sourceArea << destArea;
        return false;
    }
    // Areas without room past their lines go through padded scratch memory.
    auto place = [](const AreaPlanes &area, Scratch &scratch, uint8_t *const *&planes, const int *&strides) {
        planes = area.data;
        strides = area.strides;
        if (area.padded)
            return true;
        if (!scratch.prepare(area)) {
            qCWarning(lcPicture).noquote() << "PictureConverter: out of memory";
            return false;
        }
        planes = scratch.planes;
        strides = scratch.strides;
        return true;
    };
    uint8_t *const *src, *const *dst;
    const int *srcStrides, *dstStrides;
    // Scratch memory for both sides is settled before anything is copied, so running out of memory
    // leaves the destination unchanged.
    if (!place(in, *m_sourceScratch, src, srcStrides) || !place(out, *m_destScratch, dst, dstStrides))
        return false;
    if (!in.padded)
        copyPlanes(in, in.data, in.strides, m_sourceScratch->planes, m_sourceScratch->strides);
    const int lines = sws_scale(m_context, src, srcStrides, 0, sourceArea.height(), dst, dstStrides);
    if (lines != destArea.height()) {
        qCWarning(lcPicture).noquote() << "PictureConverter: libswscale wrote" << lines << "of" << destArea.height()
                                       << "lines";
        return false;
    }
    // Copying back waits for the line count check, so on this path a failed scale leaves the
    // destination's pixels as they were.
    if (!out.padded)
        copyPlanes(out, m_destScratch->planes, m_destScratch->strides, out.data, out.strides);
    return true;
}

// Members that a branch does not assign keep the caller's values, so the results presume zeroed
// Margins on entry. sN and dN are the lines of each frame that lie outside its area.
void PictureConverter::verticalMargins(const FrameSize &sourceFrame, const QRect &sourceArea,
                                       const FrameSize &destFrame, const QRect &destArea, Margins &source,
                                       Margins &dest)
{
    const int sN = sourceFrame.height() - sourceArea.height();
    const int dN = destFrame.height() - destArea.height();
    // With differing sizes the whole surplus is reported at the top: a 1080-line area in a
    // 1088-line frame gives 8.
    if (sourceArea.size() != destArea.size()) {
        dest.top = dN;
        source.top = sN;
        return;
    }
    // For equal sizes the destination's additional spare lines go above the area: 32 spare lines
    // against the source's 6 give a top of 26.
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

// Equal sizes report just an explicit left offset. Differing sizes fall back to centring the area
// when its left is 0.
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
        // Centres by halving, with an odd column going to the right: 5 spare columns become 2 and
        // 3.
        dest.left = destArea.left() != 0 ? destArea.left() : dW / 2;
        dest.right = dW - dest.left;
    }
}

} // namespace Media
