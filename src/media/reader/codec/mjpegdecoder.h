#pragma once

#include "media/reader/codec/packedframedecoder.h"

namespace Media {

//! Decodes Motion JPEG into pictures of the encoding's geometry.
class MjpegDecoder : public PackedFrameDecoder
{
public:
    explicit MjpegDecoder(const Encoding &encoding);
    ~MjpegDecoder() override;

    //! 2 when the decoder opened and the picture was laid out, else 0.
    int initialize() override;
};

} // namespace Media
