/*
 * Shows an FFmpeg packet's bytes in place; a null or empty record leaves the section empty.
 */
#include "media/reader/ffmpeg/avformatpacket.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace Media {

AvFormatPacket::AvFormatPacket(AVPacket *packet)
    : m_packet(packet)
{
    if (m_packet && m_packet->data && m_packet->size > 0) {
        m_block = Mem::Section::wrap(m_packet->data, quint32(m_packet->size));
        m_section = Mem::Section::whole(m_block);
    }
}

AvFormatPacket::~AvFormatPacket()
{
    // Both refer to the record's bytes, so they go first.
    m_section = Mem::Section();
    m_block.reset();
    av_packet_free(&m_packet);
}

} // namespace Media
