#pragma once

// libswscale and libavcodec as independent oracles for the pixel kernels.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QByteArray>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace MediaOracle {

//! A tightly packed image in an FFmpeg pixel format.
struct Image
{
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    QByteArray bytes;
    uint8_t *planes[4] = {};
    int strides[4] = {};

    //! Bytes kept free past the image: libswscale's vector code reads and
    //! writes a few dozen bytes past the last line of a tight image.
    static constexpr int Slack = 256;

    Image() = default;
    Image(AVPixelFormat f, int w, int h, int align = 1) : format(f), width(w), height(h)
    {
        const int size = av_image_get_buffer_size(f, w, h, align);
        bytes = QByteArray(size, '\0');
        bytes.reserve(size + Slack);
        av_image_fill_arrays(planes, strides, reinterpret_cast<uint8_t *>(bytes.data()), f, w, h, align);
    }
    Image(const Image &o) : Image(o.format, o.width, o.height) { bytes = o.bytes; refill(); }
    Image &operator=(const Image &o)
    {
        format = o.format;
        width = o.width;
        height = o.height;
        bytes = o.bytes;
        refill();
        return *this;
    }
    void refill()
    {
        bytes.reserve(bytes.size() + Slack);
        av_image_fill_arrays(planes, strides, reinterpret_cast<uint8_t *>(bytes.data()), format, width, height, 1);
    }
    uint8_t *plane(int i) { return planes[i]; }
    const uint16_t *plane16(int i) const { return reinterpret_cast<const uint16_t *>(planes[i]); }
    uint16_t *plane16(int i) { return reinterpret_cast<uint16_t *>(planes[i]); }
};

//! Random bytes with smooth areas: a kernel that mixes up samples shows in both.
inline void fillPattern(Image &img, unsigned seed, int maxValue = 255, int minValue = 0)
{
    std::mt19937 rng(seed);
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(img.format);
    const bool sixteen = d->comp[0].depth > 8;
    for (int p = 0; p < 4 && img.planes[p]; ++p) {
        int lines = img.height;
        if (p > 0 && p < 3 && !(d->flags & AV_PIX_FMT_FLAG_RGB) && (d->flags & AV_PIX_FMT_FLAG_PLANAR))
            lines = AV_CEIL_RSHIFT(img.height, d->log2_chroma_h);
        for (int y = 0; y < lines; ++y) {
            uint8_t *row = img.planes[p] + size_t(y) * img.strides[p];
            if (sixteen) {
                auto *r16 = reinterpret_cast<uint16_t *>(row);
                for (int x = 0; x < img.strides[p] / 2; ++x)
                    r16[x] = uint16_t(std::max<int>(minValue, x < 64 ? (x * 13 + y * 7) % (maxValue + 1) : rng() % (maxValue + 1)));
            } else {
                for (int x = 0; x < img.strides[p]; ++x)
                    row[x] = uint8_t(std::max<int>(minValue, x < 64 ? (x * 13 + y * 7) % (maxValue + 1) : rng() % (maxValue + 1)));
            }
        }
    }
}

constexpr int PointFlags = SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

//! sws_scale set up for point sampling, bit-exact rounding, full chroma and a
//! Y'CbCr matrix (BT.601 unless told).
//! Point sampling up to 4:4:4 replicates chroma with the default chroma positions;
//! down from 4:4:4 it keeps the even pixel's chroma when the positions are
//! declared co-sited.
inline Image swsConvert(const Image &src, AVPixelFormat dstFormat, int dstWidth, int dstHeight,
                        int flags = PointFlags, bool cosited = false, int colorspace = SWS_CS_ITU601)
{
    Image dst(dstFormat, dstWidth, dstHeight);
    SwsContext *ctx = sws_alloc_context();
    av_opt_set_int(ctx, "srcw", src.width, 0);
    av_opt_set_int(ctx, "srch", src.height, 0);
    av_opt_set_int(ctx, "src_format", src.format, 0);
    av_opt_set_int(ctx, "dstw", dstWidth, 0);
    av_opt_set_int(ctx, "dsth", dstHeight, 0);
    av_opt_set_int(ctx, "dst_format", dstFormat, 0);
    av_opt_set_int(ctx, "sws_flags", flags, 0);
    av_opt_set_int(ctx, "sws_dither", 0 /* none */, 0);
    if (cosited) {
        av_opt_set_int(ctx, "src_h_chr_pos", 0, 0);
        av_opt_set_int(ctx, "src_v_chr_pos", 0, 0);
        av_opt_set_int(ctx, "dst_h_chr_pos", 0, 0);
        av_opt_set_int(ctx, "dst_v_chr_pos", 0, 0);
    }
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
        sws_freeContext(ctx);
        return Image();
    }
    // Studio range Y'CbCr, full range RGB.
    const int *coeffs = sws_getCoefficients(colorspace);
    const bool srcRgb = av_pix_fmt_desc_get(src.format)->flags & AV_PIX_FMT_FLAG_RGB;
    const bool dstRgb = av_pix_fmt_desc_get(dstFormat)->flags & AV_PIX_FMT_FLAG_RGB;
    sws_setColorspaceDetails(ctx, coeffs, srcRgb ? 1 : 0, coeffs, dstRgb ? 1 : 0, 0, 1 << 16, 1 << 16);
    sws_scale(ctx, src.planes, src.strides, 0, src.height, dst.planes, dst.strides);
    sws_freeContext(ctx);
    return dst;
}

//! Largest absolute difference between two sample runs.
template <typename T>
int maxDiff(const T *a, const T *b, size_t n)
{
    int m = 0;
    for (size_t i = 0; i < n; ++i)
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

inline double psnr(const uint8_t *a, const uint8_t *b, size_t n)
{
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    if (se == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

//! libavcodec's v210 encoder over a yuv422p10 image: the reference 10-bit 4:2:2
//! packing. It clips samples to 4-1019, so oracle inputs stay inside that range.
inline QByteArray encodeV210(const Image &src)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_V210);
    if (!codec)
        return {};
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = src.width;
    ctx->height = src.height;
    ctx->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    ctx->time_base = {1, 25};
    QByteArray out;
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        AVFrame *frame = av_frame_alloc();
        frame->width = src.width;
        frame->height = src.height;
        frame->format = AV_PIX_FMT_YUV422P10LE;
        for (int i = 0; i < 3; ++i) {
            frame->data[i] = src.planes[i];
            frame->linesize[i] = src.strides[i];
        }
        AVPacket *pkt = av_packet_alloc();
        if (avcodec_send_frame(ctx, frame) == 0 && avcodec_receive_packet(ctx, pkt) == 0)
            out = QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
        av_packet_free(&pkt);
        av_frame_free(&frame);
    }
    avcodec_free_context(&ctx);
    return out;
}

//! libavcodec's v210 decoder: 10-bit 4:2:2 planar samples of a packed frame.
inline Image decodeV210(const QByteArray &data, int width, int height)
{
    Image result;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_V210);
    if (!codec)
        return result;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = width;
    ctx->height = height;
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        AVPacket *pkt = av_packet_alloc();
        QByteArray padded = data;
        padded.append(QByteArray(AV_INPUT_BUFFER_PADDING_SIZE, '\0'));
        pkt->data = reinterpret_cast<uint8_t *>(padded.data());
        pkt->size = data.size();
        AVFrame *frame = av_frame_alloc();
        if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
            result = Image(AV_PIX_FMT_YUV422P10LE, width, height);
            av_image_copy(result.planes, result.strides, const_cast<const uint8_t **>(frame->data), frame->linesize,
                          AV_PIX_FMT_YUV422P10LE, width, height);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    return result;
}

} // namespace MediaOracle
