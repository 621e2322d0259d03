/*
 * Derives lengths and state from a clip's timecodes, with the used part going through inPoint()
 * and outPoint() so that wholeClip switches it to the full media.
 */
#include "assetio/fcpclipdata.h"

#include "media/timecodeperiod.h"

namespace NLE::FCP {

Media::Timecode FCPClipData::duration() const
{
    return Media::Timecode::fromFrames(usedFrameCount(), inPoint().frameRate());
}

Media::Timecode FCPClipData::sourceDuration() const
{
    return Media::Timecode::fromFrames(mediaFrameCount(), start.frameRate());
}

qint64 FCPClipData::usedFrameCount() const
{
    return Media::TimecodePeriod(inPoint(), outPoint()).frameCount();
}

qint64 FCPClipData::mediaFrameCount() const
{
    return Media::TimecodePeriod(start, end).frameCount();
}

bool FCPClipData::isSubclip() const
{
    if (wholeClip)
        return false;
    return start != in || end != out;
}

// A whole clip never uses in and out, so only start and end need a rate there.
bool FCPClipData::hasUsableTimecodes() const
{
    if (start.frameRate().isNull() || end.frameRate().isNull())
        return false;
    if (wholeClip)
        return true;
    return !in.frameRate().isNull() && !out.frameRate().isNull();
}

} // namespace NLE::FCP
