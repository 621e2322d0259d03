/*
 * Holds the base defaults; codec parameters are null unless overridden.
 */
#include "media/reader/stream.h"

namespace Media {

Stream::Stream() = default;

Stream::~Stream() = default;

const AVCodecParameters *Stream::codecParameters() const
{
    return nullptr;
}

} // namespace Media
