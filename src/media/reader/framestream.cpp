/*
 * Gives the answers a frame stream need not override: no audio, 16-bit little-endian samples, a
 * constant frame rate and the flag off.
 */
#include "media/reader/framestream.h"

namespace Media {

FrameStream::FrameStream() = default;

FrameStream::~FrameStream() = default;

InterleavedAudio FrameStream::getAudio()
{
    return InterleavedAudio();
}

bool FrameStream::flag() const
{
    return false;
}

AudioEncoding FrameStream::pcmEncoding() const
{
    return AudioEncoding::pcm16le();
}

bool FrameStream::hasVariableFrameRate() const
{
    return false;
}

} // namespace Media
