/*
 * Decodes DV, Motion JPEG and DNxHD packets with libavcodec and reads the header of a DV frame.
 * open() ties the context to the caller's CodecCallbacks for messages and picture buffers, so that
 * object must outlive the decoder. decompress() takes a packet through fill, send, receive and
 * transfer, reusing one packet and one frame. dvInfo() stands apart and needs no open decoder.
 */
#include "media/reader/codec/codecframedecoder.h"

#include "media/reader/codec/codeccallbacks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
#include <libavutil/frame.h>
}

namespace Media {

namespace {

AVCodecID codecId(CodecFrameDecoder::Codec codec)
{
    switch (codec) {
    case CodecFrameDecoder::Dv: return AV_CODEC_ID_DVVIDEO;
    case CodecFrameDecoder::Mjpeg: return AV_CODEC_ID_MJPEG;
    case CodecFrameDecoder::Dnxhd: return AV_CODEC_ID_DNXHD;
    }
    return AV_CODEC_ID_NONE;
}

bool sameRate(AVRational a, int num, int den)
{
    // Cross-multiplied in 64 bits, so unreduced fractions match without rounding: 2/50 equals 1/25
    // because 2 * 25 == 50 * 1.
    return qint64(a.num) * den == qint64(a.den) * num;
}

} // namespace

std::unique_ptr<CodecFrameDecoder> CodecFrameDecoder::open(Codec codec, CodecCallbacks &callbacks, int threads)
{
    const AVCodec *decoder = avcodec_find_decoder(codecId(codec));
    if (!decoder) {
        callbacks.error("no decoder for %s", avcodec_get_name(codecId(codec)));
        return nullptr;
    }
    // Owned from the start, so an early return below frees through the destructor whatever was
    // allocated by then.
    std::unique_ptr<CodecFrameDecoder> d(new CodecFrameDecoder);
    d->m_context = avcodec_alloc_context3(decoder);
    d->m_packet = av_packet_alloc();
    d->m_frame = av_frame_alloc();
    if (!d->m_context || !d->m_packet || !d->m_frame)
        return nullptr;
    // Both calls come before avcodec_open2(), so that messages and buffer requests take this route
    // from the opening on.
    callbacks.attach(d->m_context);
    callbacks.poolFrames(d->m_context);
    // One packet in, one picture out: slice threads only, no frame delay.
    d->m_context->thread_count = qBound(0, threads, 64);
    d->m_context->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(d->m_context, decoder, nullptr) < 0) {
        callbacks.error("cannot open the %s decoder", decoder->name);
        return nullptr;
    }
    return d;
}

CodecFrameDecoder::~CodecFrameDecoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

int CodecFrameDecoder::decompress(const uchar *data, int size, const CodecFrameRecord &record)
{
    if (!data || size <= 0)
        return 0;
    if (!m_packets.fill(m_packet, data, size))
        return 0;
    const int sent = avcodec_send_packet(m_context, m_packet);
    // The decoder holds its own reference to what it still needs, so the packet is emptied whether
    // or not it was accepted.
    av_packet_unref(m_packet);
    if (sent < 0)
        return 0;
    // The last picture is let go here and not earlier: a refused packet leaves lastFrame() on the
    // previous picture, while a failed receive leaves it empty.
    av_frame_unref(m_frame);
    if (avcodec_receive_frame(m_context, m_frame) < 0)
        return 0;
    return m_transfer.write(m_frame, record) ? 1 : 0;
}

int dvInfo(const uchar *data, int size, DvInfo &info)
{
    info = DvInfo();
    // Six DIF blocks of 80 bytes: the control pack read below begins at 80 * 5 + 48 + 5 = 453 and
    // the last byte used is 456, inside these 480.
    if (!data || size < 80 * 6)
        return 1;
    const AVDVProfile *profile = av_dv_frame_profile(nullptr, data, unsigned(size));
    if (!profile)
        return 1;
    // Height is tested first because a 720-line profile may also have two DIF channels and would
    // then count as class 3.
    if (profile->height == 1080)
        info.formatClass = 5;
    else if (profile->height == 720)
        info.formatClass = 4;
    else if (profile->n_difchan == 2)
        info.formatClass = 3;
    else
        info.formatClass = profile->pix_fmt == AV_PIX_FMT_YUV420P ? 1 : 2;
    // time_base is seconds per frame, so 1001/30000 means 29.97 fps; a rate outside these four
    // leaves rateCode at 0.
    if (sameRate(profile->time_base, 1, 25))
        info.rateCode = 37;
    else if (sameRate(profile->time_base, 1001, 30000))
        info.rateCode = 48;
    else if (sameRate(profile->time_base, 1, 50))
        info.rateCode = 80;
    else if (sameRate(profile->time_base, 1001, 60000))
        info.rateCode = 96;
    // The video source control pack of the first DIF sequence: its interlace
    // flag and the display format (IEC 61834-4).
    const uchar *control = data + 80 * 5 + 48 + 5;
    bool wide = false;
    // When the pack does not carry this identifier the call still succeeds, with progressive 0 and
    // an aspect of 4:3.
    if (control[0] == 0x61) {
        info.progressive = (control[3] & 0x10) ? 0 : 1;
        const int apt = data[4] & 0x07;
        wide = (control[2] & 0x07) == 0x02 || (apt == 0 && (control[2] & 0x07) == 0x07);
    }
    info.aspectNumerator = wide ? 16 : 4;
    info.aspectDenominator = wide ? 9 : 3;
    return 0;
}

} // namespace Media
