/*
 * Serves libavcodec's requests for picture memory from an AVBufferPool whose buffers each hold all
 * planes of one picture. getBuffer() passes on what it does not lay out, then under the mutex lets
 * prepare() work out strides and offsets and build a new pool when the format or size changes.
 * Large buffers come from page mappings, small ones from the heap. Frames hold references, so a
 * pool given up by drop() lives on until its last buffer returns.
 */
#include "media/reader/codec/codecframepool.h"

#include "util/pagemapping.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace Media {

namespace {

// libavcodec's own pool pads each plane by this much beyond its lines (for
// its vector code's largest stride alignment).
constexpr std::size_t PlanePadding = 16 + 64 - 1;

void releaseMapping(void *opaque, uint8_t *data)
{
    // The size travels as the opaque pointer's value, since the library's free callback is given
    // no size.
    Mem::PageMapping::release(data, reinterpret_cast<std::size_t>(opaque));
}

} // namespace

CodecFramePool::CodecFramePool() = default;

CodecFramePool::~CodecFramePool()
{
    // Buffers still held by frames stay valid: a pool ends with its last buffer.
    drop();
}

void CodecFramePool::drop()
{
    // This also sets m_pool to null; the cleared layout then makes the next prepare() build anew.
    av_buffer_pool_uninit(&m_pool);
    m_planes = 0;
    m_layout = Layout();
}

AVBufferRef *CodecFramePool::allocate(void *, std::size_t size)
{
    if (size < Mem::PageMapping::LargeSize)
        return av_buffer_allocz(size);
    void *data = Mem::PageMapping::allocate(size);
    // A failed mapping is not an error yet: zeroed heap memory takes its place.
    if (!data)
        return av_buffer_allocz(size);
    AVBufferRef *buffer = av_buffer_create(static_cast<uint8_t *>(data), size, releaseMapping,
                                           reinterpret_cast<void *>(size), 0);
    // av_buffer_create() takes over the memory only on success, so after a failure it must be
    // released here.
    if (!buffer)
        Mem::PageMapping::release(data, size);
    return buffer;
}

// Called with m_mutex held, as it replaces the pool and offsets that getBuffer() reads. False
// sends the request to libavcodec's default buffers.
bool CodecFramePool::prepare(AVCodecContext *context, const AVFrame *frame)
{
    if (m_layout.format == frame->format && m_layout.width == frame->width && m_layout.height == frame->height)
        return true;
    drop();
    // The strides and plane sizes libavcodec's default buffers have.
    const AVPixelFormat format = AVPixelFormat(frame->format);
    int w = frame->width, h = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &w, &h, align);
    int linesize[4] = {};
    for (int tries = 0;; ++tries) {
        if (av_image_fill_linesizes(linesize, format, w) < 0 || tries > 16)
            return false;
        bool unaligned = false;
        for (int i = 0; i < 4; ++i)
            unaligned |= align[i] > 0 && linesize[i] % align[i] != 0;
        if (!unaligned)
            break;
        // Adding the lowest set bit raises the alignment of w with each try, as in 1928, 1936,
        // 1952, 1984, 2048, until the strides fit.
        w += w & ~(w - 1);
    }
    ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, h, strides) < 0)
        return false;
    // The running total is also the next plane's offset: a plane of 1000 bytes needs 1000 + 79 =
    // 1079, rounded up to 1088, where the next one begins.
    std::size_t total = 0;
    m_planes = 0;
    for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
        if (sizes[i] > size_t(INT_MAX) - PlanePadding - total - 64)
            return false;
        m_linesize[i] = linesize[i];
        m_offset[i] = total;
        // Each plane starts on the alignment libavcodec's own buffers have.
        total += (sizes[i] + PlanePadding + 63) & ~std::size_t(63);
        m_planes = i + 1;
    }
    if (m_planes == 0)
        return false;
    m_pool = av_buffer_pool_init2(total, this, allocate, nullptr);
    if (!m_pool)
        return false;
    // Recorded last, so that a preparation that failed above is tried again for the next frame
    // instead of passing as ready.
    m_layout = {frame->format, frame->width, frame->height};
    return true;
}

int CodecFramePool::getBuffer(AVCodecContext *context, AVFrame *frame, int flags)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    const bool laidOut = context->codec_type == AVMEDIA_TYPE_VIDEO && descriptor && frame->width > 0
                         && frame->height > 0 && context->codec && (context->codec->capabilities & AV_CODEC_CAP_DR1)
                         && !(descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM));
    if (!laidOut)
        return avcodec_default_get_buffer2(context, frame, flags);
    // Held until the return: contexts on several threads may ask at once, and a change of size in
    // between would swap the pool and offsets under this request.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!prepare(context, frame))
        return avcodec_default_get_buffer2(context, frame, flags);
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    // This single reference keeps all planes alive; the other buf entries are not needed.
    frame->buf[0] = av_buffer_pool_get(m_pool);
    if (!frame->buf[0])
        return AVERROR(ENOMEM);
    for (int i = 0; i < m_planes; ++i) {
        frame->data[i] = frame->buf[0]->data + m_offset[i];
        frame->linesize[i] = m_linesize[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace Media
