#pragma once

#include "media/reader/codec/codecvideodecoder.h"

namespace Media {

//! Decodes JPEG 2000 essence into 8-bit 4:2:2 planar pictures of the
//! encoding's geometry, whatever the essence's depth.
class J2kDecoder : public CodecVideoDecoder
{
public:
    explicit J2kDecoder(const Encoding &encoding);
    ~J2kDecoder() override;

protected:
    std::unique_ptr<CodecStream> createVideoStream() override;
};

} // namespace Media
