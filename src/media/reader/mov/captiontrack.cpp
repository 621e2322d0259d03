/*
 * Accepts a caption track by its sample format alone; the bytes of the description are not read.
 */
#include "media/reader/mov/captiontrack.h"

namespace Mov {

bool CaptionTrack::acceptsVariableDurations() const
{
    return sampleDescriptionFormat() == "c608";
}

bool CaptionTrack::readSampleDescription(Binary::Reader &)
{
    const AtomType format = sampleDescriptionFormat();
    return format == "c608" || format == "c708";
}

} // namespace Mov
