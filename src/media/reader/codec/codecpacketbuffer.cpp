#include "media/reader/codec/codecpacketbuffer.h"

#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

namespace Media {

CodecPacketBuffer::~CodecPacketBuffer()
{
    for (AVBufferRef *&buffer : m_buffers)
        av_buffer_unref(&buffer);
}

bool CodecPacketBuffer::fill(AVPacket *packet, const uchar *data, int size)
{
    av_packet_unref(packet);
    constexpr int padding = AV_INPUT_BUFFER_PADDING_SIZE;
    if (!data || size <= 0 || size > std::numeric_limits<int>::max() - padding)
        return false;
    const size_t needed = size_t(size) + padding;
    // A free buffer large enough; else a free (or, all being held, the
    // first) one is replaced by a larger one.
    AVBufferRef **chosen = nullptr;
    for (AVBufferRef *&buffer : m_buffers) {
        const bool free = !buffer || av_buffer_is_writable(buffer);
        if (free && buffer && size_t(buffer->size) >= needed) {
            chosen = &buffer;
            break;
        }
        if (free && !chosen)
            chosen = &buffer;
    }
    if (!chosen)
        chosen = &m_buffers[0];
    if (!*chosen || size_t((*chosen)->size) < needed || !av_buffer_is_writable(*chosen)) {
        av_buffer_unref(chosen);
        // A quarter more than asked, so that a stream whose pictures grow a
        // little at a time does not take a new buffer for each.
        const size_t room = qMin<size_t>(needed + needed / 4, size_t(std::numeric_limits<int>::max()));
        *chosen = av_buffer_alloc(room);
        if (!*chosen)
            return false;
    }
    AVBufferRef *buffer = *chosen;
    std::memcpy(buffer->data, data, size_t(size));
    std::memset(buffer->data + size, 0, padding);
    packet->buf = av_buffer_ref(buffer);
    if (!packet->buf)
        return false;
    packet->data = buffer->data;
    packet->size = size;
    return true;
}

} // namespace Media
