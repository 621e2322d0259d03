#pragma once

#include <cstddef>
#include <mutex>

struct AVBufferPool;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;

namespace Media {

//! The picture buffers of one decoder's codec contexts, laid out as
//! libavcodec's own pool lays them out (same strides, same padding), kept for
//! reuse the same way, but all planes of a picture in one block taken from a
//! huge-page mapping: a fresh 1080p
//! picture from the heap faults in a thousand pages on first touch, which
//! costs more than decoding it. Formats the pool does not lay out (palettes,
//! hardware frames, audio) go to libavcodec's own pool.
class CodecFramePool
{
public:
    CodecFramePool();
    ~CodecFramePool();
    CodecFramePool(const CodecFramePool &) = delete;
    CodecFramePool &operator=(const CodecFramePool &) = delete;

    //! A picture buffer for `frame` (its format, width and height set), as
    //! AVCodecContext::get_buffer2 gives it. Thread-safe.
    int getBuffer(AVCodecContext *context, AVFrame *frame, int flags);

private:
    struct Layout
    {
        int format = -1;
        int width = 0;
        int height = 0;
    };
    bool prepare(AVCodecContext *context, const AVFrame *frame);
    static AVBufferRef *allocate(void *opaque, std::size_t size);
    void drop();

    std::mutex m_mutex;
    Layout m_layout;
    int m_linesize[4] = {};
    std::size_t m_offset[4] = {};
    int m_planes = 0;
    // One buffer holds every plane, so that a picture is one mapping.
    AVBufferPool *m_pool = nullptr;
};

} // namespace Media
