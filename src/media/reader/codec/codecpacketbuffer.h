#pragma once

#include <QtGlobal>

struct AVBufferRef;
struct AVPacket;

namespace Media {

//! One decoder's compressed pictures on their way into libavcodec, in a
//! buffer kept from packet to packet. libavcodec copies a packet it does not
//! share a reference to into a fresh allocation of its own, and a picture of
//! a few hundred kilobytes then costs fresh pages (and their faults) on every
//! packet. Here the copy lands in pages used before, padded with zeros as
//! libavcodec's readers expect. A decoder may hold on to its last packet until
//! the next one arrives (Motion JPEG's does), so a few buffers take turns; a
//! buffer the decoder still holds is never written.
class CodecPacketBuffer
{
public:
    CodecPacketBuffer() = default;
    ~CodecPacketBuffer();
    CodecPacketBuffer(const CodecPacketBuffer &) = delete;
    CodecPacketBuffer &operator=(const CodecPacketBuffer &) = delete;

    //! Sets `packet` (unreferenced first) to a copy of `size` bytes at `data`
    //! that shares this buffer. False, and `packet` left empty, for a size of
    //! 0 or less, one too large to pad, or no memory.
    bool fill(AVPacket *packet, const uchar *data, int size);

private:
    static constexpr int Buffers = 3;
    AVBufferRef *m_buffers[Buffers] = {};
};

} // namespace Media
