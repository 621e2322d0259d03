#pragma once

#include "media/ownedpicture.h"
#include "media/reader/videodecoder.h"

namespace Media {

//! The decoder of image sequences: the stream already decoded each still,
//! so decoding copies the packet's picture bytes into the output picture.
class ImageSeqDecoder : public VideoDecoder
{
public:
    explicit ImageSeqDecoder(const Encoding &encoding);

    int initialize() override;
    //! A packet whose size is not the output picture's (a still of another
    //! size than the first) is refused with a warning; no picture is reported
    //! for it, so an earlier picture is never shown as this frame.
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override;
    Picture takePicture() override;
    void reset() override;

private:
    OwnedPicture m_output;
    bool m_ready = false;
};

} // namespace Media
