/*
 * Places sound whose packets span several frames: the end is counted in packets, rounded up, and a
 * seek turns a frame into a packet number.
 */
#include "media/reader/mxf/opsonycustomaudiostream.h"

#include "media/reader/mxf/packetreader.h"

namespace Media {

OpSonyCustomAudioStream::OpSonyCustomAudioStream(Mxf::PacketReader *reader, int component, int channelCount,
                                                 int sampleRate, const AudioEncoding &encoding, int framesPerPacket)
    : Op1aAudioStream(reader, component, channelCount, sampleRate, encoding)
    , m_framesPerPacket(qMax(1, framesPerPacket))
{
}

int OpSonyCustomAudioStream::endIndex() const
{
    const int frames = packetReader() ? packetReader()->frameCount() : 0;
    return frames / m_framesPerPacket + (frames % m_framesPerPacket != 0 ? 1 : 0);
}

bool OpSonyCustomAudioStream::seekToFrame(int frame)
{
    // The range is checked in frames before dividing: frame 110 with offset 15 is unit 125, which
    // at 50 a packet restarts at packet 2.
    const qint64 unit = qint64(frame) + m_startOffset;
    if (unit < 0 || unit >= (packetReader() ? packetReader()->frameCount() : 0))
        return false;
    restartAt(int(unit / m_framesPerPacket));
    return true;
}

} // namespace Media
