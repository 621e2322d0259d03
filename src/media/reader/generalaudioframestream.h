#pragma once

#include "media/reader/generalframestream.h"

namespace Media {

//! The frame stream of a reader switched to audio only: frames of sound
//! paced at its own frame rate, which the reader sets when it switches.
class GeneralAudioFrameStream : public GeneralFrameStream
{
public:
    explicit GeneralAudioFrameStream(GeneralReader *reader);

    void setFrameRate(const FrameRate &rate) { m_frameRate = rate; }

    int startFrame() const override;
    int frameCount() const override;
    int position() const override;
    //! Positions the audio output stream.
    bool seek(int frame) override;
    //! The audio of the next frame at the stream's rate; empty (with a
    //! warning) until a rate is set.
    InterleavedAudio getAudio() override;
    FrameRate frameRate() const override;
    FrameGeometry geometry() const override;
    int dominance() const override;
    AudioSpec rawDecodedAudioSpec() const override;
    bool hasDataTracks() const override;
    int gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;
    DataEncoding dataEncoding() const override;
    bool hasVariableFrameRate() const override;

private:
    FrameRate m_frameRate;
};

} // namespace Media
