#pragma once

#include "media/encoding.h"
#include "media/reader/mxf/indexedmxfstream.h"
#include "media/reader/videostream.h"

namespace Media {

//! The picture component of an MXF file as a video stream.
class MxfVideoStream : public VideoStream, public IndexedMxfStream
{
public:
    MxfVideoStream(Mxf::PacketReader *reader, int component, const Encoding &encoding);

    const Encoding &encoding() const { return m_encoding; }

    Mem::Section getPacketByIndex(int index) override { return packetOf(index); }
    Mem::Section getData() override { return nextData(); }
    void consume(int bytes) override { consumeData(bytes); }
    int frameCount() const override { return streamFrameCount(); }
    int displayDelta(int frame) const override { return displayOffset(frame); }
    //! Back to frame 0 after the decoder has been primed.
    void rewind() override { seekToFrame(0); }
    //! An index locates each edit unit's picture on its own.
    bool deliversWholePictures() const override;
    //! From the index's temporal offsets: the pictures a seek decodes only
    //! to reach its frame are told apart from those it needs.
    int currentPacketShownAs() const override;

private:
    Encoding m_encoding;
};

} // namespace Media
