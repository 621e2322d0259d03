#pragma once

#include "media/reader/raw/camerarawdecoder.h"

namespace Media {

//! R3D video: 8-bit bgr pictures of exactly the picture's size.
class R3dDecoder final : public CameraRawDecoder
{
public:
    explicit R3dDecoder(const Encoding &encoding) : CameraRawDecoder(encoding, PackingBgr, false) {}
};

} // namespace Media
