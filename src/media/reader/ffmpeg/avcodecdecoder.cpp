/*
 * Feeds packets to a libavcodec context and hands its frames out as Pictures without copying them,
 * except full-range ones, which are first converted to studio range. A constructor fills the
 * context, initialize opens the codec, and decode or flush then runs until hasPicture says that
 * takePicture has something to take. receive pulls one frame from libavcodec and capture wraps its
 * planes in blocks that hold a reference to the frame. Every decode, flush and reset begins by
 * letting go of the previous picture's blocks. After flush has begun draining, reset is needed
 * before new packets are taken.
 */
#include "media/reader/ffmpeg/avcodecdecoder.h"

#include "media/reader/codec/codecframetransfer.h"
#include "media/reader/ffmpeg/ffmpeglock.h"
#include "media/reader/mpeg2pictureinfo.h"

#include <QDebug>
#include <QMutexLocker>
#include <QVector>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace Media {

namespace {

constexpr Encoding::Family ProRes = 17;
constexpr Encoding::Family Mpeg4 = 18;
constexpr Encoding::Family Rle = 20;
constexpr Encoding::Family Svq3 = 25;
constexpr Encoding::Family Mpeg4Proxy = 42;
constexpr Encoding::Family SpeedHq = 50;

// Shared by all decoders and read once in initialize, so a change does not reach a decoder that is
// already open.
std::atomic<int> defaultThreadCount{0};

// True for the packings that keep the whole picture in plane 0; capture then wraps one plane
// instead of three, and takePicture picks the Picture constructor that takes a colour table.
bool isPacked(PixelPacking packing)
{
    switch (packing) {
    case PackingYuv422:
    case PackingUyvy422:
    case PackingRgb:
    case PackingRgb555le:
    case PackingRgba:
    case PackingArgb:
    case PackingBgra:
    case PackingRgbPal8:
    case PackingMono: return true;
    default: return false;
    }
}

//! A copy of a full-range frame in studio range: every picture this decoder
//! hands out is in the range the view, the stills and the converters take
//! Y'CbCr in. Null when it cannot be made.
AVFrame *studioRangeCopy(const AVFrame *source)
{
    AVFrame *copy = av_frame_alloc();
    if (!copy)
        return nullptr;
    // The copied properties include the source's colour range, so the range is set to studio only
    // after this step.
    if (!CodecFrameTransfer::studioRangeCopy(source, copy) || av_frame_copy_props(copy, source) < 0) {
        av_frame_free(&copy);
        return nullptr;
    }
    copy->color_range = AVCOL_RANGE_MPEG;
    return copy;
}

} // namespace

// The parameters are copied into the context and need not outlive this call. If the copy fails the
// context is freed and null again, and initialize reports the failure, since a constructor cannot.
// With null parameters the context keeps a size of 0 x 0, which initialize refuses as well.
AvCodecDecoder::AvCodecDecoder(const Encoding &encoding, const AVCodecParameters *parameters,
                               const ColorTable &colorTable)
    : VideoDecoder(encoding)
    , m_colorTable(colorTable)
{
    QMutexLocker lock(ffmpeg_global_init_lock());
    m_context = avcodec_alloc_context3(nullptr);
    if (m_context && parameters && avcodec_parameters_to_context(m_context, parameters) < 0)
        avcodec_free_context(&m_context);
    if (!m_context) {
        qWarning() << "AvCodecDecoder - failed to allocate ffmpeg context";
        return;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

// For streams without a demultiplexer's description: the frame size is kept in m_frameSize too,
// and receive then refuses frames smaller than it.
AvCodecDecoder::AvCodecDecoder(const Encoding &encoding, const ColorTable &colorTable)
    : VideoDecoder(encoding)
    , m_frameSize(encoding.frameSize())
    , m_colorTable(colorTable)
{
    QMutexLocker lock(ffmpeg_global_init_lock());
    m_context = avcodec_alloc_context3(nullptr);
    if (!m_context) {
        qWarning() << "AvCodecDecoder - failed to allocate ffmpeg context";
        return;
    }
    setUpOwnContext();
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

// The free functions accept null, so a decoder whose constructor gave up early is destroyed the
// same way. Wrapped frames hold counted references to their buffers, so they outlive the context.
AvCodecDecoder::~AvCodecDecoder()
{
    QMutexLocker lock(ffmpeg_global_init_lock());
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

// Translates the encoding into the fields libavcodec would otherwise get from a container. An
// unknown family only warns here and leaves the codec id unset; initialize then fails to find a
// decoder.
void AvCodecDecoder::setUpOwnContext()
{
    const Encoding encoding = this->encoding();
    m_context->codec_type = AVMEDIA_TYPE_VIDEO;
    m_context->width = m_frameSize.width();
    m_context->height = m_frameSize.height();
    switch (encoding.family()) {
    case ProRes: m_context->codec_id = AV_CODEC_ID_PRORES; break;
    case Mpeg4: m_context->codec_id = AV_CODEC_ID_MPEG4; break;
    case Rle: {
        m_context->codec_id = AV_CODEC_ID_QTRLE;
        switch (encoding.pixelPacking()) {
        case PackingRgb: m_context->bits_per_coded_sample = 24; break;
        case PackingRgb555le: m_context->bits_per_coded_sample = 16; break;
        case PackingBgra: m_context->bits_per_coded_sample = 32; break;
        default: qWarning() << "AvCodecDecoder - unhandled pixel packing for RLE Encoding"; break;
        }
        // A colour table overrides the depth chosen from the packing, because its entries are
        // indexed with that many bits.
        if (!m_colorTable.entries().isEmpty()) {
            const int depth = m_colorTable.depth();
            // Depths with bit 0x20 set and 2, 4 or 8 below it are reduced to the low part: 40
            // (0x28) becomes 8 and 34 becomes 2. Plain 32 has a low part of 0 and stays 32.
            const int low = depth & 0x1F;
            m_context->bits_per_coded_sample = (depth & 0x20) && (low == 2 || low == 4 || low == 8) ? low : depth;
        }
        break;
    }
    case Svq3: m_context->codec_id = AV_CODEC_ID_SVQ3; break;
    case Mpeg4Proxy:
        m_context->codec_id = AV_CODEC_ID_MPEG4;
        // Has libavcodec carry on past errors it would otherwise stop at; decode has a matching
        // special case for this family's padding.
        m_context->err_recognition |= AV_EF_IGNORE_ERR;
        break;
    case SpeedHq: {
        m_context->codec_id = AV_CODEC_ID_SPEEDHQ;
        m_context->codec_tag = encoding.fourcc(FrameRate()).toUInt();
        break;
    }
    default: qWarning() << "AvCodecDecoder: can't handle encoding type"; break;
    }
}

// Until this returns Ready, m_opened is false and decode and flush refuse to work. Thread settings
// must be in the context before avcodec_open2, which reads them.
int AvCodecDecoder::initialize()
{
    if (!m_context || !m_frame || !m_packet)
        return Failed;
    if (m_context->width < 1 || m_context->height < 1) {
        qWarning() << "AvCodecDecoder context looks uninitialized";
        return Failed;
    }
    const AVCodec *codec = avcodec_find_decoder(m_context->codec_id);
    if (!codec) {
        qWarning() << "AvCodecDecoder: avcodec_find_decoder failed";
        return Failed;
    }
    // Slices only: threads over whole frames would hold pictures back, and the
    // reader wants each packet's picture from its own decode.
    m_context->thread_count = defaultThreadCount.load();
    m_context->thread_type = FF_THREAD_SLICE;
    const int result = avcodec_open2(m_context, codec, nullptr);
    if (result != 0) {
        qWarning() << "AvCodecDecoder: avcodec_open failed" << result;
        return Failed;
    }
    m_opened = true;
    return Ready;
}

void AvCodecDecoder::clearPicture()
{
    m_pictureReady = false;
    // Pictures handed out view libavcodec's buffers, which the next decode
    // reuses: dropping the blocks turns a picture kept too long into null
    // planes instead of a read of freed memory.
    for (Mem::Section &plane : m_planes)
        plane = Mem::Section();
    for (Mem::BlockPtr &block : m_blocks)
        block.reset();
}

// Takes at most one frame from libavcodec and returns true only if it became a picture. On false,
// m_unshowable tells a frame in an unsupported format from no frame at all, so it is cleared on
// each call.
bool AvCodecDecoder::receive()
{
    m_unshowable = false;
    av_frame_unref(m_frame);
    if (avcodec_receive_frame(m_context, m_frame) != 0)
        return false;
    // Only smaller frames are refused: for an encoding of 1080 lines a frame of 1088 passes. A
    // size of 0 turns the check off.
    if (m_frameSize.width() > 0
        && (m_frame->width < m_frameSize.width() || m_frame->height < m_frameSize.height())) {
        qWarning() << "AvCodecDecoder: decode got an unexpectedly small frame" << m_frame->width << m_frame->height
                   << m_frameSize.width() << m_frameSize.height();
        av_frame_unref(m_frame);
        return false;
    }
    capture();
    return m_pictureReady;
}

// Wraps the planes of m_frame into m_blocks, m_planes and m_strides. m_pictureReady is set as the
// last step, so any early return leaves the decoder without a picture.
void AvCodecDecoder::capture()
{
    const PixelPacking packing = packingOf(m_frame->format);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(m_frame->format));
    if (packing == PackingInvalid) {
        // Said once a stream (and again when its format changes), not once a
        // picture: every picture of such a stream fails alike.
        if (m_refusedFormat != m_frame->format)
            pixelPackingFor(m_frame->format);
        m_refusedFormat = m_frame->format;
        m_unshowable = true;
        return;
    }
    if (!descriptor || m_frame->height < 1 || m_frame->width < 1)
        return;
    // Planar formats give their three colour planes; a fourth, alpha, is not looked at. For PAL8
    // only the indices in plane 0 are taken.
    const int planes = isPacked(packing) ? 1 : 3;
    for (int i = 0; i < planes; ++i) {
        // A negative line size means rows stored bottom up, which a block starting at the data
        // pointer could not cover.
        if (!m_frame->data[i] || m_frame->linesize[i] <= 0)
            return;
    }
    // The planes' blocks hold a reference of their own to libavcodec's
    // buffers, which it decodes into again only once nobody references them:
    // a view keeps the picture by holding the blocks, without a copy.
    AVFrame *reference = CodecFrameTransfer::isFullRangeYcbcr(m_frame) ? studioRangeCopy(m_frame)
                                                                        : av_frame_clone(m_frame);
    if (!reference) {
        qWarning() << "AvCodecDecoder: cannot keep the decoded picture" << m_frame->format;
        return;
    }
    // One shared owner for all the planes: the frame is freed when the last block that captured it
    // goes.
    const std::shared_ptr<AVFrame> frame(reference, [](AVFrame *f) { av_frame_free(&f); });
    for (int i = 0; i < planes; ++i) {
        // Chroma height is rounded up: with 4:2:0 a frame of 1081 lines has 541 chroma lines, and
        // rounding down would cut off the last one.
        const int height = i == 0 ? frame->height : AV_CEIL_RSHIFT(frame->height, descriptor->log2_chroma_h);
        const qint64 bytes = qint64(frame->linesize[i]) * height;
        const Mem::BlockPtr wrapped = Mem::Section::wrap(frame->data[i], quint32(bytes));
        // The deleter does nothing itself; its captures keep the wrapped block and the frame alive
        // for as long as somebody holds this BlockPtr.
        m_blocks[i] = Mem::BlockPtr(wrapped.get(), [wrapped, frame](Mem::Block *) {});
        m_planes[i] = Mem::Section::whole(m_blocks[i]);
        m_strides[i] = frame->linesize[i];
    }
    m_pictureReady = true;
}

// Returns 2 with used at 0 when an earlier picture was still waiting: the same packet must then be
// offered again. 1 means that no picture came out, either because the decoder needs more data or
// because it did not take the packet, which used tells.
int AvCodecDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    clearPicture();
    used = 0;
    if (!m_opened)
        return DecodeError;
    // A picture libavcodec already holds comes first; the packet waits.
    if (receive())
        return 2;
    // A picture decoded but not shown is lost: the caller hears of it as a
    // failed decode, not as a packet that gave nothing yet.
    const bool lost = m_unshowable;
    m_packet->data = const_cast<uint8_t *>(packet.constData());
    m_packet->size = int(packet.size());
    const int sent = avcodec_send_packet(m_context, m_packet);
    // m_packet only borrows the caller's bytes, so the pointer is removed before they can go away.
    m_packet->data = nullptr;
    m_packet->size = 0;
    // EAGAIN is no error: libavcodec wants its output read first, so used stays 0 and the receive
    // below goes on.
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        if (effectiveEncoding().family() == Mpeg4Proxy && packet.size() > 0) {
            // Proxy files pad with chunks of 0x7F: skipped whole, nothing taken.
            const uchar *bytes = packet.constData();
            const int size = int(packet.size());
            // Looks at up to eight bytes from either end, not at the middle; a packet of 5 bytes
            // is compared in full.
            for (int i = 0; i < 8 && i < size; ++i) {
                if (bytes[i] != 0x7F || bytes[size - 1 - i] != 0x7F) {
                    qWarning() << "AvCodecDecoder: non continuous padding chunk found.";
                    return DecodeError;
                }
            }
            return UsedWholePacket;
        }
        qWarning() << "AvCodecDecoder: error decoding packet" << sent;
        // The bad packet counts as taken, so a caller that advances by used gets past it.
        used = int(packet.size());
        return DecodeError;
    }
    if (sent == 0)
        used = int(packet.size());
    if (receive())
        return 2;
    return lost || m_unshowable ? DecodeError : 1;
}

// Each call brings out at most one delayed picture. True means only that draining works;
// hasPicture tells whether a picture came, and its absence that nothing is left to show from this
// call.
bool AvCodecDecoder::flush()
{
    clearPicture();
    if (!m_opened)
        return false;
    if (!m_draining) {
        const int sent = avcodec_send_packet(m_context, nullptr);
        // AVERROR_EOF means the decoder is already draining, which is the state wanted.
        if (sent < 0 && sent != AVERROR_EOF) {
            qWarning() << "AvCodecDecoder: error flushing";
            return false;
        }
        m_draining = true;
    }
    receive();
    return true;
}

// Builds the Picture from the planes capture stored. Packing and size come from m_frame even if
// the planes are those of a studio-range copy, as YUVJ420P and YUV420P share one packing.
Picture AvCodecDecoder::takePicture()
{
    m_pictureReady = false;
    const PixelPacking packing = packingOf(m_frame->format);
    const FrameGeometry geometry(FrameSize(m_frame->width, m_frame->height));
    const Encoding encoding = effectiveEncoding();
    const qint32 dominance = encoding.dominance().first ? encoding.dominance().second : 0;
    const qint32 physical = encoding.physicalDominance().first ? encoding.physicalDominance().second : 0;
    // Null after clearPicture, so a call with no captured picture gives an empty Picture.
    if (m_planes[0].isNull())
        return Picture();
    Picture picture = isPacked(packing)
                          ? Picture(packing, dominance, physical, geometry, m_planes[0], m_strides[0], m_colorTable)
                          : Picture(packing, dominance, physical, geometry, m_planes[0], m_strides[0], m_planes[1],
                                    m_strides[1], m_planes[2], m_strides[2]);
    picture.setKeepsBufferWhileHeld(true);
    return picture;
}

// Flushing libavcodec's buffers also ends its draining state, so m_draining has to go back to
// false with it; otherwise the next flush would not send the end-of-stream packet.
void AvCodecDecoder::reset()
{
    clearPicture();
    if (m_opened)
        avcodec_flush_buffers(m_context);
    m_draining = false;
}

// Parses the packet's own headers without decoding it; 0 stands for unknown and is the answer for
// every codec but MPEG-2.
int AvCodecDecoder::pictureType(const Mem::Section &packet)
{
    if (!m_context || m_context->codec_id != AV_CODEC_ID_MPEG2VIDEO)
        return 0;
    const Mpeg2::PictureInfo info(packet);
    return info.isValid() ? info.frameType : 0;
}

void AvCodecDecoder::setDefaultThreads(int threads)
{
    // Clamped to 0 to 64: -3 becomes 0, the automatic choice, and 100 becomes 64.
    defaultThreadCount = qBound(0, threads, 64);
}

// The warning variant; capture works with packingOf and calls this just for the message when the
// refused format changes.
PixelPacking AvCodecDecoder::pixelPackingFor(int format)
{
    const PixelPacking packing = packingOf(format);
    if (packing == PackingInvalid)
        qWarning() << "AvCodecDecoder: can't handle pixel format" << format << formatName(format);
    return packing;
}

PixelPacking AvCodecDecoder::packingOf(int format)
{
    struct Row
    {
        AVPixelFormat format;
        PixelPacking packing;
    };
    // A format whose first planes are laid out as a packing's planes is
    // shown as that packing: the full-range JPEG formats are mapped to the
    // studio range on capture, and an alpha plane after the colour planes is
    // left out (the view shows no transparency; mpv shows such a picture
    // over black too).
    static const Row rows[] = {
        {AV_PIX_FMT_YUV420P, PackingYuv420p},       {AV_PIX_FMT_YUVJ420P, PackingYuv420p},
        {AV_PIX_FMT_YUVA420P, PackingYuv420p},      {AV_PIX_FMT_YUYV422, PackingYuv422},
        {AV_PIX_FMT_UYVY422, PackingUyvy422},       {AV_PIX_FMT_RGB24, PackingRgb},
        {AV_PIX_FMT_YUV422P, PackingYuv422p},       {AV_PIX_FMT_YUVJ422P, PackingYuv422p},
        {AV_PIX_FMT_YUVA422P, PackingYuv422p},      {AV_PIX_FMT_YUV444P, PackingYuv444p},
        {AV_PIX_FMT_YUVJ444P, PackingYuv444p},      {AV_PIX_FMT_YUVA444P, PackingYuv444p},
        {AV_PIX_FMT_YUV411P, PackingYuv411p},       {AV_PIX_FMT_MONOWHITE, PackingMono},
        {AV_PIX_FMT_PAL8, PackingRgbPal8},          {AV_PIX_FMT_ARGB, PackingArgb},
        {AV_PIX_FMT_BGRA, PackingBgra},             {AV_PIX_FMT_RGB555LE, PackingRgb555le},
        {AV_PIX_FMT_YUV422P10LE, PackingYuv422p10}, {AV_PIX_FMT_YUVA422P10LE, PackingYuv422p10},
        {AV_PIX_FMT_YUV444P10LE, PackingYuv444p10}, {AV_PIX_FMT_YUVA444P10LE, PackingYuv444p10},
        {AV_PIX_FMT_YUV444P12LE, PackingYuv444p12}, {AV_PIX_FMT_YUVA444P12LE, PackingYuv444p12},
    };
    for (const Row &row : rows) {
        if (row.format == format)
            return row.packing;
    }
    return PackingInvalid;
}

QString AvCodecDecoder::formatName(int format)
{
    const char *name = av_get_pix_fmt_name(AVPixelFormat(format));
    return name ? QString::fromLatin1(name) : QStringLiteral("unknown");
}

} // namespace Media
