#pragma once

// Helpers of the codec-layer tests: fixtures made with the ffmpeg command
// line, a packet source over libavformat (until the containers of this tree
// read these files), and pictures as raw bytes for comparing with ffmpeg.

#include "media/reader/videodecoder.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace CodecFixtures {

//! Keeps bytes alive while the decoder sees a view of them.
struct Bytes
{
    explicit Bytes(const QByteArray &b) : bytes(b), block(Mem::Section::wrap(bytes.data(), quint32(bytes.size()))) {}
    Mem::Section section() const { return Mem::Section::whole(block); }
    QByteArray bytes;
    Mem::BlockPtr block;
};

//! Encodes `frames` frames of testsrc2 at the size and rate with the output
//! options (once per test program: a case that asks for the same gets a copy).
inline bool make(const QString &path, const QString &size, const QString &rate, int frames,
                 const QStringList &options)
{
    const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                                         QStringLiteral("testsrc2=size=%1:rate=%2").arg(size, rate), "-frames:v",
                                         QString::number(frames)}
                             + options;
    return TestSupport::MediaFixtures::makeOnce(path, args);
}

//! The video packets of a file in decode order, read with libavformat.
inline QList<QByteArray> packets(const QString &path)
{
    QList<QByteArray> list;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return list;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket *packet = av_packet_alloc();
        while (video >= 0 && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video)
                list << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return list;
}

//! What ffmpeg decodes from the file, one raw frame per entry, in the pixel
//! format (or with the encoder: {"-c:v", "v210"}) of the options.
inline QList<QByteArray> reference(const QString &path, const QStringList &options, int frameBytes)
{
    QByteArray out;
    const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path} + options
                             + QStringList{"-f", "rawvideo", "-"};
    QList<QByteArray> frames;
    if (TestSupport::MediaFixtures::run(args, &out) != 0 || frameBytes <= 0)
        return frames;
    for (int at = 0; at + frameBytes <= out.size(); at += frameBytes)
        frames << out.mid(at, frameBytes);
    return frames;
}

//! The picture's bytes: each plane's lines of the active area (full width), tight.
inline QByteArray bytesOf(const Media::Picture &picture, int *packing = nullptr)
{
    QByteArray bytes;
    if (packing)
        *packing = picture.packing();
    if (picture.isNull())
        return bytes;
    const Media::FrameGeometry &g = picture.geometry();
    const int top = qMax(0, g.top()), bottom = g.bottom() > 0 ? g.bottom() : picture.frameSize().height();
    for (int p = 0; p < picture.planeCount(); ++p) {
        const Media::Plane &plane = picture.plane(p);
        const bool halfHeight = p > 0 && picture.packing() == Media::PackingYuv420p;
        const int first = halfHeight ? top / 2 : top, end = halfHeight ? (bottom + 1) / 2 : bottom;
        for (int line = first; line < end; ++line)
            bytes += plane.line(line).toByteArray();
    }
    return bytes;
}

//! PSNR of two byte images of 8-bit samples (infinite when equal).
inline double psnr(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) {
        const double d = double(uchar(a[i])) - double(uchar(b[i]));
        sum += d * d;
    }
    if (sum == 0)
        return 1000;
    return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

//! Drives a decoder as the reading framework does: initialise (feeding
//! packets while it asks), flush, restart at the first packet, then decode
//! every packet and drain at the end. Returns every picture's bytes.
inline QList<QByteArray> decodeAll(Media::VideoDecoder &decoder, const QList<QByteArray> &packets, int first = 0,
                                   int *packing = nullptr)
{
    QList<QByteArray> pictures;
    int state = decoder.initialize();
    for (int i = 0; state == Media::VideoDecoder::NeedsData && i < packets.size(); ++i) {
        Bytes b(packets[i]);
        int used = int(b.bytes.size());
        state = decoder.initializeWithData(b.section(), used);
    }
    if (state == Media::VideoDecoder::Failed)
        return pictures;
    decoder.flush();
    decoder.reset();
    for (int i = first; i < packets.size(); ++i) {
        Bytes b(packets[i]);
        int used = 0, lost = 0;
        decoder.decode(b.section(), used, lost);
        while (decoder.hasPicture())
            pictures << bytesOf(decoder.takePicture(), pictures.isEmpty() ? packing : nullptr);
    }
    for (int round = 0; round < 64; ++round) {
        decoder.flush();
        if (!decoder.hasPicture())
            break;
        while (decoder.hasPicture())
            pictures << bytesOf(decoder.takePicture(), pictures.isEmpty() ? packing : nullptr);
    }
    return pictures;
}

} // namespace CodecFixtures
