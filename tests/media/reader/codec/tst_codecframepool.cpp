#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/codecframepool.h"
#include "util/pagemapping.h"

#include <QTest>

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

using namespace Media;

namespace {

struct ContextFree
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFree
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using ContextPtr = std::unique_ptr<AVCodecContext, ContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// An opened decoder context as the decoders open theirs, with a size and
// pixel format set as a decoder sets them before asking for a picture.
ContextPtr openContext(AVCodecID id, AVPixelFormat format, int width, int height)
{
    const AVCodec *codec = avcodec_find_decoder(id);
    if (!codec)
        return nullptr;
    ContextPtr context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    context->width = context->coded_width = width;
    context->height = context->coded_height = height;
    context->pix_fmt = format;
    return context;
}

FramePtr request(AVPixelFormat format, int width, int height)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    return frame;
}

} // namespace

//! The decoders' picture buffers: laid out as libavcodec lays out its own
//! (the decoders' strides and padding must not change, or their output
//! would), reused while the size stays, and large pictures in huge-page
//! aligned blocks.
class TestCodecFramePool : public QObject
{
    Q_OBJECT

private slots:
    void laysOutLikeLibavcodec_data();
    void laysOutLikeLibavcodec();
    void reusesReleasedPictures();
    void palettedFormatsKeepLibavcodecsPool();
    void decoderContextsUseThePool();
};

void TestCodecFramePool::laysOutLikeLibavcodec_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("H.264 4:2:0 1080p") << int(AV_CODEC_ID_H264) << int(AV_PIX_FMT_YUV420P) << 1920 << 1088;
    QTest::newRow("H.264 4:2:2 10-bit") << int(AV_CODEC_ID_H264) << int(AV_PIX_FMT_YUV422P10LE) << 1920 << 1080;
    QTest::newRow("HEVC odd size") << int(AV_CODEC_ID_HEVC) << int(AV_PIX_FMT_YUV420P) << 721 << 483;
    QTest::newRow("MPEG-2 4:2:2") << int(AV_CODEC_ID_MPEG2VIDEO) << int(AV_PIX_FMT_YUV422P) << 1920 << 1088;
    QTest::newRow("Motion JPEG full range") << int(AV_CODEC_ID_MJPEG) << int(AV_PIX_FMT_YUVJ422P) << 1920 << 1080;
    QTest::newRow("DV 1440 wide") << int(AV_CODEC_ID_DVVIDEO) << int(AV_PIX_FMT_YUV422P) << 1440 << 1080;
    QTest::newRow("JPEG 2000 small") << int(AV_CODEC_ID_JPEG2000) << int(AV_PIX_FMT_YUV444P) << 33 << 17;
    QTest::newRow("grey") << int(AV_CODEC_ID_MJPEG) << int(AV_PIX_FMT_GRAY8) << 640 << 480;
}

void TestCodecFramePool::laysOutLikeLibavcodec()
{
    QFETCH(int, codec);
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, height);
    const AVPixelFormat pixels = AVPixelFormat(format);
    ContextPtr context = openContext(AVCodecID(codec), pixels, width, height);
    QVERIFY(context);
    FramePtr theirs = request(pixels, width, height);
    QCOMPARE(avcodec_default_get_buffer2(context.get(), theirs.get(), 0), 0);

    CodecFramePool pool;
    FramePtr ours = request(pixels, width, height);
    QCOMPARE(pool.getBuffer(context.get(), ours.get(), 0), 0);
    QVERIFY(ours->buf[0]);
    const uint8_t *begin = ours->buf[0]->data;
    const uint8_t *end = begin + ours->buf[0]->size;
    const int planes = av_pix_fmt_count_planes(pixels);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(pixels);
    const uint8_t *previousEnd = begin;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        QCOMPARE(ours->linesize[i], theirs->linesize[i]);
        QCOMPARE(ours->data[i] != nullptr, theirs->data[i] != nullptr);
        if (i >= planes)
            continue;
        // Each plane on libavcodec's alignment, after the one before it with
        // the padding libavcodec's own buffers have, inside the block.
        QCOMPARE(reinterpret_cast<quintptr>(ours->data[i]) % 64, quintptr(0));
        const int shift = i == 0 || i == 3 ? 0 : descriptor->log2_chroma_h;
        int alignedWidth = width, alignedHeight = height;
        int align[AV_NUM_DATA_POINTERS];
        avcodec_align_dimensions2(context.get(), &alignedWidth, &alignedHeight, align);
        const qint64 lines = -((-alignedHeight) >> shift);
        QVERIFY(ours->data[i] >= previousEnd);
        previousEnd = ours->data[i] + lines * ours->linesize[i];
        QVERIFY(previousEnd + 16 <= end);
    }
    if (ours->buf[0]->size >= int(Mem::PageMapping::LargeSize))
        QCOMPARE(reinterpret_cast<quintptr>(begin) % Mem::PageMapping::LargeSize, quintptr(0));
}

void TestCodecFramePool::reusesReleasedPictures()
{
    ContextPtr context = openContext(AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, 1920, 1080);
    QVERIFY(context);
    CodecFramePool pool;
    FramePtr a = request(AV_PIX_FMT_YUV420P, 1920, 1080);
    QCOMPARE(pool.getBuffer(context.get(), a.get(), 0), 0);
    // A fresh block is zeroed, as libavcodec's own are.
    QCOMPARE(int(a->data[0][0]), 0);
    QCOMPARE(int(a->data[2][a->linesize[2] * 539 + 959]), 0);
    const uint8_t *first = a->data[0];
    FramePtr b = request(AV_PIX_FMT_YUV420P, 1920, 1080);
    QCOMPARE(pool.getBuffer(context.get(), b.get(), 0), 0);
    QVERIFY(b->data[0] != first);
    av_frame_unref(a.get());
    FramePtr c = request(AV_PIX_FMT_YUV420P, 1920, 1080);
    QCOMPARE(pool.getBuffer(context.get(), c.get(), 0), 0);
    QCOMPARE(static_cast<const uint8_t *>(c->data[0]), first);
    // Another size starts over; pictures of the old size stay good.
    FramePtr d = request(AV_PIX_FMT_YUV420P, 1280, 720);
    QCOMPARE(pool.getBuffer(context.get(), d.get(), 0), 0);
    QVERIFY(d->data[0] != first);
    std::memset(c->data[0], 1, size_t(c->linesize[0]) * 1080);
    QCOMPARE(int(c->data[0][c->linesize[0] * 1079]), 1);
}

void TestCodecFramePool::palettedFormatsKeepLibavcodecsPool()
{
    ContextPtr context = openContext(AV_CODEC_ID_H264, AV_PIX_FMT_PAL8, 64, 64);
    QVERIFY(context);
    CodecFramePool pool;
    FramePtr frame = request(AV_PIX_FMT_PAL8, 64, 64);
    QCOMPARE(pool.getBuffer(context.get(), frame.get(), 0), 0);
    QVERIFY(frame->data[0]);
    QVERIFY(frame->data[1]);
    // libavcodec's own pool gives each plane a buffer of its own; ours gives
    // a picture one block.
    QVERIFY(frame->buf[1]);
}

void TestCodecFramePool::decoderContextsUseThePool()
{
    // Only contexts given to the pool take their pictures from it; a frame
    // of a pooled context outlives the context and the pool.
    FramePtr frame = request(AV_PIX_FMT_YUVJ422P, 1920, 1080);
    {
        CodecCallbacks callbacks(QStringLiteral("TestDecoder"), QStringLiteral("0x1"));
        ContextPtr context = openContext(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ422P, 1920, 1080);
        QVERIFY(context);
        callbacks.attach(context.get());
        QVERIFY(context->get_buffer2 == avcodec_default_get_buffer2);
        callbacks.poolFrames(context.get());
        QVERIFY(context->get_buffer2 != avcodec_default_get_buffer2);
        QCOMPARE(CodecCallbacks::attachedTo(context.get()), &callbacks);
        QCOMPARE(context->get_buffer2(context.get(), frame.get(), 0), 0);
        QCOMPARE(reinterpret_cast<quintptr>(frame->data[0]) % Mem::PageMapping::LargeSize, quintptr(0));
    }
    std::memset(frame->data[1], 0x80, size_t(frame->linesize[1]) * 1080);
    QCOMPARE(int(frame->data[1][frame->linesize[1] * 1079]), 0x80);
}

QTEST_GUILESS_MAIN(TestCodecFramePool)
#include "tst_codecframepool.moc"
