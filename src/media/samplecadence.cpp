/*
 * Finds a frame's length as the gap between two rounded-up start positions.
 */
#include "media/samplecadence.h"

namespace Media {

qint64 SampleCadence::firstSampleOfFrame(qint64 frame) const
{
    if (m_rate.isNull())
        return 0;
    const qint64 numerator = m_rate.numerator();
    // At 30000/1001 and 48000, frame 1 starts at ceil(1601.6) = 1602 and frame 2 at ceil(3203.2) =
    // 3204.
    return (frame * m_sampleRate * m_rate.denominator() + numerator - 1) / numerator;
}

int SampleCadence::samplesInFrame(qint64 frame) const
{
    return int(firstSampleOfFrame(frame + 1) - firstSampleOfFrame(frame));
}

} // namespace Media
