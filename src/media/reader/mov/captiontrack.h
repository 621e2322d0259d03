#pragma once

#include "media/reader/mov/track.h"

namespace Mov {

//! A closed-caption track of "c608" or "c708" samples; other formats of a
//! general or null media header are refused.
class CaptionTrack : public Track
{
public:
    CaptionTrack() = default;

    bool isCaption() const override { return true; }
    bool acceptsVariableDurations() const override;
    bool readSampleDescription(Binary::Reader &reader) override;
};

} // namespace Mov
