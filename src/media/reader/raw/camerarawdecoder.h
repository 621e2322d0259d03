#pragma once

#include "media/ownedpicture.h"
#include "media/reader/videodecoder.h"

namespace Media {

//! The decoder of camera-raw video: the maker's library has already decoded
//! each frame, so a packet is copied into the decoder's picture. The picture
//! handed out shares that buffer until the next decode.
class CameraRawDecoder : public VideoDecoder
{
public:
    //! Larger packets than the picture are cut to it when `cutLarger` is set;
    //! otherwise a packet of another size is refused with a warning.
    CameraRawDecoder(const Encoding &encoding, PixelPacking packing, bool cutLarger);
    ~CameraRawDecoder() override;

    //! Makes the picture for the effective encoding's geometry; Ready.
    int initialize() override;
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override { return true; }
    bool hasPicture() const override { return m_hasFrame; }
    Picture takePicture() override;
    void reset() override { m_hasFrame = false; }

private:
    PixelPacking m_packing;
    bool m_cutLarger;
    std::unique_ptr<OwnedPicture> m_picture;
    bool m_hasFrame = false;
};

} // namespace Media
