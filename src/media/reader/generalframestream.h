/*
 * Declares the frame stream that forwards to a general reader, so that players see one interface
 * whatever the clip holds. It keeps nothing of its own, which means that a seek or a read through
 * it moves the reader for everyone else using that reader. The audio-only stream derives from it
 * and replaces the calls that would need pictures.
 */
#pragma once

#include "media/reader/framestream.h"

namespace Media {

class GeneralReader;

//! The frame stream of a general reader with video.
class GeneralFrameStream : public FrameStream
{
public:
    // The pointer is used without a null check in the methods, so it must not be null.
    explicit GeneralFrameStream(GeneralReader *reader);

    //! The frame count of the reader's start timecode.
    int startFrame() const override;
    int frameCount() const override;
    int position() const override;
    bool seek(int frame) override;
    Frame getFrame() override;
    FrameRate frameRate() const override;
    FrameGeometry geometry() const override;
    //! The video encoding's field dominance, else 1 (progressive).
    int dominance() const override;
    std::optional<AspectRatio> displayAspectRatio() const override;
    AudioSpec audioSpec() const override;
    AudioSpec rawDecodedAudioSpec() const override;
    bool hasDataTracks() const override;
    int gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;
    bool hasRawVideoBuffer() const override;
    int rawVideoBufferSize() const override;
    bool userFlag() const override;
    Encoding videoEncoding() const override;
    Encoding decodedEncoding() const override;
    bool hasRawAudioBuffer() const override;
    int rawAudioBufferSize() const override;
    bool produceRawDecodedAudio() const override;
    AudioEncoding audioEncoding() const override;
    AudioEncoding outputAudioEncoding() const override;
    DataEncoding dataEncoding() const override;
    bool hasVariableFrameRate() const override;

protected:
    // Not owned: nothing here deletes it, and the reader must outlive the calls made on this
    // stream.
    GeneralReader *m_reader;
};

} // namespace Media
