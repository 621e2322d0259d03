#pragma once

#include "media/audioencoding.h"
#include "media/audiospec.h"
#include "media/dataencoding.h"
#include "media/encoding.h"
#include "media/frame.h"

#include <optional>

namespace Media {

//! What a player reads a clip through: whole frames (picture, audio and
//! ancillary data of one video frame) and everything needed to describe the
//! clip. Made and owned by the reader; players never delete it.
class FrameStream
{
public:
    FrameStream();
    virtual ~FrameStream();
    FrameStream(const FrameStream &) = delete;
    FrameStream &operator=(const FrameStream &) = delete;

    virtual int startFrame() const = 0;
    virtual int frameCount() const = 0;
    virtual int position() const = 0;
    virtual bool seek(int frame) = 0;
    virtual Frame getFrame() = 0;
    //! The audio of the next frame; empty by default.
    virtual InterleavedAudio getAudio();
    virtual FrameRate frameRate() const = 0;
    virtual FrameGeometry geometry() const = 0;
    virtual int dominance() const = 0;
    virtual std::optional<AspectRatio> displayAspectRatio() const = 0;
    virtual AudioSpec audioSpec() const = 0;
    virtual AudioSpec rawDecodedAudioSpec() const = 0;
    virtual bool hasDataTracks() const = 0;
    virtual int gopStartToDecode(int frame) const = 0;
    virtual int gopStartAtOrAfter(int frame) const = 0;
    virtual bool flag() const;
    //! The layout of the frames' audio: 16-bit little-endian.
    virtual AudioEncoding pcmEncoding() const;
    virtual bool hasRawVideoBuffer() const = 0;
    virtual int rawVideoBufferSize() const = 0;
    virtual bool userFlag() const = 0;
    virtual Encoding videoEncoding() const = 0;
    virtual Encoding decodedEncoding() const = 0;
    virtual bool hasRawAudioBuffer() const = 0;
    virtual int rawAudioBufferSize() const = 0;
    virtual bool produceRawDecodedAudio() const = 0;
    virtual AudioEncoding audioEncoding() const = 0;
    virtual AudioEncoding outputAudioEncoding() const = 0;
    virtual DataEncoding dataEncoding() const = 0;
    virtual bool hasVariableFrameRate() const;
};

} // namespace Media
