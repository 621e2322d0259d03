#pragma once

#include "media/trackinfo.h"
#include "util/memsection.h"

struct AVCodecParameters;

namespace Media {

//! Base of the video and audio streams of a container: where the track is,
//! and the packet interface both kinds share.
class Stream
{
public:
    Stream();
    virtual ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    const TrackLocation &location() const { return m_location; }
    void setLocation(const TrackLocation &location) { m_location = location; }

    //! The bytes of that packet while the stream still holds it, else a null section.
    virtual Mem::Section getPacketByIndex(int index) = 0;
    //! The unconsumed part of the current packet, reading the next packet
    //! when nothing is left; null or empty at the end of the stream.
    virtual Mem::Section getData() = 0;
    //! Marks bytes of the current packet as used.
    virtual void consume(int bytes) = 0;
    //! The demultiplexer's description of the stream for the FFmpeg decoder;
    //! null for every other stream.
    virtual const AVCodecParameters *codecParameters() const;

    //! True when the section holds no bytes (the end-of-stream marker).
    static bool isEmpty(const Mem::Section &section) { return section.isNull() || section.size() == 0; }

private:
    TrackLocation m_location;
};

} // namespace Media
