#pragma once

#include "media/framerate.h"

namespace Media {

//! How many audio samples belong to each video frame when the sample rate is
//! not a whole multiple of the frame rate (1602, 1602, 1601, 1602, 1601 at
//! 29.97 and 48 kHz). The first sample of a frame is always the sum of the
//! frames before it, so the cadence never drifts.
class SampleCadence
{
public:
    SampleCadence(const FrameRate &rate, int sampleRate) : m_rate(rate), m_sampleRate(sampleRate) {}

    const FrameRate &rate() const { return m_rate; }
    int sampleRate() const { return m_sampleRate; }
    //! ceil(frame x den x sampleRate / num); 0 for an invalid rate.
    qint64 firstSampleOfFrame(qint64 frame) const;
    int samplesInFrame(qint64 frame) const;

private:
    FrameRate m_rate;
    qint32 m_sampleRate;
};

} // namespace Media
