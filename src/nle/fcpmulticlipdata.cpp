/*
 * Derives a multiclip's time span from its angles: the in point comes from the first angle, the
 * duration from the longest, and a multiclip without angles gives zero frames at rate 1/1.
 */
#include "nle/fcpmulticlipdata.h"

namespace NLE::FCP {

namespace {

const Media::FrameRate unitRate(1, 1, false);

} // namespace

Media::Timecode FCPMultiClipData::inPoint() const
{
    if (clips.isEmpty())
        return Media::Timecode(0, 0, 0, 0, unitRate);
    return clips.first().inPoint();
}

Media::Timecode FCPMultiClipData::duration() const
{
    Media::Timecode result(0, 0, 0, 0, unitRate);
    for (const FCPClipData &clip : clips) {
        const Media::Timecode length = clip.duration();
        if (length.frames() > result.frames())
            result = length;
    }
    return result;
}

} // namespace NLE::FCP
