#pragma once

#include "media/colortable.h"
#include "media/reader/videodecoder.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace Media {

//! Decodes with libavcodec the video that the codec layer does not cover
//! (MPEG-4, Windows Media video, Flash video's Sorenson, SVQ3, ProRes, RLE,
//! SpeedHQ, and anything the FFmpeg container finds). Built on a
//! demultiplexer's description of the stream, or from the encoding alone.
//! Pictures view libavcodec's frame buffers until the next decode or flush.
class AvCodecDecoder final : public VideoDecoder
{
public:
    //! On a demultiplexer's description of the stream (copied).
    AvCodecDecoder(const Encoding &encoding, const AVCodecParameters *parameters, const ColorTable &colorTable);
    //! With a context made from the encoding's family and frame size.
    AvCodecDecoder(const Encoding &encoding, const ColorTable &colorTable);
    ~AvCodecDecoder() override;

    int initialize() override;
    //! 2 a picture is ready, 1 more data wanted, 3 a padding packet to skip,
    //! 0 an error; `used` gets the bytes taken.
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override { return m_pictureReady; }
    Picture takePicture() override;
    //! After a seek: drops what libavcodec holds.
    void reset() override;
    int pictureType(const Mem::Section &packet) override;

    static PixelPacking pixelPackingFor(int format);
    //! As pixelPackingFor, without a warning for a format it does not show.
    static PixelPacking packingOf(int format);
    //! libavutil's name of a pixel format ("yuva444p10le"), "unknown" for none.
    static QString formatName(int format);
    //! Decoding threads of the decoders opened from now on; 0 (at start) lets
    //! libavcodec choose, as a player of intra-frame masters needs.
    static void setDefaultThreads(int threads);

private:
    void setUpOwnContext();
    bool receive();
    void capture();
    void clearPicture();

    FrameSize m_frameSize;
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    bool m_opened = false;
    bool m_draining = false;
    bool m_pictureReady = false;
    //! The last picture received is in a format no packing shows.
    bool m_unshowable = false;
    //! The format last refused, so that a stream of them warns once.
    int m_refusedFormat = -1;
    //! The views of the frame's planes, and the blocks that keep them valid.
    Mem::BlockPtr m_blocks[3];
    Mem::Section m_planes[3];
    int m_strides[3] = {};
    ColorTable m_colorTable;
};

} // namespace Media
