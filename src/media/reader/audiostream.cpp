/*
 * Holds the fallback answers of an audio stream; trackInfo asks the virtual getters, so a subclass
 * that overrides trackChannelCount or descriptor changes the track description too.
 */
#include "media/reader/audiostream.h"

#include <QDebug>

namespace Media {

int AudioStream::trackChannelCount() const
{
    return channelCount();
}

bool AudioStream::setChannelCountInStream(int)
{
    qWarning() << "AudioStream::setChannelCountInStream not implemented";
    return false;
}

AudioDescriptor AudioStream::descriptor() const
{
    return AudioDescriptor();
}

AudioTrackInfo AudioStream::trackInfo() const
{
    return AudioTrackInfo(location(), trackChannelCount(), sampleRate(), duration(), encoding(), descriptor());
}

} // namespace Media
