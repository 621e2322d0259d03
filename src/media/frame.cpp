/*
 * Bundles a picture with the sound and data of its frame.
 */
#include "media/frame.h"

namespace Media {

Frame::Frame(const Picture &picture, const FrameData &data, const InterleavedAudio &audio0,
             const InterleavedAudio &audio1, const InterleavedAudio &audio2, const FrameAncData &ancData)
    : m_picture(picture), m_data(data), m_audio{audio0, audio1, audio2}, m_ancData(ancData)
{
}

// For pictures without raw essence: data() stays empty, and audio(1) and audio(2) are
// default-constructed.
Frame::Frame(const Picture &picture, const InterleavedAudio &audio, const FrameAncData &ancData)
    : m_picture(picture), m_audio{audio, InterleavedAudio(), InterleavedAudio()}, m_ancData(ancData)
{
}

} // namespace Media
