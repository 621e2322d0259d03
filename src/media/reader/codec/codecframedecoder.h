#pragma once

#include "media/reader/codec/codecframetransfer.h"
#include "media/reader/codec/codecpacketbuffer.h"
#include "media/reader/codec/codecrecords.h"

#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace Media {

class CodecCallbacks;

//! The codec layer's frame calls: one packet decodes to one picture,
//! written at once into the caller's planes in the caller's fourcc
//! (DV, Motion JPEG, DNxHD/DNxHR over libavcodec).
class CodecFrameDecoder
{
public:
    enum Codec { Dv, Mjpeg, Dnxhd };

    //! Null (with the library's message) when the decoder cannot be opened.
    //! `threads` 0 lets libavcodec choose.
    static std::unique_ptr<CodecFrameDecoder> open(Codec codec, CodecCallbacks &callbacks, int threads = 1);
    ~CodecFrameDecoder();
    CodecFrameDecoder(const CodecFrameDecoder &) = delete;
    CodecFrameDecoder &operator=(const CodecFrameDecoder &) = delete;

    //! 1 when the picture was written, 0 when the packet could not be decoded
    //! or written (no planes, an unsupported fourcc).
    int decompress(const uchar *data, int size, const CodecFrameRecord &record);
    //! The picture decoded last (null before any).
    const AVFrame *lastFrame() const { return m_frame; }

private:
    CodecFrameDecoder() = default;

    AVCodecContext *m_context = nullptr;
    AVPacket *m_packet = nullptr;
    CodecPacketBuffer m_packets;
    AVFrame *m_frame = nullptr;
    CodecFrameTransfer m_transfer;
};

//! What a DV frame's header says (the DV info call): the format class (1
//! DV25 consumer, 2 DV25 professional, 3 DV50, 4 DVCPRO HD 720, 5 DVCPRO HD
//! 1080), the rate code (37 for 25 and 50 Hz systems at 25 fps, 48 at 29.97,
//! 80 for 50 fps, 96 for 59.94), the progressive flag and the display aspect ratio.
struct DvInfo
{
    qint32 formatClass = 0;
    qint32 rateCode = 0;
    qint32 progressive = 0;
    qint32 aspectNumerator = 0;
    qint32 aspectDenominator = 0;
};

//! 0 when the frame's header was read into `info`.
int dvInfo(const uchar *data, int size, DvInfo &info);

} // namespace Media
