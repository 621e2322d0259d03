#pragma once

#include "media/reader/container.h"

namespace Media {

//! Base of the containers of files that hold one block of samples and
//! nothing else (WAV, AIFF): no video and no data. The video operations must
//! never be called on it (the general reader skips its video path when a
//! container has no video stream); they stop the program as the programming
//! errors they are.
class AudioOnlyContainer : public Container
{
public:
    using Container::Container;

    int videoStreamCount() const override;
    int dataStreamCount() const override;
    VideoStream *videoStream(int index) override;
    DataStream *dataStream(int index) override;
    std::optional<AspectRatio> displayAspectRatio() const override;
    int frameCount() const override;
    int pos() const override;
    bool seek(int frame) override;
    Encoding encoding() const override;
    AudioEncoding audioEncoding() const override;
    ColorTable colorTable() const override;
    FrameRate frameRate() const override;
    std::optional<int> gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;
    Timecode startTimecode() const override;
};

} // namespace Media
