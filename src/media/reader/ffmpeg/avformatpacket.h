#pragma once

#include "media/packet.h"

struct AVPacket;

namespace Media {

//! A packet that owns FFmpeg's packet record and shows its bytes without
//! copying them.
class AvFormatPacket final : public AbstractPacket
{
public:
    //! Takes the record over; it is freed with the packet.
    explicit AvFormatPacket(AVPacket *packet);
    ~AvFormatPacket() override;

    Mem::Section data() const override { return m_section; }
    const AVPacket *packet() const { return m_packet; }

private:
    AVPacket *m_packet;
    //! Sections only refer to their block: the packet keeps it alive.
    Mem::BlockPtr m_block;
    Mem::Section m_section;
};

} // namespace Media
