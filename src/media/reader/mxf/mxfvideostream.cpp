#include "media/reader/mxf/mxfvideostream.h"

#include "media/reader/mxf/packetreader.h"

namespace Media {

MxfVideoStream::MxfVideoStream(Mxf::PacketReader *reader, int component, const Encoding &encoding)
    : IndexedMxfStream(reader, component)
    , m_encoding(encoding)
{
}

bool MxfVideoStream::deliversWholePictures() const
{
    return packetReader() && packetReader()->isIndexed();
}

} // namespace Media
