#pragma once

#include "media/reader/codec/codecvideodecoder.h"

namespace Media {

//! Decodes IMX, MPEG-1 and XDCAM essence into 8-bit 4:2:2 planar pictures of
//! the encoding's geometry; frame types come from the picture header.
class Mpeg2Decoder : public CodecVideoDecoder
{
public:
    explicit Mpeg2Decoder(const Encoding &encoding);
    ~Mpeg2Decoder() override;

    //! 1 I, 2 B, 3 P; 0 without a valid picture header.
    int pictureType(const Mem::Section &packet) override;
    //! A B picture (or B field pair): no other picture refers to it.
    bool isNonReferencePicture(const Mem::Section &packet) const override;

protected:
    quint32 decoderOptions() const override { return 16; }
    std::unique_ptr<CodecStream> createVideoStream() override;
};

} // namespace Media
