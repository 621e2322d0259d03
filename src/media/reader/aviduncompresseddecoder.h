#pragma once

#include "media/ownedpicture.h"
#include "media/reader/videodecoder.h"

namespace Media {

//! Avid uncompressed and Avid packed essence: the picture is the last bytes
//! of an uncompressed packet, and the bytes after the first quarter of a
//! packed one, taken as 8-bit `uyvy422`.
class AvidUncompressedDecoder : public VideoDecoder
{
public:
    explicit AvidUncompressedDecoder(const Encoding &encoding);

    //! Fails for an encoding that matches no row of the Avid table.
    int initialize() override;
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override;
    Picture takePicture() override;
    void reset() override;

    //! Bytes of one packet of the encoding; 0 when the table has no row for it.
    static quint32 expectedPacketSize(const Encoding &encoding);

private:
    quint32 m_expectedPacketSize = 0;
    OwnedPicture m_output;
    bool m_ready = false;
};

} // namespace Media
