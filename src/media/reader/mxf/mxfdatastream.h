#pragma once

#include "media/reader/datastream.h"
#include "media/reader/mxf/indexedmxfstream.h"

namespace Media {

//! An MXF data track of SMPTE ST 436 ANC elements, one element per edit
//! unit, handed out as the 8-bit packets of each frame.
class MxfDataStream : public DataStream, public IndexedMxfStream
{
public:
    //! The data encoding of MXF ancillary data ("mxfData").
    static constexpr int EncodingId = 300;

    MxfDataStream(Mxf::PacketReader *reader, int component);

    int frameCount() const override { return streamFrameCount(); }
    int position() const override { return streamPosition(); }
    //! The packets of the next edit unit; empty at the end or when a read
    //! fails. 10-bit packets are left out with a warning.
    FrameAncData nextFrameData() override;
};

} // namespace Media
