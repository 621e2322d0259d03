#pragma once

#include "media/ownedpicture.h"
#include "media/reader/videodecoder.h"

#include <memory>

namespace Media {

//! How a QuickTime uncompressed packet is laid into the output picture.
class QuicktimeUncompressedDecoderStrategy
{
public:
    virtual ~QuicktimeUncompressedDecoderStrategy();
    virtual PixelPacking pixelPacking() const = 0;
    virtual quint32 expectedByteCount() const = 0;
    //! False when the packet could not be laid into the picture.
    virtual bool decode(Picture &output, const Mem::Section &data) = 0;
};

//! QuickTime and AJA uncompressed essence. The first packet's size chooses
//! the strategy: a straight copy, or for `uyvy10` lines stored wider than
//! the picture, a conversion that crops the extra pixels away.
class QuicktimeUncompressedDecoder : public VideoDecoder
{
public:
    explicit QuicktimeUncompressedDecoder(const Encoding &encoding);
    ~QuicktimeUncompressedDecoder() override;

    int initialize() override;
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override;
    Picture takePicture() override;
    void reset() override;

    //! The strategy for a first packet of that size; null (with a warning)
    //! when none fits, so that the next packet tries again.
    static std::unique_ptr<QuicktimeUncompressedDecoderStrategy> chooseStrategy(const Encoding &encoding,
                                                                                 quint32 packetSize);

private:
    std::unique_ptr<QuicktimeUncompressedDecoderStrategy> m_strategy;
    OwnedPicture m_output;
    bool m_ready = false;
};

} // namespace Media
