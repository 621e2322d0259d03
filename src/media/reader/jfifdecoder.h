#pragma once

#include "media/reader/videodecoder.h"

#include <QImage>

namespace Media {

//! JFIF essence: one JPEG image a frame for progressive encodings, two (one
//! per field, woven into the frame) for interlaced ones.
class JfifDecoder : public VideoDecoder
{
public:
    explicit JfifDecoder(const Encoding &encoding);

    int initialize() override;
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override;
    Picture takePicture() override;
    void reset() override;

private:
    QImage m_image;
    Mem::BlockPtr m_keeper;
    Picture m_output;
    bool m_ready = false;
};

} // namespace Media
