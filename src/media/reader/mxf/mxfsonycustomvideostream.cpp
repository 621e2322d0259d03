/*
 * Maps frame numbers onto packets that each hold m_framesPerPacket frames. The frame count is
 * divided rounding up to find the end, a seek divides rounding down to find the packet, and
 * gopStartToDecode rounds a frame down to its packet's start. The constructor keeps the divisor at
 * 1 or more, so none of these divisions meets zero.
 */
#include "media/reader/mxf/mxfsonycustomvideostream.h"

#include "media/reader/mxf/packetreader.h"

namespace Media {

MxfSonyCustomVideoStream::MxfSonyCustomVideoStream(Mxf::PacketReader *reader, int component,
                                                   const Encoding &encoding, int framesPerPacket)
    : MxfVideoStream(reader, component, encoding)
    , m_framesPerPacket(qMax(1, framesPerPacket))
{
}

int MxfSonyCustomVideoStream::endIndex() const
{
    // Without a reader the count is 0; otherwise a partly filled last packet counts too: 101
    // frames at 50 a packet give 2 + 1 = 3.
    const int frames = packetReader() ? packetReader()->frameCount() : 0;
    return frames / m_framesPerPacket + (frames % m_framesPerPacket != 0 ? 1 : 0);
}

bool MxfSonyCustomVideoStream::seekToFrame(int frame)
{
    const qint64 unit = qint64(frame) + m_startOffset;
    if (unit < 0 || unit >= (packetReader() ? packetReader()->frameCount() : 0))
        return false;
    restartAt(int(unit / m_framesPerPacket));
    return true;
}

std::optional<int> MxfSonyCustomVideoStream::gopStartToDecode(int frame) const
{
    // The rounding is done in file units, then the offset is taken off again: frame 45 with offset
    // 10 is unit 55, packet start 50, so frame 40.
    const qint64 unit = qint64(frame) + m_startOffset;
    return int(unit - unit % m_framesPerPacket - m_startOffset);
}

} // namespace Media
