#pragma once

#include "media/reader/videodecoder.h"

#include <memory>

namespace Media {

//! Decodes DNxHD and DNxHR essence, one frame per call, into one 8-bit
//! 4:2:2 packed picture (DNxHR 444: decoded to 8-bit RGB, then converted).
//! When frames turn out to be of another DNx flavour with the same geometry
//! it replaces its library decoder. A taken picture shares the decoder's
//! pixels until the next decode.
class DnxDecoder : public VideoDecoder
{
public:
    explicit DnxDecoder(const Encoding &encoding);
    ~DnxDecoder() override;

    //! DNxHR: 1 (the first frame tells flavour and size); DNxHD: init's result.
    int initialize() override;
    int initializeWithData(const Mem::Section &packet, int &used) override;
    //! 2 with a picture, 0 when the frame could not be decoded (used 0).
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    //! Nothing is held back: there is nothing to drain, and that is no failure.
    bool flush() override { return true; }
    bool hasPicture() const override;
    Picture takePicture() override;
    void reset() override;

    //! 0 failed, 1 the encoding is not complete enough, 2 the library decoder exists.
    int init(const Encoding &encoding);
    Encoding encodingFromData(const Mem::Section &packet);
    //! Bytes taken, 0 on failure.
    int decodeBuffer(const Mem::Section &packet);
    int decodeFrame(const Mem::Section &packet);
    //! Points the output at a buffer nobody else holds; false without memory.
    bool freeOutputPicture();
    void deleteDecoder();

    //! The value passed on from the last frame's information (0 at start).
    int frameInfoValue() const;
    //! The compression id the library decoder was made for (0 without one).
    int compressionId() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Media
