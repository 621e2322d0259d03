/*
 * Joins the decoder's view of a video stream to the indexed packet position, and uses the index to
 * tell at which frame the current packet's picture is shown.
 */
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

int MxfVideoStream::currentPacketShownAs() const
{
    if (!deliversWholePictures())
        return -1;
    const int frame = currentPacketFrame();
    const int count = frameCount();
    if (frame < 0 || frame >= count)
        return -1;
    // The packet's own position is in decoding order: packet 3 with offset -2 is shown as frame 1.
    // A result outside the clip gives -1.
    const qint64 shown = qint64(frame) + displayOffset(frame);
    return shown >= 0 && shown < count ? int(shown) : -1;
}

} // namespace Media
