/*
 * Passes the packet reader and component to the indexed base and keeps the sound format for the
 * inline getters.
 */
#include "media/reader/mxf/op1aaudiostream.h"

namespace Media {

Op1aAudioStream::Op1aAudioStream(Mxf::PacketReader *reader, int component, int channelCount, int sampleRate,
                                 const AudioEncoding &encoding)
    : IndexedMxfStream(reader, component)
    , m_channelCount(channelCount)
    , m_sampleRate(sampleRate)
    , m_encoding(encoding)
{
}

} // namespace Media
