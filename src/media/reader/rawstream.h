#pragma once

#include "media/reader/rawdir.h"
#include "media/reader/streampacketbuffer.h"

namespace Media {

//! Hands out the frame files of a raw folder as packets in frame order,
//! keeping the last 20.
class RawStream
{
public:
    static constexpr int PacketLimit = 20;

    explicit RawStream(const QDir &dir);
    virtual ~RawStream();

    //! The unconsumed bytes of the current packet; empty at the first
    //! missing file (a later call tries that frame again).
    Mem::Section getData();
    //! Moves the next file to read and drops what was buffered.
    bool seek(int frame);

    int position() const { return m_position; }
    int frameCount() const { return m_dir->frameCount(); }

protected:
    std::unique_ptr<RawDir> m_dir;
    qint32 m_position = 0;
    std::unique_ptr<StreamPacketBuffer> m_buffer;
};

} // namespace Media
