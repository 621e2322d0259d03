/*
 * Claims whole packets once m_initialized is set and 0 bytes before that, while no samples ever
 * become ready and the decoded spec stays default-constructed.
 */
#include "media/reader/nullaudiodecoder.h"

#include <QDebug>

namespace Media {

AudioSpec NullAudioDecoder::rawDecodedSpec() const
{
    return AudioSpec();
}

int NullAudioDecoder::addData(const Mem::Section &packet)
{
    return m_initialized ? int(packet.size()) : 0;
}

int NullAudioDecoder::samplesReady() const
{
    return 0;
}

void NullAudioDecoder::read(InterleavedAudio &decoded, InterleavedAudio *)
{
    if (decoded.sampleCount() >= 1)
        qWarning() << "attempt to read from NullAudioDecoder";
}

} // namespace Media
