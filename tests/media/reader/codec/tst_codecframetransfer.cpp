#include "media/reader/codec/codecframetransfer.h"
#include "media/reader/codec/planelayout.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

using namespace Media;

namespace {

struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A frame of random samples over the whole range of its depth.
FramePtr randomFrame(AVPixelFormat format, int width, int height, quint32 seed)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    QRandomGenerator random(seed);
    const bool deep = format == AV_PIX_FMT_YUV422P10LE || format == AV_PIX_FMT_YUV420P10LE;
    const bool halfHeight = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV420P10LE;
    for (int p = 0; p < 3; ++p) {
        const int lines = (halfHeight && p > 0) ? (height + 1) / 2 : height;
        for (int line = 0; line < lines; ++line) {
            uchar *row = frame->data[p] + line * frame->linesize[p];
            if (deep) {
                for (int x = 0; x < frame->linesize[p] / 2; ++x)
                    reinterpret_cast<quint16 *>(row)[x] = quint16(random.bounded(1024));
            } else {
                for (int x = 0; x < frame->linesize[p]; ++x)
                    row[x] = uchar(random.bounded(256));
            }
        }
    }
    return frame;
}

// libswscale's own conversion into the packed format, as the oracle.
QByteArray scaled(const AVFrame *frame, AVPixelFormat target)
{
    SwsContext *context = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                         frame->height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The scaler may write a little past the end of a packed picture.
    QByteArray out(frame->width * 2 * frame->height + 64, '\0');
    uint8_t *const planes[4] = {reinterpret_cast<uint8_t *>(out.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {frame->width * 2, 0, 0, 0};
    sws_scale(context, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(context);
    out.chop(64);
    return out;
}

// libavcodec's v210 encoder, as the oracle of the 10-bit packing.
QByteArray encodedV210(const AVFrame *frame, int stride)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_V210);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->width = frame->width;
    context->height = frame->height;
    context->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    context->time_base = {1, 25};
    QByteArray out;
    AVPacket *packet = av_packet_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0 && avcodec_send_frame(context, frame) == 0
        && avcodec_receive_packet(context, packet) == 0) {
        const int line = packet->size / frame->height;
        for (int y = 0; y < frame->height; ++y)
            out += QByteArray(reinterpret_cast<const char *>(packet->data) + y * line, qMin(line, stride));
    }
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

//! The frame written as a v210 record of the width must give the expected
//! lines. Where the picture's lines are the encoder's own, the encoder writes
//! into the picture itself: not a byte past it (libavcodec pads its packets).
//! Twice: the second picture goes through the encoder the first opened.
void checkV210(const AVFrame *frame, int recordWidth, const QByteArray &expected)
{
    const int stride = (recordWidth + 5) / 6 * 16;
    const int height = frame->height;
    QCOMPARE(expected.size(), stride * height);
    const QByteArray guard(128, '\x55');
    QByteArray out = QByteArray(stride * height, '\0') + guard;
    CodecFrameRecord record;
    record.width = quint32(recordWidth);
    record.height = quint32(height);
    record.fourcc = fourccCode("v210");
    record.plane[0] = reinterpret_cast<uchar *>(out.data());
    record.stride[0] = stride;
    CodecFrameTransfer transfer;
    for (int round = 0; round < 2; ++round) {
        std::memset(out.data(), 0, size_t(stride * height));
        std::memcpy(out.data() + stride * height, guard.constData(), size_t(guard.size()));
        QVERIFY(transfer.write(frame, record));
        QCOMPARE(out.left(stride * height).toHex(), expected.toHex());
        QCOMPARE(out.mid(stride * height).toHex(), guard.toHex());
    }
}

} // namespace

//! The transfer of decoded frames into the program's layouts against the
//! libraries' own conversions: packed 4:2:2 from planar (limited and
//! full-range JPEG samples) against libswscale, v210 against libavcodec's
//! v210 encoder, byte for byte.
class TestCodecFrameTransfer : public QObject
{
    Q_OBJECT

private slots:
    void packed422MatchesTheScaler_data();
    void packed422MatchesTheScaler();
    void v210MatchesTheEncoder_data();
    void v210MatchesTheEncoder();
    void fullRangeRampMatchesTheScalerExactly();
    void linearFormOnlyWhereExact();
    void upsampled420_data();
    void upsampled420();
    void v210From420_data();
    void v210From420();
    void rangeChangeStillScales();
};

void TestCodecFrameTransfer::packed422MatchesTheScaler_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("fourcc");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("width");
    for (int width : {64, 38}) {
        for (int source : {int(AV_PIX_FMT_YUV422P), int(AV_PIX_FMT_YUVJ422P)}) {
            const QByteArray name = QByteArray(source == AV_PIX_FMT_YUV422P ? "limited" : "full range") + " "
                + QByteArray::number(width);
            QTest::newRow(name + " YUYV") << source << QByteArray("YUYV") << int(AV_PIX_FMT_YUYV422) << width;
            QTest::newRow(name + " UYVY") << source << QByteArray("UYVY") << int(AV_PIX_FMT_UYVY422) << width;
        }
    }
}

void TestCodecFrameTransfer::packed422MatchesTheScaler()
{
    QFETCH(int, source);
    QFETCH(QByteArray, fourcc);
    QFETCH(int, target);
    QFETCH(int, width);
    const int height = 5;
    FramePtr frame = randomFrame(AVPixelFormat(source), width, height, quint32(width + source));
    QVERIFY(frame);
    const QByteArray expected = scaled(frame.get(), AVPixelFormat(target));
    QByteArray out(width * 2 * height, '\x55');
    CodecFrameRecord record;
    record.width = quint32(width);
    record.height = quint32(height);
    record.fourcc = fourccCode(fourcc.constData()[0] == 'Y' ? "YUYV" : "UYVY");
    record.plane[0] = reinterpret_cast<uchar *>(out.data());
    record.stride[0] = width * 2;
    CodecFrameTransfer transfer;
    // Twice: the second picture goes through what the first set up. Limited
    // samples are only interleaved; full-range ones are mapped as the scaler
    // maps single samples (its vertical filter may round a code either way).
    for (int round = 0; round < 2; ++round) {
        QVERIFY(transfer.write(frame.get(), record));
        if (source == AV_PIX_FMT_YUV422P) {
            QCOMPARE(out.toHex(), expected.toHex());
        } else {
            int worst = 0;
            for (int i = 0; i < out.size(); ++i)
                worst = qMax(worst, qAbs(int(uchar(out[i])) - int(uchar(expected[i]))));
            QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        }
    }
}

void TestCodecFrameTransfer::v210MatchesTheEncoder_data()
{
    // A record narrower than the frame is packed line by line, a whole frame
    // through the encoder: both must give the encoder's words.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("recordWidth");
    QTest::newRow("whole groups") << 48 << 48;
    QTest::newRow("partial last group") << 52 << 52;
    QTest::newRow("1920") << 1920 << 1920;
    QTest::newRow("narrower record, whole groups") << 52 << 48;
    QTest::newRow("narrower record, 1920") << 1926 << 1920;
}

void TestCodecFrameTransfer::v210MatchesTheEncoder()
{
    QFETCH(int, width);
    QFETCH(int, recordWidth);
    const int height = 3;
    FramePtr frame = randomFrame(AV_PIX_FMT_YUV422P10LE, width, height, quint32(width));
    QVERIFY(frame);
    const int stride = (recordWidth + 5) / 6 * 16;
    checkV210(frame.get(), recordWidth, encodedV210(frame.get(), stride));
}

void TestCodecFrameTransfer::fullRangeRampMatchesTheScalerExactly()
{
    // Every sample value on two equal lines, where the scaler's vertical
    // filter leaves each sample alone: the mapping of full-range samples, with its
    // vector form on the line's bulk and the tail's lookups, must give the
    // scaler's bytes exactly, in both packed orders.
    for (const char *fourcc : {"UYVY", "YUYV"}) {
        const int width = 526, height = 2; // 263 pairs: 16 groups of sixteen and a tail of seven
        FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUVJ422P;
        frame->width = width;
        frame->height = height;
        QVERIFY(av_frame_get_buffer(frame.get(), 0) == 0);
        for (int line = 0; line < height; ++line) {
            for (int x = 0; x < width; ++x)
                frame->data[0][line * frame->linesize[0] + x] = uchar(x * 7);
            for (int x = 0; x < width / 2; ++x) {
                frame->data[1][line * frame->linesize[1] + x] = uchar(x * 3);
                frame->data[2][line * frame->linesize[2] + x] = uchar(255 - x * 5);
            }
        }
        const bool uyvy = QByteArray(fourcc) == "UYVY";
        const QByteArray expected = scaled(frame.get(), uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422);
        QByteArray out(width * 2 * height, '\x55');
        CodecFrameRecord record;
        record.width = quint32(width);
        record.height = quint32(height);
        record.fourcc = uyvy ? fourccCode("UYVY") : fourccCode("YUYV");
        record.plane[0] = reinterpret_cast<uchar *>(out.data());
        record.stride[0] = width * 2;
        CodecFrameTransfer transfer;
        QVERIFY(transfer.write(frame.get(), record));
        QCOMPARE(out.toHex(), expected.toHex());
    }
}

void TestCodecFrameTransfer::linearFormOnlyWhereExact()
{
    // Tables from fixed-point lines (the scaler's full-to-limited luma and
    // chroma among them) are reproduced entry by entry by the form found; a
    // table one entry off a line, or bent, has no linear form.
    uchar table[256];
    for (const QPair<int, int> line : {qMakePair(28140, 540900), qMakePair(28829, 540672), qMakePair(7208, 524288)}) {
        for (int x = 0; x < 256; ++x)
            table[x] = uchar((x * line.first + line.second) >> 15);
        const CodecFrameTransfer::SampleTables::Linear form = CodecFrameTransfer::linearForm(table);
        QVERIFY(form.exact);
        QVERIFY(form.factor > 0 && form.factor <= 0xffff && form.low >= 0 && form.low <= 255 && form.shift >= 0
                && form.shift <= 7);
        for (int x = 0; x < 256; ++x)
            QCOMPARE(int((qint64(x * 256 + form.low) * form.factor) >> (16 + form.shift)) + form.high, int(table[x]));
    }
    table[128] = uchar(table[128] + 1);
    QVERIFY(!CodecFrameTransfer::linearForm(table).exact);
    for (int x = 0; x < 256; ++x)
        table[x] = uchar(x * x / 255);
    QVERIFY(!CodecFrameTransfer::linearForm(table).exact);
}


void TestCodecFrameTransfer::upsampled420_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("range");
    // Widths around the 16-sample blocks and odd sizes, whose last chroma
    // column and line have no neighbour.
    for (const bool wide : {false, true}) {
        for (const QSize size : {QSize(1, 1), QSize(2, 2), QSize(31, 5), QSize(33, 7), QSize(34, 4), QSize(70, 9)})
            QTest::addRow("%s %dx%d", wide ? "4:4:4" : "4:2:2", size.width(), size.height())
                << wide << size.width() << size.height() << int(CodecFrameTransfer::AsSignalled);
    }
    // A range asked for on both sides changes no sample either.
    QTest::newRow("4:4:4 limited to limited") << true << 40 << 6 << int(CodecFrameTransfer::Limited);
    QTest::newRow("4:2:2 full to full") << false << 40 << 6 << int(CodecFrameTransfer::Full);
}

void TestCodecFrameTransfer::upsampled420()
{
    QFETCH(bool, wide);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, range);
    FramePtr frame = randomFrame(AV_PIX_FMT_YUV420P, width, height, quint32(width * 31 + height));
    QVERIFY(frame);
    const int chromaWidth = (width + 1) / 2, chromaLines = (height + 1) / 2;
    const int outWidth = wide ? width : chromaWidth;
    // Strides wider than the lines: nothing may be written between them.
    const int strides[3] = {width + 3, outWidth + 5, outWidth + 7};
    QByteArray planes[3];
    CodecFrameRecord record;
    record.width = quint32(width);
    record.height = quint32(height);
    record.fourcc = fourccCode(wide ? "I444" : "I422");
    for (int p = 0; p < 3; ++p) {
        planes[p] = QByteArray(strides[p] * height, '\x55');
        record.plane[p] = reinterpret_cast<uchar *>(planes[p].data());
        record.stride[p] = strides[p];
    }
    auto at = [&](int p, int x, int y) { return int(frame->data[p][y * frame->linesize[p] + x]); };
    auto mean = [](int a, int b) { return (a + b + 1) >> 1; };
    CodecFrameTransfer transfer;
    QVERIFY(transfer.write(frame.get(), record, range, range));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < strides[0]; ++x)
            QCOMPARE(int(uchar(planes[0][y * strides[0] + x])), x < width ? at(0, x, y) : 0x55);
        for (int p = 1; p < 3; ++p) {
            for (int x = 0; x < strides[p]; ++x) {
                // The chroma line at this picture line, then the sample at x.
                auto line = [&](int cx) {
                    const int k = y / 2;
                    return y % 2 == 0 || k + 1 >= chromaLines ? at(p, cx, k) : mean(at(p, cx, k), at(p, cx, k + 1));
                };
                int expected = 0x55;
                if (x < outWidth && !wide)
                    expected = line(x);
                else if (x < outWidth)
                    expected = x % 2 == 0 || x / 2 + 1 >= chromaWidth ? line(x / 2)
                                                                      : mean(line(x / 2), line(x / 2 + 1));
                QVERIFY2(int(uchar(planes[p][y * strides[p] + x])) == expected,
                         qPrintable(QStringLiteral("plane %1 at %2,%3").arg(p).arg(x).arg(y)));
            }
        }
    }
}

void TestCodecFrameTransfer::v210From420_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("recordWidth");
    // Through the encoder into the picture (whole groups of 48, 1920), through
    // it with a copy (a partial last group), line by line (a narrower record);
    // odd heights, whose last chroma line has no neighbour below.
    QTest::newRow("whole groups") << 48 << 4 << 48;
    QTest::newRow("partial last group, odd height") << 52 << 5 << 52;
    QTest::newRow("1920") << 1920 << 3 << 1920;
    QTest::newRow("narrower record") << 1926 << 7 << 1920;
    QTest::newRow("one line") << 6 << 1 << 6;
}

void TestCodecFrameTransfer::v210From420()
{
    // 10-bit 4:2:0 into v210: the chroma lines of upsampled420's rule (the
    // even picture lines' as they are, the odd ones' the rounded mean of the
    // two around them), packed as libavcodec's v210 encoder packs 4:2:2.
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, recordWidth);
    FramePtr frame = randomFrame(AV_PIX_FMT_YUV420P10LE, width, height, quint32(width * 7 + height));
    QVERIFY(frame);
    FramePtr wide(av_frame_alloc());
    wide->format = AV_PIX_FMT_YUV422P10LE;
    wide->width = width;
    wide->height = height;
    QVERIFY(av_frame_get_buffer(wide.get(), 0) == 0);
    auto sample = [](const AVFrame *f, int p, int x, int y) -> quint16 & {
        return reinterpret_cast<quint16 *>(f->data[p] + y * f->linesize[p])[x];
    };
    const int chromaLines = (height + 1) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            sample(wide.get(), 0, x, y) = sample(frame.get(), 0, x, y);
        for (int p = 1; p < 3; ++p) {
            for (int x = 0; x < (width + 1) / 2; ++x) {
                const int k = y / 2;
                sample(wide.get(), p, x, y) = y % 2 == 0 || k + 1 >= chromaLines
                    ? sample(frame.get(), p, x, k)
                    : quint16((sample(frame.get(), p, x, k) + sample(frame.get(), p, x, k + 1) + 1) >> 1);
            }
        }
    }
    checkV210(frame.get(), recordWidth, encodedV210(wide.get(), (recordWidth + 5) / 6 * 16));
}

void TestCodecFrameTransfer::rangeChangeStillScales()
{
    // Limited to full range stretches the samples: black 16 to 0, white 235
    // to 255; the fast paths that keep samples must not take it.
    const int width = 32, height = 4;
    FramePtr frame = randomFrame(AV_PIX_FMT_YUV420P, width, height, 7);
    QVERIFY(frame);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = x < width / 2 ? 16 : 235;
    QByteArray planes[3];
    CodecFrameRecord record;
    record.width = quint32(width);
    record.height = quint32(height);
    record.fourcc = fourccCode("I444");
    for (int p = 0; p < 3; ++p) {
        planes[p] = QByteArray(width * height, '\0');
        record.plane[p] = reinterpret_cast<uchar *>(planes[p].data());
        record.stride[p] = width;
    }
    CodecFrameTransfer transfer;
    QVERIFY(transfer.write(frame.get(), record, CodecFrameTransfer::Limited, CodecFrameTransfer::Full));
    QCOMPARE(int(uchar(planes[0][width + 2])), 0);
    QCOMPARE(int(uchar(planes[0][width + width - 3])), 255);
}

QTEST_GUILESS_MAIN(TestCodecFrameTransfer)

#include "tst_codecframetransfer.moc"
