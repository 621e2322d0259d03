#pragma once

#include "media/reader/raw/camerarawdecoder.h"

namespace Media {

//! Blackmagic RAW video: 8-bit RGBA pictures; a larger processed image is
//! cut to the picture.
class BRawDecoder final : public CameraRawDecoder
{
public:
    explicit BRawDecoder(const Encoding &encoding) : CameraRawDecoder(encoding, PackingRgba, true) {}
};

} // namespace Media
