/*
 * Gives streams with nothing to finish a default end of work.
 */
#include "media/reader/codec/audiocodecstream.h"

namespace Media {

AudioCodecStream::~AudioCodecStream() = default;

void AudioCodecStream::done(bool)
{
}

} // namespace Media
