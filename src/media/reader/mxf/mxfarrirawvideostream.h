#pragma once

#include "media/reader/mxf/mxfvideostream.h"

class QIODevice;

namespace Media {

//! The ARRIRAW picture of an MXF file: it counts and seeks its frames but
//! delivers no packets, as no ARRIRAW decoder exists on this platform.
class MxfArriRawVideoStream : public MxfVideoStream
{
public:
    MxfArriRawVideoStream(QIODevice *device, Mxf::PacketReader *reader, int component, const Encoding &encoding);

    Mem::Section getData() override;
};

} // namespace Media
