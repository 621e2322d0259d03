#pragma once

#include "media/reader/mxf/mxfdatastream.h"

namespace Media {

//! A data component of the container's own edit units.
class Op1aDataStream : public MxfDataStream
{
public:
    Op1aDataStream(Mxf::PacketReader *reader, int component) : MxfDataStream(reader, component) {}
};

} // namespace Media
