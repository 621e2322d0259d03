#include "media/reader/codec/codecframetransfer.h"

#include "media/reader/codec/planelayout.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Media {

namespace {

struct Target
{
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool swapChroma = false;
    bool v210 = false;
};

AVPixelFormat deep(int chroma, int bits)
{
    struct Row { int chroma; int bits; AVPixelFormat format; };
    static const Row rows[] = {
        {0, 9, AV_PIX_FMT_YUV420P9LE},   {0, 10, AV_PIX_FMT_YUV420P10LE}, {0, 12, AV_PIX_FMT_YUV420P12LE},
        {0, 14, AV_PIX_FMT_YUV420P14LE}, {0, 16, AV_PIX_FMT_YUV420P16LE}, {2, 9, AV_PIX_FMT_YUV422P9LE},
        {2, 10, AV_PIX_FMT_YUV422P10LE}, {2, 12, AV_PIX_FMT_YUV422P12LE}, {2, 14, AV_PIX_FMT_YUV422P14LE},
        {2, 16, AV_PIX_FMT_YUV422P16LE}, {4, 9, AV_PIX_FMT_YUV444P9LE},   {4, 10, AV_PIX_FMT_YUV444P10LE},
        {4, 12, AV_PIX_FMT_YUV444P12LE}, {4, 14, AV_PIX_FMT_YUV444P14LE}, {4, 16, AV_PIX_FMT_YUV444P16LE},
    };
    for (const Row &r : rows) {
        if (r.chroma == chroma && r.bits == bits)
            return r.format;
    }
    return AV_PIX_FMT_NONE;
}

Target target(quint32 fourcc)
{
    const char c[4] = {char(fourcc & 0xff), char(fourcc >> 8 & 0xff), char(fourcc >> 16 & 0xff),
                       char(fourcc >> 24 & 0xff)};
    if (c[0] == 'W' && (c[1] == '0' || c[1] == '2' || c[1] == '4') && c[2] >= '0' && c[2] <= '9' && c[3] >= '0'
        && c[3] <= '9')
        return {deep(c[1] - '0', (c[2] - '0') * 10 + (c[3] - '0')), false, false};
    switch (fourcc) {
    case fourccCode("I420"): case fourccCode("IYUV"): return {AV_PIX_FMT_YUV420P, false, false};
    case fourccCode("YV12"): return {AV_PIX_FMT_YUV420P, true, false};
    case fourccCode("I422"): return {AV_PIX_FMT_YUV422P, false, false};
    case fourccCode("YV16"): return {AV_PIX_FMT_YUV422P, true, false};
    case fourccCode("I444"): return {AV_PIX_FMT_YUV444P, false, false};
    case fourccCode("YV24"): return {AV_PIX_FMT_YUV444P, true, false};
    case fourccCode("YUYV"): case fourccCode("YUY2"): return {AV_PIX_FMT_YUYV422, false, false};
    case fourccCode("UYVY"): return {AV_PIX_FMT_UYVY422, false, false};
    case fourccCode("RGB3"): return {AV_PIX_FMT_RGB24, false, false};
    case fourccCode("BGR3"): return {AV_PIX_FMT_BGR24, false, false};
    case fourccCode("v210"): return {AV_PIX_FMT_YUV422P10LE, false, true};
    default: return {};
    }
}

// The same layout under another name: the full-range JPEG formats store their
// samples like the others.
AVPixelFormat storage(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    default: return AVPixelFormat(format);
    }
}

bool isFullRangeFormat(int format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
}

quint32 clip10(quint16 sample)
{
    return sample < 4 ? 4u : (sample > 1019 ? 1019u : quint32(sample));
}

void putWord(uchar *&out, quint32 word)
{
    word = qToLittleEndian(word);
    std::memcpy(out, &word, 4);
    out += 4;
}

// Six 4:2:2 pixels of 10 bits in four little-endian words; codes 0 to 3 and
// 1020 to 1023 are reserved in v210, so samples are kept to 4..1019. Whole
// groups of six go without bounds checks (the line's bulk); only the last,
// partial group checks each sample.
void packV210Line(const quint16 *y, const quint16 *u, const quint16 *v, int width, uchar *out)
{
    const int groups = width / 6;
    for (int g = 0; g < groups; ++g, y += 6, u += 3, v += 3) {
        putWord(out, clip10(u[0]) | clip10(y[0]) << 10 | clip10(v[0]) << 20);
        putWord(out, clip10(y[1]) | clip10(u[1]) << 10 | clip10(y[2]) << 20);
        putWord(out, clip10(v[1]) | clip10(y[3]) << 10 | clip10(u[2]) << 20);
        putWord(out, clip10(y[4]) | clip10(v[2]) << 10 | clip10(y[5]) << 20);
    }
    const int rest = width - groups * 6;
    if (rest == 0)
        return;
    const int chroma = (rest + 1) / 2;
    auto at = [](const quint16 *p, int i, int n) -> quint32 { return i < n ? clip10(p[i]) : 0u; };
    putWord(out, at(u, 0, chroma) | at(y, 0, rest) << 10 | at(v, 0, chroma) << 20);
    putWord(out, at(y, 1, rest) | at(u, 1, chroma) << 10 | at(y, 2, rest) << 20);
    putWord(out, at(v, 1, chroma) | at(y, 3, rest) << 10 | at(u, 2, chroma) << 20);
    putWord(out, at(y, 4, rest) | at(v, 2, chroma) << 10 | at(y, 5, rest) << 20);
}

// One line of a 10-bit 4:2:2 planar frame packed into v210.
void packV210FrameLine(const AVFrame *frame, int line, int width, uchar *out)
{
    auto samples = [&](int plane) {
        return reinterpret_cast<const quint16 *>(frame->data[plane] + qint64(line) * frame->linesize[plane]);
    };
    packV210Line(samples(0), samples(1), samples(2), width, out);
}

// The rounded mean of two lines of 8-bit or 16-bit samples.
template<typename Sample>
void averageLines(const Sample *a, const Sample *b, Sample *out, int count)
{
    static_assert(sizeof(Sample) == 1 || sizeof(Sample) == 2, "bytes or 16-bit words");
    int x = 0;
#if defined(__SSE2__)
    constexpr int Step = 16 / int(sizeof(Sample));
    for (; x + Step <= count; x += Step) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         sizeof(Sample) == 1 ? _mm_avg_epu8(p, q) : _mm_avg_epu16(p, q));
    }
#endif
    for (; x < count; ++x)
        out[x] = Sample((a[x] + b[x] + 1) >> 1);
}

#if defined(__SSE2__)
// A table's linear form in vector registers.
struct VectorForm
{
    explicit VectorForm(const CodecFrameTransfer::SampleTables::Linear &form)
        : low(_mm_set1_epi8(char(form.low))), factor(_mm_set1_epi16(short(form.factor))),
          shift(_mm_cvtsi32_si128(form.shift)), high(_mm_set1_epi8(char(form.high)))
    {
    }
    __m128i low, factor, shift, high;
};

// Sixteen samples mapped by a table's linear form: each sample the high byte
// of a 16-bit word whose low byte is the form's low, one high multiply, a
// shift, the two halves packed back to bytes and the form's high added
// (modulo 256: the table's entries are bytes).
inline __m128i mapSamples(__m128i samples, const VectorForm &form)
{
    const __m128i first =
        _mm_srl_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(form.low, samples), form.factor), form.shift);
    const __m128i second =
        _mm_srl_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(form.low, samples), form.factor), form.shift);
    return _mm_add_epi8(_mm_packus_epi16(first, second), form.high);
}

// Sixteen luma samples and eight of each chroma (in the low halves) as eight
// packed 4:2:2 pairs.
inline void storePacked422(uchar *out, __m128i luma, __m128i cb, __m128i cr, bool uyvy)
{
    const __m128i chroma = _mm_unpacklo_epi8(cb, cr);
    const __m128i low = uyvy ? _mm_unpacklo_epi8(chroma, luma) : _mm_unpacklo_epi8(luma, chroma);
    const __m128i high = uyvy ? _mm_unpackhi_epi8(chroma, luma) : _mm_unpackhi_epi8(luma, chroma);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), high);
}
#endif

// One line of 8-bit planar 4:2:2 interleaved into packed 4:2:2 ("YUYV" or
// "UYVY"; even widths). With tables, each sample goes through its own.
void packYuv422Line(const uchar *y, const uchar *u, const uchar *v, int width, uchar *out, bool uyvy,
                    const CodecFrameTransfer::SampleTables *tables)
{
    const int pairs = width / 2;
    if (tables) {
        int i = 0;
#if defined(__SSE2__)
        if (tables->lumaLinear.exact && tables->cbLinear.exact && tables->crLinear.exact) {
            const VectorForm lumaForm(tables->lumaLinear), cbForm(tables->cbLinear), crForm(tables->crLinear);
            for (; i + 16 <= pairs; i += 16, out += 64) {
                const __m128i cb =
                    mapSamples(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)), cbForm);
                const __m128i cr =
                    mapSamples(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)), crForm);
                const __m128i first =
                    mapSamples(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + 2 * i)), lumaForm);
                const __m128i second =
                    mapSamples(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + 2 * i + 16)), lumaForm);
                storePacked422(out, first, cb, cr, uyvy);
                storePacked422(out + 32, second, _mm_srli_si128(cb, 8), _mm_srli_si128(cr, 8), uyvy);
            }
        }
#endif
        // Each pair's four mapped samples go out as one little-endian word.
        const int luma = uyvy ? 8 : 0, chroma = uyvy ? 0 : 8;
        for (; i < pairs; ++i, out += 4) {
            const quint32 word = quint32(tables->luma[y[2 * i]]) << luma | quint32(tables->cb[u[i]]) << chroma
                                 | quint32(tables->luma[y[2 * i + 1]]) << (luma + 16)
                                 | quint32(tables->cr[v[i]]) << (chroma + 16);
            qToLittleEndian(word, out);
        }
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= pairs; i += 8, out += 32) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y + 2 * i));
        const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + i));
        const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + i));
        storePacked422(out, luma, cb, cr, uyvy);
    }
#endif
    const int luma = uyvy ? 1 : 0, chroma = uyvy ? 0 : 1;
    for (; i < pairs; ++i, out += 4) {
        out[luma] = y[2 * i];
        out[chroma] = u[i];
        out[luma + 2] = y[2 * i + 1];
        out[chroma + 2] = v[i];
    }
}

// Doubles a line of chroma samples: each sample, then the rounded mean of it
// and the next one (the last one repeated at the right edge).
void widenLine(const uchar *in, int count, uchar *out, int outCount)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 17 <= count && 2 * x + 32 <= outCount; x += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x + 1));
        const __m128i mean = _mm_avg_epu8(here, next);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * x), _mm_unpacklo_epi8(here, mean));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * x + 16), _mm_unpackhi_epi8(here, mean));
    }
#endif
    for (; x < count && 2 * x < outCount; ++x) {
        out[2 * x] = in[x];
        if (2 * x + 1 < outCount)
            out[2 * x + 1] = x + 1 < count ? uchar((in[x] + in[x + 1] + 1) >> 1) : in[x];
    }
}

// 8-bit 4:2:0 to 4:2:2 (`wide` false) or 4:4:4 (`wide` true) planar: chroma
// lines of the even picture lines as they are, of the odd ones the rounded mean
// of the two around them; for 4:4:4 each line is then doubled in width the
// same way. False when a target line is too short.
bool upsample420(const AVFrame *frame, uchar *const dst[3], const int dstStride[3], int width, int height,
                 bool wide)
{
    const int chromaWidth = (width + 1) / 2;
    const int outWidth = wide ? width : chromaWidth;
    if (dstStride[0] < width || dstStride[1] < outWidth || dstStride[2] < outWidth)
        return false;
    av_image_copy_plane(dst[0], dstStride[0], frame->data[0], frame->linesize[0], width, height);
    const int chromaLines = (frame->height + 1) / 2;
    std::vector<uchar> mean(wide ? size_t(chromaWidth) : 0);
    for (int c = 1; c < 3; ++c) {
        const uchar *src = frame->data[c];
        const int stride = frame->linesize[c];
        for (int y = 0; y < height; ++y) {
            const int k = y / 2;
            uchar *out = dst[c] + qint64(y) * dstStride[c];
            const uchar *a = src + qint64(k) * stride;
            const bool copy = y % 2 == 0 || k + 1 >= chromaLines;
            if (!wide) {
                if (copy)
                    std::memcpy(out, a, size_t(chromaWidth));
                else
                    averageLines(a, a + stride, out, chromaWidth);
                continue;
            }
            if (!copy) {
                averageLines(a, a + stride, mean.data(), chromaWidth);
                a = mean.data();
            }
            widenLine(a, chromaWidth, out, width);
        }
    }
    return true;
}

} // namespace

CodecFrameTransfer::CodecFrameTransfer() = default;

CodecFrameTransfer::~CodecFrameTransfer()
{
    sws_freeContext(m_context);
    avcodec_free_context(&m_v210);
    av_packet_free(&m_v210Packet);
    av_frame_free(&m_v210Frame);
    av_frame_free(&m_upsampled);
    av_frame_free(&m_studio);
}

int CodecFrameTransfer::encodeBuffer(AVCodecContext *context, AVPacket *packet, int flags)
{
    auto *self = static_cast<CodecFrameTransfer *>(context->opaque);
    if (!self || !self->m_v210Target || packet->size < 0
        || qint64(packet->size) + AV_INPUT_BUFFER_PADDING_SIZE > self->m_v210TargetBytes)
        return avcodec_default_get_encode_buffer(context, packet, flags);
    // The picture's own bytes, owned by the picture: nothing to free.
    packet->buf = av_buffer_create(self->m_v210Target, size_t(self->m_v210TargetBytes),
                                   [](void *, uint8_t *) {}, nullptr, 0);
    if (!packet->buf)
        return AVERROR(ENOMEM);
    packet->data = packet->buf->data;
    return 0;
}

bool CodecFrameTransfer::packByEncoder(const AVFrame *frame, const CodecFrameRecord &record, int height)
{
    // libavcodec's v210 encoder packs with the processor's vector units, many
    // times faster than sample by sample; its words are the same (clipped to
    // 4..1019). Intra only: one frame in, one packet out.
    if (m_v210Failed)
        return false;
    // Where the picture's lines are the encoder's own (its stride is whole
    // groups of 48 samples), the encoder writes into the picture itself: all
    // lines but the last, so that the padding libavcodec writes past a packet
    // lands in the last line, which is then packed on its own.
    const qint64 encoderLine = (qint64(frame->width) + 47) / 48 * 128;
    const bool direct = (!m_v210 || m_v210->codec->capabilities & AV_CODEC_CAP_DR1) && height == frame->height
                        && height >= 2 && record.stride[0] == encoderLine
                        && encoderLine >= AV_INPUT_BUFFER_PADDING_SIZE;
    const int lines = direct ? height - 1 : frame->height;
    if (m_v210 && (m_v210->width != frame->width || m_v210->height != lines))
        avcodec_free_context(&m_v210);
    if (!m_v210) {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_V210);
        m_v210 = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!m_v210Packet)
            m_v210Packet = av_packet_alloc();
        if (!m_v210Frame)
            m_v210Frame = av_frame_alloc();
        if (!m_v210 || !m_v210Packet || !m_v210Frame) {
            m_v210Failed = true;
            return false;
        }
        m_v210->width = frame->width;
        m_v210->height = lines;
        m_v210->pix_fmt = AV_PIX_FMT_YUV422P10LE;
        m_v210->time_base = AVRational{1, 25};
        m_v210->thread_count = 1;
        if (codec->capabilities & AV_CODEC_CAP_DR1) {
            m_v210->opaque = this;
            m_v210->get_encode_buffer = encodeBuffer;
        }
        if (avcodec_open2(m_v210, codec, nullptr) < 0) {
            avcodec_free_context(&m_v210);
            m_v210Failed = true;
            return false;
        }
    }
    const AVFrame *input = frame;
    if (lines != frame->height) {
        if (av_frame_ref(m_v210Frame, frame) < 0)
            return false;
        m_v210Frame->height = lines;
        input = m_v210Frame;
    }
    if (direct) {
        m_v210Target = record.plane[0];
        m_v210TargetBytes = qint64(height) * record.stride[0];
    }
    const int sent = avcodec_send_frame(m_v210, input);
    av_frame_unref(m_v210Frame);
    const int received = sent < 0 ? sent : avcodec_receive_packet(m_v210, m_v210Packet);
    m_v210Target = nullptr;
    m_v210TargetBytes = 0;
    if (received < 0)
        return false;
    const qint64 lineBytes = m_v210Packet->size / lines;
    const qint64 bytes = (qint64(frame->width) + 5) / 6 * 16;
    bool fits = lineBytes >= bytes && lineBytes * lines <= m_v210Packet->size;
    if (fits && m_v210Packet->data != record.plane[0]) {
        for (int line = 0; line < qMin(height, lines); ++line)
            std::memcpy(record.plane[0] + qint64(line) * record.stride[0], m_v210Packet->data + line * lineBytes,
                        size_t(bytes));
    }
    if (fits && lines < height) {
        // The last line, whose bytes took the packet's padding.
        const int last = height - 1;
        packV210FrameLine(frame, last, frame->width, record.plane[0] + qint64(last) * record.stride[0]);
    }
    av_packet_unref(m_v210Packet);
    return fits;
}

const AVFrame *CodecFrameTransfer::upsampled420To422(const AVFrame *frame)
{
    if (!m_upsampled)
        m_upsampled = av_frame_alloc();
    if (!m_upsampled || frame->width <= 0 || frame->height <= 0 || frame->linesize[0] <= 0
        || frame->linesize[1] <= 0 || frame->linesize[2] <= 0)
        return nullptr;
    av_frame_unref(m_upsampled);
    const int chromaWidth = (frame->width + 1) / 2;
    const int chromaStride = (chromaWidth + 15) & ~15;
    const int chromaLines = (frame->height + 1) / 2;
    const qint64 planeSamples = qint64(chromaStride) * frame->height;
    if (2 * planeSamples > std::numeric_limits<int>::max())
        return nullptr;
    m_scratch.resize(int(2 * planeSamples));
    for (int c = 1; c < 3; ++c) {
        quint16 *out = m_scratch.data() + (c - 1) * planeSamples;
        for (int y = 0; y < frame->height; ++y, out += chromaStride) {
            const int k = y / 2;
            const uint8_t *a = frame->data[c] + qint64(k) * frame->linesize[c];
            if (y % 2 == 0 || k + 1 >= chromaLines)
                std::memcpy(out, a, size_t(chromaWidth) * 2);
            else
                averageLines(reinterpret_cast<const quint16 *>(a),
                               reinterpret_cast<const quint16 *>(a + frame->linesize[c]), out, chromaWidth);
        }
    }
    m_upsampled->format = AV_PIX_FMT_YUV422P10LE;
    m_upsampled->width = frame->width;
    m_upsampled->height = frame->height;
    m_upsampled->color_range = frame->color_range;
    m_upsampled->data[0] = frame->data[0];
    m_upsampled->linesize[0] = frame->linesize[0];
    for (int c = 1; c < 3; ++c) {
        m_upsampled->data[c] = reinterpret_cast<uint8_t *>(m_scratch.data() + (c - 1) * planeSamples);
        m_upsampled->linesize[c] = chromaStride * 2;
    }
    // References that free nothing: the encoder then takes the planes as
    // they are instead of copying a frame that has none.
    for (int i = 0; i < 3; ++i) {
        const qint64 bytes = qint64(m_upsampled->linesize[i]) * frame->height;
        m_upsampled->buf[i] = av_buffer_create(m_upsampled->data[i], size_t(bytes), [](void *, uint8_t *) {},
                                               nullptr, AV_BUFFER_FLAG_READONLY);
        if (!m_upsampled->buf[i]) {
            av_frame_unref(m_upsampled);
            return nullptr;
        }
    }
    return m_upsampled;
}

bool CodecFrameTransfer::supports(quint32 fourcc)
{
    return target(fourcc).format != AV_PIX_FMT_NONE;
}

quint32 CodecFrameTransfer::nativeFourcc(int pixelFormat)
{
    switch (storage(pixelFormat)) {
    case AV_PIX_FMT_YUV420P: return fourccCode("I420");
    case AV_PIX_FMT_YUV422P: return fourccCode("I422");
    case AV_PIX_FMT_YUV444P: return fourccCode("I444");
    case AV_PIX_FMT_YUV420P10LE: return fourccCode("W010");
    case AV_PIX_FMT_YUV422P10LE: return fourccCode("W210");
    case AV_PIX_FMT_YUV444P10LE: return fourccCode("W410");
    case AV_PIX_FMT_YUV420P12LE: return fourccCode("W012");
    case AV_PIX_FMT_YUV422P12LE: return fourccCode("W212");
    case AV_PIX_FMT_YUV444P12LE: return fourccCode("W412");
    case AV_PIX_FMT_GRAY8: return fourccCode("GRAY");
    default: return 0;
    }
}

QPair<bool, bool> CodecFrameTransfer::ranges(const AVFrame *frame, int sourceRange, int outputRange)
{
    bool source = sourceRange == Full;
    if (isFullRangeYcbcr(frame))
        source = true;
    else if (frame->color_range == AVCOL_RANGE_MPEG)
        source = false;
    return {source, outputRange == Full};
}

bool CodecFrameTransfer::isFullRangeYcbcr(const AVFrame *frame)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!descriptor || (descriptor->nb_components != 1 && descriptor->nb_components < 3)
        || (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)))
        return false;
    if (frame->color_range == AVCOL_RANGE_JPEG)
        return true;
    return frame->color_range == AVCOL_RANGE_UNSPECIFIED && isFullRangeFormat(frame->format);
}

bool CodecFrameTransfer::studioRangeCopy(const AVFrame *source, AVFrame *target)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(source->format));
    if (!descriptor || !target || source->width < 1 || source->height < 1
        || (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE
                                 | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    // Grey has one component, Y'CbCr three; an alpha component after them
    // is copied as it is.
    const int colours = descriptor->nb_components >= 3 ? 3 : (descriptor->nb_components == 1 ? 1 : 0);
    if (colours == 0)
        return false;
    for (int c = 0; c < colours; ++c) {
        const AVComponentDescriptor &component = descriptor->comp[c];
        if (component.depth < 8 || component.depth > 16 || (component.depth > 8 && component.step < 2))
            return false;
    }
    const AVPixelFormat format = storage(source->format);
    if (target->format != format || target->width != source->width || target->height != source->height
        || !target->buf[0] || !av_frame_is_writable(target)) {
        av_frame_unref(target);
        target->format = format;
        target->width = source->width;
        target->height = source->height;
        if (av_frame_get_buffer(target, 0) < 0)
            return false;
    }
    av_image_copy(target->data, target->linesize, const_cast<const uint8_t **>(source->data), source->linesize,
                  format, source->width, source->height);
    target->color_range = AVCOL_RANGE_MPEG;
    for (int c = 0; c < colours; ++c) {
        const AVComponentDescriptor &component = descriptor->comp[c];
        const int depth = component.depth;
        const int codes = 1 << depth, unit = 1 << (depth - 8);
        const double top = codes - 1;
        QVector<quint16> table(codes);
        for (int code = 0; code < codes; ++code) {
            table[code] = c == 0 ? quint16(16 * unit + qRound(code * 219.0 * unit / top))
                                 : quint16(128 * unit + qRound((code - 128 * unit) * 224.0 * unit / top));
        }
        const int width = c == 0 ? target->width : AV_CEIL_RSHIFT(target->width, descriptor->log2_chroma_w);
        const int height = c == 0 ? target->height : AV_CEIL_RSHIFT(target->height, descriptor->log2_chroma_h);
        const quint32 mask = quint32(codes - 1);
        for (int line = 0; line < height; ++line) {
            uchar *sample = target->data[component.plane] + qint64(line) * target->linesize[component.plane]
                            + component.offset;
            for (int x = 0; x < width; ++x, sample += component.step) {
                if (depth == 8) {
                    *sample = uchar(table[*sample]);
                } else {
                    const quint32 word = quint32(sample[0]) | quint32(sample[1]) << 8;
                    const quint32 value = table[(word >> component.shift) & mask];
                    const quint32 kept = word & ~(mask << component.shift);
                    const quint32 mapped = kept | value << component.shift;
                    sample[0] = uchar(mapped);
                    sample[1] = uchar(mapped >> 8);
                }
            }
        }
    }
    return true;
}

bool CodecFrameTransfer::write(const AVFrame *frame, const CodecFrameRecord &record, int sourceRange,
                               int outputRange)
{
    const Target t = target(record.fourcc);
    if (!frame || t.format == AV_PIX_FMT_NONE || !record.plane[0])
        return false;
    const int width = qMin(frame->width, int(qMin<quint32>(record.width, 1u << 16)));
    const int height = qMin(frame->height, int(qMin<quint32>(record.height, 1u << 16)));
    if (width <= 0 || height <= 0)
        return false;
    const AVPixFmtDescriptor *target = av_pix_fmt_desc_get(t.format);
    const int planes = t.v210 ? 1 : av_pix_fmt_count_planes(t.format);
    for (int i = 0; i < planes; ++i) {
        if (!record.plane[i] || record.stride[i] <= 0)
            return false;
    }
    // The samples keep their values where both sides are in one range. Full
    // range samples written to the studio range go through a studio-range
    // copy, on every path alike, except into packed 4:2:2, which maps each
    // sample as it interleaves.
    QPair<bool, bool> full = ranges(frame, sourceRange, outputRange);
    const bool packedTarget = t.format == AV_PIX_FMT_YUYV422 || t.format == AV_PIX_FMT_UYVY422;
    const bool mapsWhilePacking = packedTarget && storage(frame->format) == AV_PIX_FMT_YUV422P && width % 2 == 0;
    if (full.first && !full.second && !mapsWhilePacking) {
        if (!m_studio)
            m_studio = av_frame_alloc();
        if (m_studio && studioRangeCopy(frame, m_studio)) {
            frame = m_studio;
            full = ranges(frame, sourceRange, outputRange);
        }
    }
    const bool sameRange = full.first == full.second;
    if (t.v210 && frame->format == AV_PIX_FMT_YUV420P10LE && sameRange) {
        // 10-bit 4:2:0 (HEVC Main 10) takes the 4:2:2 path below with its
        // chroma lines doubled, not the scaler and a packing sample by sample.
        if (const AVFrame *upsampled = upsampled420To422(frame))
            frame = upsampled;
    }
    if (t.v210 && frame->format == AV_PIX_FMT_YUV422P10LE && sameRange) {
        if (record.stride[0] < (width + 5) / 6 * 16)
            return false;
        if (width == frame->width && packByEncoder(frame, record, height))
            return true;
        for (int line = 0; line < height; ++line)
            packV210FrameLine(frame, line, width, record.plane[0] + qint64(line) * record.stride[0]);
        return true;
    }
    if (t.v210) {
        // 10-bit 4:2:2 planar first, then packed line by line.
        const int chromaWidth = (width + 1) / 2;
        const int lumaStride = (width + 15) & ~15, chromaStride = (chromaWidth + 15) & ~15;
        m_scratch.resize(height * (lumaStride + 2 * chromaStride));
        quint16 *y = m_scratch.data();
        quint16 *u = y + qint64(height) * lumaStride;
        quint16 *v = u + qint64(height) * chromaStride;
        uchar *const scratchPlanes[4] = {reinterpret_cast<uchar *>(y), reinterpret_cast<uchar *>(u),
                                         reinterpret_cast<uchar *>(v), nullptr};
        const int scratchStrides[4] = {lumaStride * 2, chromaStride * 2, chromaStride * 2, 0};
        if (!scale(frame, t.format, scratchPlanes, scratchStrides, width, height, sourceRange, outputRange))
            return false;
        if (record.stride[0] < (width + 5) / 6 * 16)
            return false;
        for (int line = 0; line < height; ++line) {
            packV210Line(y + qint64(line) * lumaStride, u + qint64(line) * chromaStride,
                         v + qint64(line) * chromaStride, width, record.plane[0] + qint64(line) * record.stride[0]);
        }
        return true;
    }
    uchar *dst[4] = {record.plane[0], record.plane[1], record.plane[2], nullptr};
    int dstStride[4] = {record.stride[0], record.stride[1], record.stride[2], 0};
    if (t.swapChroma) {
        std::swap(dst[1], dst[2]);
        std::swap(dstStride[1], dstStride[2]);
    }
    if (storage(frame->format) == AV_PIX_FMT_YUV420P && sameRange
        && (t.format == AV_PIX_FMT_YUV422P || t.format == AV_PIX_FMT_YUV444P)
        && upsample420(frame, dst, dstStride, width, height, t.format == AV_PIX_FMT_YUV444P))
        return true;
    if (mapsWhilePacking && (sameRange || (full.first && !full.second))) {
        // Planar to packed 4:2:2 is an interleave; full-range samples are
        // mapped to the limited range as the scaler does.
        const SampleTables *tables = sameRange ? nullptr : fullRangeTables(t.format);
        if ((tables || sameRange) && record.stride[0] >= width * 2) {
            for (int line = 0; line < height; ++line)
                packYuv422Line(frame->data[0] + qint64(line) * frame->linesize[0],
                               frame->data[1] + qint64(line) * frame->linesize[1],
                               frame->data[2] + qint64(line) * frame->linesize[2], width,
                               record.plane[0] + qint64(line) * record.stride[0], t.format == AV_PIX_FMT_UYVY422,
                               tables);
            return true;
        }
    }
    if (storage(frame->format) == t.format && sameRange) {
        // Its own layout: a plain copy of the covered area.
        for (int i = 0; i < planes; ++i) {
            const int shiftW = i == 0 ? 0 : target->log2_chroma_w;
            const int shiftH = i == 0 ? 0 : target->log2_chroma_h;
            const int bytes = av_image_get_linesize(t.format, width, i);
            const int lines = -((-height) >> shiftH);
            Q_UNUSED(shiftW)
            if (bytes <= 0 || bytes > dstStride[i] || bytes > frame->linesize[i])
                return false;
            av_image_copy_plane(dst[i], dstStride[i], frame->data[i], frame->linesize[i], bytes, lines);
        }
        return true;
    }
    return scale(frame, t.format, dst, dstStride, width, height, sourceRange, outputRange);
}

const CodecFrameTransfer::SampleTables *CodecFrameTransfer::fullRangeTables(int targetFormat)
{
    if (m_tables.format == targetFormat)
        return &m_tables;
    // The scaler's own fixed-point mapping of each full-range sample to the
    // limited range, read off a ramp of two lines (its vertical filter then
    // leaves every sample alone; on taller pictures the scaler's output may
    // differ from this by one code where neighbouring lines round it).
    constexpr int Width = 512, Height = 2;
    // The scaler may write a little past the end of a packed line.
    constexpr int Slack = 64;
    QVector<uchar> luma(Width * Height), cb(Width / 2 * Height), cr(Width / 2 * Height),
        packed(Width * 2 * Height + Slack);
    for (int line = 0; line < Height; ++line) {
        for (int x = 0; x < Width; ++x)
            luma[line * Width + x] = uchar(x);
        for (int x = 0; x < Width / 2; ++x) {
            cb[line * Width / 2 + x] = uchar(x);
            cr[line * Width / 2 + x] = uchar(255 - x);
        }
    }
    SwsContext *context = sws_getContext(Width, Height, AV_PIX_FMT_YUVJ422P, Width, Height,
                                         AVPixelFormat(targetFormat), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context)
        return nullptr;
    const uint8_t *const source[4] = {luma.constData(), cb.constData(), cr.constData(), nullptr};
    const int sourceStrides[4] = {Width, Width / 2, Width / 2, 0};
    uint8_t *const target[4] = {packed.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {Width * 2, 0, 0, 0};
    const int lines = sws_scale(context, source, sourceStrides, 0, Height, target, targetStrides);
    sws_freeContext(context);
    if (lines <= 0)
        return nullptr;
    const bool uyvy = targetFormat == AV_PIX_FMT_UYVY422;
    const int lumaAt = uyvy ? 1 : 0, chromaAt = uyvy ? 0 : 1;
    for (int i = 0; i < 256; ++i) {
        m_tables.luma[i] = packed[i * 2 + lumaAt];
        m_tables.cb[i] = packed[i * 4 + chromaAt];
        m_tables.cr[255 - i] = packed[i * 4 + chromaAt + 2];
    }
    m_tables.lumaLinear = linearForm(m_tables.luma);
    m_tables.cbLinear = linearForm(m_tables.cb);
    m_tables.crLinear = linearForm(m_tables.cr);
    m_tables.format = targetFormat;
    return &m_tables;
}

CodecFrameTransfer::SampleTables::Linear CodecFrameTransfer::linearForm(const uchar table[256])
{
    // For a shift, a factor and a high, the operands x * 256 + low that give
    // every entry form an interval of lows (empty when the factor is wrong). A
    // table that maps one range to another is close to a straight line from
    // its first entry to its last, so the factors near that slope are tried
    // first, with the finest shifts first.
    SampleTables::Linear form;
    const int rise = int(table[255]) - int(table[0]);
    if (rise <= 0)
        return form;
    for (int shift = 7; shift >= 0; --shift) {
        const qint64 divisor = qint64(1) << (16 + shift);
        const int slope = int((qint64(rise) << (8 + shift)) / 255);
        for (int step = 0; step <= 2048; ++step) {
            for (int sign : {1, -1}) {
                const int factor = slope + sign * step;
                if (factor <= 0 || factor > 0xffff || (step == 0 && sign < 0))
                    continue;
                // low * factor / divisor is below 256 * 65536 / 2^16: the high
                // is the first entry less that part of it.
                const int most = int((255 * qint64(factor)) / divisor);
                for (int part = 0; part <= most; ++part) {
                    const int high = int(table[0]) - part;
                    qint64 lowest = 0, highest = 255;
                    for (int x = 0; x < 256 && lowest <= highest; ++x) {
                        // The vector form packs the values to bytes before it adds the high.
                        const qint64 value = qint64(table[x]) - high;
                        if (value < 0 || value > 255) {
                            lowest = 1;
                            highest = 0;
                            break;
                        }
                        // (x * 256 + low) * factor within [value, value + 1) * divisor.
                        lowest = qMax(lowest, (value * divisor + factor - 1) / factor - 256 * qint64(x));
                        highest = qMin(highest, ((value + 1) * divisor - 1) / factor - 256 * qint64(x));
                    }
                    if (lowest > highest)
                        continue;
                    form.exact = true;
                    form.factor = factor;
                    form.low = int(lowest);
                    form.shift = shift;
                    form.high = high;
                    return form;
                }
            }
        }
    }
    return form;
}

bool CodecFrameTransfer::scale(const AVFrame *frame, int targetFormat, uchar *const planes[4], const int strides[4],
                               int width, int height, int sourceRange, int outputRange)
{
    m_context = sws_getCachedContext(m_context, width, height, AVPixelFormat(frame->format), width, height,
                                     AVPixelFormat(targetFormat), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_context) {
        qWarning() << "CodecFrameTransfer: no conversion from" << av_get_pix_fmt_name(AVPixelFormat(frame->format))
                   << "to" << av_get_pix_fmt_name(AVPixelFormat(targetFormat));
        return false;
    }
    // The scaler takes the range from the format alone (full for the JPEG
    // formats and grey): it is told the ranges of ranges() (an RGB side it
    // takes as full whatever it is told).
    {
        int *inverse = nullptr, *table = nullptr;
        int srcFull = 0, dstFull = 0, brightness = 0, contrast = 0, saturation = 0;
        const QPair<bool, bool> full = ranges(frame, sourceRange, outputRange);
        if (sws_getColorspaceDetails(m_context, &inverse, &srcFull, &table, &dstFull, &brightness, &contrast,
                                     &saturation)
                >= 0
            && (srcFull != int(full.first) || dstFull != int(full.second)))
            sws_setColorspaceDetails(m_context, inverse, full.first, table, full.second, brightness, contrast,
                                     saturation);
    }
    const int scaled = sws_scale(m_context, frame->data, frame->linesize, 0, height, planes, strides);
    return scaled > 0;
}

} // namespace Media
