/*
 * Defines the abstract base's constructor and virtual destructor out of line.
 */
#include "media/reader/uncompressedaudiostream.h"

namespace Media {

UncompressedAudioStream::UncompressedAudioStream() = default;

UncompressedAudioStream::~UncompressedAudioStream() = default;

} // namespace Media
