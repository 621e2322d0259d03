#pragma once

#include "media/reader/rawstream.h"
#include "media/reader/videostream.h"

namespace Media {

//! The video stream of a raw frame folder.
class RawVideoStream : public VideoStream, public RawStream
{
public:
    explicit RawVideoStream(const QDir &dir);

    Mem::Section getPacketByIndex(int frame) override;
    Mem::Section getData() override;
    void consume(int bytes) override;
    int frameCount() const override;
};

} // namespace Media
