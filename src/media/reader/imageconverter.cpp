#include "media/reader/imageconverter.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace Media {

namespace {

// A still larger than this is refused before its pixels are allocated.
constexpr qint64 MaxPixels = qint64(1) << 28;

struct FormatCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScaleFreer
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

QImage toImage(const AVFrame &frame)
{
    if (frame.width <= 0 || frame.height <= 0 || qint64(frame.width) * frame.height > MaxPixels)
        return QImage();
    std::unique_ptr<SwsContext, ScaleFreer> scale(sws_getContext(frame.width, frame.height,
                                                                  AVPixelFormat(frame.format), frame.width,
                                                                  frame.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                                                  nullptr, nullptr));
    if (!scale)
        return QImage();
    QImage image(frame.width, frame.height, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    uint8_t *destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scale.get(), frame.data, frame.linesize, 0, frame.height, destination, strides) != frame.height)
        return QImage();
    return image;
}

} // namespace

QImage loadImageWithConverter(const QString &path)
{
    if (!QFile::exists(path))
        return QImage();
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        qWarning() << "loadImageWithConverter: no decoder recognises" << path;
        return QImage();
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return QImage();
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return QImage();
    const AVCodecParameters *parameters = format->streams[index]->codecpar;
    if (qint64(parameters->width) * parameters->height > MaxPixels) {
        qWarning() << "loadImageWithConverter: refusing" << parameters->width << "x" << parameters->height << path;
        return QImage();
    }
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return QImage();
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return QImage();
    // One still: the first frame that decodes, draining the decoder at the end.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == index;
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        if (ours && sent >= 0 && avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return toImage(*frame);
    }
    avcodec_send_packet(decoder.get(), nullptr);
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
        return toImage(*frame);
    qWarning() << "loadImageWithConverter: nothing decoded from" << path;
    return QImage();
}

} // namespace Media
