/*
 * Defaults: no display offset, and a rewind that does nothing.
 */
#include "media/reader/videostream.h"

namespace Media {

int VideoStream::displayDelta(int) const
{
    return 0;
}

void VideoStream::rewind()
{
}

} // namespace Media
