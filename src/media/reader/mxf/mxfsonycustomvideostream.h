#pragma once

#include "media/reader/mxf/mxfvideostream.h"

namespace Media {

//! The video of the camera-custom pattern, whose packets each hold
//! framesPerPacket frames: seeks land on the packet that holds the frame,
//! and decoding starts at that packet's first frame.
class MxfSonyCustomVideoStream : public MxfVideoStream
{
public:
    MxfSonyCustomVideoStream(Mxf::PacketReader *reader, int component, const Encoding &encoding,
                             int framesPerPacket);

    int framesPerPacket() const { return m_framesPerPacket; }
    bool seekToFrame(int frame) override;
    std::optional<int> gopStartToDecode(int frame) const override;

protected:
    //! The stream ends after the packet that holds the last frame.
    int endIndex() const override;

private:
    int m_framesPerPacket;
};

} // namespace Media
