#pragma once

#include "media/ownedpicture.h"
#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/codecframedecoder.h"
#include "media/reader/videodecoder.h"

#include <memory>

namespace Media {

//! The base of the decoders that turn one packet into one 8-bit 4:2:2
//! packed ("YUYV") picture through the codec layer's frame calls (DV and
//! Motion JPEG). Every picture is written into one owned picture; a taken
//! picture shares its pixels until the next decode.
class PackedFrameDecoder : public VideoDecoder
{
public:
    PackedFrameDecoder(const QString &className, const Encoding &encoding, CodecFrameDecoder::Codec codec);
    ~PackedFrameDecoder() override;

    //! 2 with the picture written and the whole packet used; 0 (used left as
    //! it was) when the packet cannot be decoded.
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override { return true; }
    bool hasPicture() const override { return m_frameReady; }
    Picture takePicture() override;
    void reset() override { m_frameReady = false; }

protected:
    bool openHandle();
    bool hasHandle() const { return bool(m_handle); }
    //! Lays out the picture for the encoding's geometry and field order.
    bool allocatePicture(const Encoding &encoding);

private:
    QString m_className;
    CodecFrameDecoder::Codec m_codec;
    CodecCallbacks m_callbacks;
    std::unique_ptr<CodecFrameDecoder> m_handle;
    std::unique_ptr<OwnedPicture> m_picture;
    bool m_frameReady = false;
};

} // namespace Media
