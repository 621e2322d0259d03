#pragma once

#include "media/reader/mov/track.h"

class QIODevice;

namespace Mov {

//! A timecode track ("tmcd"): each sample holds the frame number of the
//! timecode at the start of its span.
class TimecodeTrack : public Track
{
public:
    TimecodeTrack() = default;

    bool isTimecode() const override { return true; }
    bool acceptsVariableDurations() const override { return true; }
    bool readSampleDescription(Binary::Reader &reader) override;

    quint32 flags() const { return m_flags; }
    bool isDropFrame() const { return m_flags & 1; }
    //! The 32-bit big-endian frame number stored in the frame's sample, read
    //! from the device; 0 when it cannot be read.
    quint32 startFrame(QIODevice *device, qint64 frame) const;

private:
    quint32 m_flags = 0;
};

} // namespace Mov
