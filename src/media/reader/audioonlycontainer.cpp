/*
 * Splits the container interface into questions that have an honest answer for a file with sound
 * alone and questions that have none. Stream counts, stream lookups, the aspect ratio and the
 * start timecode return zero, null or empty values, so callers may ask them freely. Frame,
 * position, seek, encoding, colour and GOP calls end the program through qFatal.
 */
#include "media/reader/audioonlycontainer.h"

namespace Media {

int AudioOnlyContainer::videoStreamCount() const
{
    return 0;
}

int AudioOnlyContainer::dataStreamCount() const
{
    return 0;
}

VideoStream *AudioOnlyContainer::videoStream(int)
{
    return nullptr;
}

DataStream *AudioOnlyContainer::dataStream(int)
{
    return nullptr;
}

std::optional<AspectRatio> AudioOnlyContainer::displayAspectRatio() const
{
    return std::nullopt;
}

int AudioOnlyContainer::frameCount() const
{
    qFatal("AudioOnlyContainer::frameCount called");
    // Not reached, as qFatal ends the program; the aborting functions below return a placeholder
    // for the same reason.
    return 0;
}

int AudioOnlyContainer::pos() const
{
    qFatal("AudioOnlyContainer::pos called");
    return 0;
}

bool AudioOnlyContainer::seek(int)
{
    qFatal("AudioOnlyContainer::seek called");
    return false;
}

Encoding AudioOnlyContainer::encoding() const
{
    qFatal("AudioOnlyContainer::encoding called");
    return Encoding();
}

AudioEncoding AudioOnlyContainer::audioEncoding() const
{
    qFatal("AudioOnlyContainer::audioEncoding called");
    return AudioEncoding();
}

ColorTable AudioOnlyContainer::colorTable() const
{
    qFatal("AudioOnlyContainer::colorTable called");
    return ColorTable();
}

FrameRate AudioOnlyContainer::frameRate() const
{
    qFatal("AudioOnlyContainer::frameRate called");
    return FrameRate();
}

std::optional<int> AudioOnlyContainer::gopStartToDecode(int) const
{
    qFatal("AudioOnlyContainer::gopStartToDecode called");
    return std::nullopt;
}

int AudioOnlyContainer::gopStartAtOrAfter(int) const
{
    qFatal("AudioOnlyContainer::gopStartAtOrAfter called");
    return 0;
}

Timecode AudioOnlyContainer::startTimecode() const
{
    // Unlike its neighbours this one may be called: it gives a default timecode.
    return Timecode();
}

} // namespace Media
