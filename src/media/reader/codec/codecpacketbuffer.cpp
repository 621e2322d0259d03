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
    av_buffer_unref(&m_buffer);
}

bool CodecPacketBuffer::fill(AVPacket *packet, const uchar *data, int size)
{
    av_packet_unref(packet);
    constexpr int padding = AV_INPUT_BUFFER_PADDING_SIZE;
    if (!data || size <= 0 || size > std::numeric_limits<int>::max() - padding)
        return false;
    const size_t needed = size_t(size) + padding;
    if (!m_buffer || size_t(m_buffer->size) < needed || !av_buffer_is_writable(m_buffer)) {
        av_buffer_unref(&m_buffer);
        // A quarter more than asked, so that a stream whose pictures grow a
        // little at a time does not take a new buffer for each.
        const size_t room = qMin<size_t>(needed + needed / 4, size_t(std::numeric_limits<int>::max()));
        m_buffer = av_buffer_alloc(room);
        if (!m_buffer)
            return false;
    }
    std::memcpy(m_buffer->data, data, size_t(size));
    std::memset(m_buffer->data + size, 0, padding);
    packet->buf = av_buffer_ref(m_buffer);
    if (!packet->buf)
        return false;
    packet->data = m_buffer->data;
    packet->size = size;
    return true;
}

} // namespace Media
