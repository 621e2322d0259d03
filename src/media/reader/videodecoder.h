#pragma once

#include "media/encoding.h"
#include "media/picture.h"
#include "media/timecode.h"
#include "util/memsection.h"

#include <optional>

namespace Media {

//! Base of every video decoder. The general reader drives it in this order:
//! initialize (and, while it answers NeedsData, initializeWithData with the
//! stream's packets; flush once the effective encoding is complete), then per
//! frame decode until hasPicture, flush at the end of the stream, takePicture;
//! reset after every seek. A decoder is used by one thread only.
class VideoDecoder
{
public:
    enum State { Failed = 0, NeedsData = 1, Ready = 2 };
    //! decode: 0 = error, 3 = the whole packet was used, any other value = `used` bytes were used.
    enum Status { DecodeError = 0, UsedWholePacket = 3 };

    explicit VideoDecoder(const Encoding &encoding);
    virtual ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    //! A State: 0 failed, 1 wants initialisation data, any other value ready.
    virtual int initialize() = 0;
    //! Reduced-resolution decoding; the level used, 0 when not supported.
    virtual int setDecodeResolution(int level);
    //! Initialisation data; `used` comes in as the packet size and goes out
    //! as the bytes taken. Only decoders that answer NeedsData supply it.
    virtual int initializeWithData(const Mem::Section &packet, int &used);
    //! The stream gave nothing where initialisation data was due (its end, a
    //! damaged picture that holds no bytes, a read that failed): a decoder
    //! that holds pictures back gives them out. A State; NeedsData when it
    //! can still use more.
    virtual int initializeWithoutData() { return NeedsData; }
    //! `used` comes in as 0 and goes out as the bytes taken; `lost` counts
    //! packets the decoder found missing.
    virtual int decode(const Mem::Section &packet, int &used, int &lost) = 0;
    //! Drains the decoder at the end of the stream and after priming.
    virtual bool flush() = 0;
    virtual bool hasPicture() const = 0;
    //! The pending picture; none is pending afterwards.
    virtual Picture takePicture() = 0;
    //! Drops all decoding state.
    virtual void reset() = 0;
    //! The next `count` pictures are only decoded to reach a later one: they
    //! still come out (hasPicture, then takePicture) in their turn, but as
    //! null pictures, never copied or converted. Decoders that cannot skip
    //! hand them out whole. 0 ends it; so does reset.
    virtual void skipPictures(int count) { Q_UNUSED(count) }
    //! Every packet from now on holds one whole picture (or field pair).
    virtual void takeWholePictures() {}
    //! Picture type of an encoded packet; 0 unknown.
    virtual int pictureType(const Mem::Section &packet);
    //! True only when the packet is sure to hold a picture no other picture
    //! refers to: one decoded only to reach a later frame may then be left
    //! out without changing any other picture.
    virtual bool isNonReferencePicture(const Mem::Section &packet) const
    {
        Q_UNUSED(packet)
        return false;
    }
    virtual int packetInfo(const Mem::Section &packet);
    //! A timecode carried in the essence.
    virtual std::optional<Timecode> timecode() const;

    Encoding encoding() const { return m_encoding; }
    Encoding decodedEncoding() const { return m_decodedEncoding; }
    //! The override when the stream told the decoder more, else the construction encoding.
    Encoding effectiveEncoding() const { return m_encodingOverride.isNull() ? m_encoding : m_encodingOverride; }
    void setEncoding(const Encoding &encoding) { m_encodingOverride = encoding; }
    void setDecodedEncoding(const Encoding &encoding) { m_decodedEncoding = encoding; }

private:
    Encoding m_encoding;
    Encoding m_encodingOverride;
    Encoding m_decodedEncoding;
};

} // namespace Media
