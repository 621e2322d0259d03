/*
 * Runs libavcodec's video decoders behind a feed-and-request interface. Fed bytes are scanned for
 * sequence headers, cut into access units by a parser or taken as whole pictures, and sent to the
 * decoder; the decoded frames wait in m_frames. The caller polls the state word, then takes or
 * skips one picture at a time, which makes it m_current, the picture the later queries describe.
 * Each submitted unit gets a serial as its timestamp, and that is how a frame finds its SEI
 * messages again. A null feed drains the decoder, and ParseInit starts it over.
 */
#include "media/reader/codec/avcodecstream.h"

#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/h264parser.h"

#include <QDebug>

#include <atomic>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace Media {

namespace {

AVCodecID codecId(AvCodecStream::Codec codec)
{
    switch (codec) {
    case AvCodecStream::H264: return AV_CODEC_ID_H264;
    case AvCodecStream::Hevc: return AV_CODEC_ID_HEVC;
    case AvCodecStream::Mpeg2: return AV_CODEC_ID_MPEG2VIDEO;
    case AvCodecStream::Jpeg2000: return AV_CODEC_ID_JPEG2000;
    }
    return AV_CODEC_ID_NONE;
}

// SEI messages of one HEVC SEI unit (after its two-byte header, escapes removed).
void readHevcSei(const QByteArray &rbsp, QList<CodecSeiMessage> &messages)
{
    // The messages follow each other without a count, so reading goes on until the payload data
    // ends; the limit of 64 bounds what one damaged unit can add.
    H264::BitReader reader(reinterpret_cast<const uchar *>(rbsp.constData()), rbsp.size());
    while (reader.moreRbspData() && messages.size() < 64) {
        CodecSeiMessage message;
        // Type and size are sums of bytes that continue while a byte is 0xff: 0xff 0x05 means 260.
        message.payloadType = reader.readFfCoded();
        // The size comes from the stream, so it is cut to the bytes left before the payload is
        // allocated.
        const qint64 size = qMin<qint64>(reader.readFfCoded(), reader.bytesLeft());
        message.payload.resize(int(size));
        for (qint64 i = 0; i < size; ++i)
            message.payload[int(i)] = char(reader.readByte());
        messages.append(message);
    }
}

// Atomic because one thread may set it while another opens a stream.
std::atomic<int> defaultThreadCount{0};

} // namespace

void AvCodecStream::setDefaultThreads(int threads)
{
    // Kept within 0 to 64: 100 becomes 64 and -3 becomes 0. It is read when a stream opens, so
    // streams already open keep their count.
    defaultThreadCount = qBound(0, threads, 64);
}

int AvCodecStream::defaultThreads()
{
    return defaultThreadCount;
}

std::unique_ptr<AvCodecStream> AvCodecStream::open(Codec codec, CodecCallbacks &callbacks, const Options &options)
{
    // If opening fails, the destructor releases whatever openDecoder had allocated by then.
    std::unique_ptr<AvCodecStream> stream(new AvCodecStream(codec, callbacks));
    if (!stream->openDecoder(options))
        return nullptr;
    return stream;
}

AvCodecStream::AvCodecStream(Codec codec, CodecCallbacks &callbacks)
    : m_codec(codec)
    , m_callbacks(callbacks)
{
}

AvCodecStream::~AvCodecStream()
{
    // Frees through the loop's copy of the pointer; the deque is not used again after this.
    for (AVFrame *frame : m_frames)
        av_frame_free(&frame);
    av_frame_free(&m_current);
    av_frame_free(&m_currentCropped);
    av_frame_free(&m_studio);
    if (m_parser)
        av_parser_close(m_parser);
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
}

bool AvCodecStream::openDecoder(const Options &options)
{
    const AVCodec *codec = avcodec_find_decoder(codecId(m_codec));
    if (!codec) {
        m_callbacks.error("no decoder for %s", avcodec_get_name(codecId(m_codec)));
        return false;
    }
    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (!m_context || !m_packet)
        return false;
    // The callbacks and the thread settings have to be in the context before avcodec_open2, which
    // acts on them.
    m_callbacks.attach(m_context);
    m_callbacks.poolFrames(m_context);
    // A negative option means the process default. A count of 0 lets libavcodec choose by the
    // number of processors. With frame threads, pictures come out later than their packets, so the
    // last ones need a drain.
    m_context->thread_count = options.threads < 0 ? defaultThreadCount.load() : qBound(0, options.threads, 64);
    m_context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // The HEVC picture hashes cover the whole decoded picture; the stream crops itself.
    if (m_codec == Hevc)
        m_context->apply_cropping = 0;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        m_callbacks.error("cannot open the %s decoder", codec->name);
        return false;
    }
    m_wholeFrames = options.wholeFrames;
    newParser();
    return true;
}

void AvCodecStream::newParser()
{
    if (m_parser)
        av_parser_close(m_parser);
    // Null when libavcodec has no parser for the codec; feed() then submits each block as it is. A
    // parser cannot be reset, so dropping its held bytes means making a new one.
    m_parser = av_parser_init(codecId(m_codec));
    if (m_parser && m_wholeFrames)
        m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
}

// A one-way switch: nothing turns whole-picture mode off again. Replacing the parser discards any
// partial unit the old one held.
void AvCodecStream::takeWholePictures()
{
    if (m_wholeFrames)
        return;
    m_wholeFrames = true;
    newParser();
}

void AvCodecStream::restart()
{
    for (AVFrame *frame : m_frames)
        av_frame_free(&frame);
    // The pointers are dangling after the loop above, so the queue must be emptied before anything
    // reads it.
    m_frames.clear();
    // An untouched decoder has nothing to flush. m_serial is not set back, so units submitted
    // after the restart get timestamps different from the earlier ones, and m_current stays
    // available to the queries.
    if (m_sent || m_draining)
        avcodec_flush_buffers(m_context);
    m_sent = false;
    m_draining = false;
    if (m_parser)
        newParser();
    m_seiBySerial.clear();
    m_heldHeaders.clear();
    m_events = 0;
}

// Walks the units of a block by their start codes, in two modes. Without sei it notes sequence
// headers and returns true once it meets a picture, which feed() uses to tell headers from
// pictures. With sei it collects the SEI messages of an HEVC access unit, and the result has no
// use. MPEG-2 and JPEG 2000 blocks always count as pictures.
bool AvCodecStream::scanHeaders(const uchar *data, int size, QList<CodecSeiMessage> *sei)
{
    if (m_codec == Mpeg2 || m_codec == Jpeg2000) {
        if (sei)
            return true;
        const QByteArray marker = m_codec == Mpeg2 ? QByteArray("\x00\x00\x01\xb3", 4) : QByteArray("\xff\x4f\xff\x51", 4);
        // The marker is looked for in the first 1024 bytes only, to keep the scan cheap on large
        // pictures.
        const int window = qMin(size, 1024);
        if (QByteArray::fromRawData(reinterpret_cast<const char *>(data), window).contains(marker))
            m_events |= SequenceHeaderParsed;
        return true;
    }
    // Parameter sets and prefix SEI come before the first slice, HEVC's
    // suffix SEI after it.
    const bool hevc = m_codec == Hevc;
    int i = 0;
    while (i + 3 < size) {
        // Start codes are 00 00 01, so the search goes for the 1 and checks the two bytes before
        // it. Beginning at i + 2 keeps those two reads inside the block.
        const uchar *one = static_cast<const uchar *>(std::memchr(data + i + 2, 1, size_t(size - i - 2)));
        if (!one)
            return false;
        const int at = int(one - data);
        if (data[at - 1] != 0 || data[at - 2] != 0) {
            // The next search starts at i + 2, that is one byte past this 1.
            i = at - 1;
            continue;
        }
        const int header = at + 1;
        if (header >= size)
            return false;
        // The type sits in different bits: an H.264 byte 0x67 gives 7, an SPS, and an HEVC byte
        // 0x42 gives 33, also an SPS.
        const int type = hevc ? (data[header] >> 1) & 0x3f : data[header] & 0x1f;
        const bool vcl = hevc ? type < 32 : (type >= 1 && type <= 5);
        // Parameter sets when bytes are fed, SEI per access unit.
        const bool wanted = sei ? (hevc && (type == 39 || type == 40)) : (hevc ? type == 33 : type == 7);
        // The first slice ends the scan, so a large picture is not read through. Only the HEVC SEI
        // pass continues, for the suffix messages.
        if (vcl && (!hevc || !sei))
            return true;
        if (vcl) {
            // Step over the slice to the next start code without reading it.
            i = header + 1;
            continue;
        }
        // The unit runs to the next start code.
        int end = header + 1;
        // Stops at 00 00 00 as well as 00 00 01, so zero bytes ahead of a longer start code stay
        // out of the unit.
        while (end + 2 < size && !(data[end] == 0 && data[end + 1] == 0 && data[end + 2] <= 1))
            ++end;
        // No start code is left that could end the unit, so it takes in the last two bytes too.
        if (end + 2 >= size)
            end = size;
        if (wanted) {
            const int headerBytes = hevc ? 2 : 1;
            const QByteArray rbsp = H264::unescapeRbsp(data + header + headerBytes, end - header - headerBytes);
            if (hevc && type == 33) {
                m_events |= SequenceHeaderParsed;
            } else if (hevc) {
                if (sei)
                    readHevcSei(rbsp, *sei);
            } else {
                H264::BitReader reader(reinterpret_cast<const uchar *>(rbsp.constData()), rbsp.size());
                if (H264::readSps(m_h264, reader)) {
                    // Remembered past the scan and past a restart; activeSps() looks the set up by
                    // this id.
                    m_activeSps = m_h264.currentSpsId();
                    m_events |= SequenceHeaderParsed;
                }
            }
        }
        i = end;
    }
    return false;
}

void AvCodecStream::submit(const uchar *data, int size)
{
    if (size <= 0)
        return;
    QList<CodecSeiMessage> sei;
    if (m_codec == Hevc)
        scanHeaders(data, size, &sei);
    // Counts each unit, with or without SEI, so that timestamps stay unique.
    ++m_serial;
    if (!sei.isEmpty()) {
        m_seiBySerial.insert(m_serial, sei);
        // Units whose frames never come out would leave their messages here for good, so the
        // lowest serials are dropped beyond 64 entries.
        while (m_seiBySerial.size() > 64)
            m_seiBySerial.erase(m_seiBySerial.begin());
    }
    if (!m_packets.fill(m_packet, data, size)) {
        m_events |= DecodingError;
        return;
    }
    // The decoder hands this value back on the frame decoded from the packet, even when it
    // reorders pictures; advance() uses it as the key.
    m_packet->pts = m_serial;
    m_packet->dts = AV_NOPTS_VALUE;
    // A decoder that holds output refuses input until it is taken: take it and retry, a few times.
    int r = AVERROR(EAGAIN);
    for (int attempt = 0; attempt < 4 && r == AVERROR(EAGAIN); ++attempt) {
        r = avcodec_send_packet(m_context, m_packet);
        if (r == AVERROR(EAGAIN))
            receive();
    }
    if (r < 0)
        m_events |= DecodingError;
    m_sent = true;
    // Drops the packet's reference to the data so that the next unit can fill it.
    av_packet_unref(m_packet);
    receive();
}

// Moves finished frames from the decoder to m_frames, which owns them from then on. The guard
// bounds one call, and a later call picks up what remains.
void AvCodecStream::receive()
{
    for (int guard = 0; guard < 2 * MaxQueuedPictures; ++guard) {
        AVFrame *frame = av_frame_alloc();
        if (!frame)
            return;
        const int r = avcodec_receive_frame(m_context, frame);
        if (r < 0) {
            av_frame_free(&frame);
            // EAGAIN means that the decoder wants more input and EOF that it is drained; neither
            // is an error.
            if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
                m_events |= DecodingError;
            return;
        }
        if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
            m_events |= DecodingError;
        m_frames.push_back(frame);
    }
}

// Returns the bytes taken, where 0 means the queue is full or the input is invalid. A null pointer
// with count 0 asks for a drain instead, and then the result is the number of pictures waiting.
int AvCodecStream::feed(const uchar *data, int count)
{
    if (!data || count <= 0) {
        // Data without a positive count, or a count without data, is no drain request and is
        // refused.
        if (data || count != 0)
            return 0;
        // Drain: the parser's last unit, then the decoder's held pictures.
        if (!m_draining) {
            if (m_parser) {
                uint8_t *out = nullptr;
                int outSize = 0;
                // An empty input makes the parser give up the unit it was still collecting, since
                // no further start code will end it.
                av_parser_parse2(m_parser, m_context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (outSize > 0)
                    submit(out, outSize);
            }
            // A null packet puts the decoder into draining. If it still holds output it refuses,
            // so the frames are taken and the packet is sent once more.
            if (m_sent && avcodec_send_packet(m_context, nullptr) == AVERROR(EAGAIN)) {
                receive();
                avcodec_send_packet(m_context, nullptr);
            }
            // Repeated drain calls skip the steps above and just collect more frames.
            m_draining = true;
        }
        if (m_sent)
            receive();
        return int(m_frames.size());
    }
    if (m_draining) {
        // New data after a drain starts the decoder over.
        avcodec_flush_buffers(m_context);
        m_draining = false;
        if (m_parser)
            newParser();
    }
    // Checked before the block is scanned or stored, so the caller can feed the same bytes again
    // once it has taken a picture.
    if (m_frames.size() >= size_t(MaxQueuedPictures))
        return 0;
    // What the block says once is all libavcodec reads of it: it stores each
    // repeat of a parameter set anew, at thousands of times the repeat's size.
    const int fed = count;
    const QByteArray unrepeated =
        m_codec == H264 || m_codec == Hevc ? H264::withoutRepeatedParameterSets(data, count, m_codec == Hevc)
                                           : QByteArray();
    if (!unrepeated.isEmpty()) {
        data = reinterpret_cast<const uchar *>(unrepeated.constData());
        count = unrepeated.size();
    }
    const bool picture = scanHeaders(data, count, nullptr);
    if (!m_parser) {
        submit(data, count);
        return fed;
    }
    // Whole-picture mode keeps a block of headers until the picture they belong to arrives, then
    // submits both as one unit.
    if (m_wholeFrames && !picture) {
        // Alone they are no access unit the decoder takes.
        if (count > (1 << 20) - m_heldHeaders.size()) {
            // No picture in a megabyte of headers: the stream is damaged. What
            // was held goes with this block, said once; 0 would mean "full,
            // feed it again" to the caller.
            qWarning() << "AvCodecStream: over 1 MiB of headers without a picture, dropped";
            m_heldHeaders.clear();
            return fed;
        }
        m_heldHeaders.append(reinterpret_cast<const char *>(data), count);
        return fed;
    }
    if (m_wholeFrames) {
        // A whole picture needs no parser: it would scan every byte for
        // start codes the decoder scans again, out of one more copy.
        if (m_heldHeaders.isEmpty()) {
            submit(data, count);
        } else {
            m_heldHeaders.append(reinterpret_cast<const char *>(data), count);
            submit(reinterpret_cast<const uchar *>(m_heldHeaders.constData()), m_heldHeaders.size());
            m_heldHeaders.clear();
        }
        return fed;
    }
    // libavcodec's parsers read past the end of their input: they get a copy
    // with the zeroed tail they expect.
    const int held = m_heldHeaders.size();
    // The resize below works in int, so a size that would overflow is refused first.
    if (count > std::numeric_limits<int>::max() - held - AV_INPUT_BUFFER_PADDING_SIZE)
        return 0;
    m_input.resize(held + count + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(m_input.data(), m_heldHeaders.constData(), size_t(held));
    std::memcpy(m_input.data() + held, data, size_t(count));
    std::memset(m_input.data() + held + count, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_heldHeaders.clear();
    int left = held + count;
    const uchar *p = reinterpret_cast<const uchar *>(m_input.constData());
    while (left > 0) {
        uint8_t *out = nullptr;
        int outSize = 0;
        // One call may use bytes without finishing a unit, or finish a unit that began in an
        // earlier block; the parser keeps the rest between calls.
        const int used = av_parser_parse2(m_parser, m_context, &out, &outSize, p, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0) {
            m_events |= DecodingError;
            break;
        }
        p += used;
        left -= used;
        if (outSize > 0)
            submit(out, outSize);
        // No bytes used and no unit returned: another call would do the same, and the loop would
        // not end.
        if (used == 0 && outSize == 0)
            break;
    }
    return left <= 0 ? fed : qMax(0, fed - left);
}

quint32 AvCodecStream::stateWord()
{
    quint32 word = m_events;
    // Events are reported once and then cleared, while the picture bits come from the queue and
    // stay set as long as a frame waits.
    m_events = 0;
    if (!m_frames.empty())
        word |= PictureReady | PictureDecoded;
    return word;
}

quint32 AvCodecStream::request(quint32 id, qint64 value)
{
    switch (id) {
    case State:
    // Flush does the same as State here: it reads the state word and flushes nothing.
    case Flush:
        return stateWord();
    case ParseInit:
        restart();
        return 0;
    case ParseFrames:
    // These settings are accepted without effect, so a caller that sends them sees success.
    case SetOptions:
    case ParseHeaders:
    case SetMaxTemporalLayer:
    case SetPreviewMode:
    case SetCpuCount:
    case SetSmpMode:
    case SetAsyncInputOutput:
    case SetHardwareAdapter:
    case SetDeinterlacing:
        return 0;
    case SetHardwareMode:
        // Decoding runs on the processor only.
        return value == 0 ? 0 : 1;
    case OverrideNativeRange:
    case SetOutputRange:
        if (value < 0 || value > 2)
            return 1;
        (id == OverrideNativeRange ? m_sourceRange : m_outputRange) = int(value);
        return 0;
    default:
        return 1;
    }
}

// Makes the oldest waiting frame the current one and frees the one before. Plane pointers given
// out for the previous picture end here.
bool AvCodecStream::advance()
{
    if (m_frames.empty())
        return false;
    av_frame_free(&m_current);
    av_frame_free(&m_currentCropped);
    m_current = m_frames.front();
    m_frames.pop_front();
    // Takes the messages out of the map; a frame whose unit carried none gets an empty list.
    m_currentSei = m_seiBySerial.take(m_current->pts);
    ++m_outputCount;
    return true;
}

int AvCodecStream::skipPicture()
{
    return advance() ? 0 : 1;
}

// Returns 0 for a picture, 1 when none is waiting and 2 when its format cannot be delivered. With
// 2 the picture has still left the queue, so a repeated call gets the next one.
int AvCodecStream::takePicture(CodecFrameRecord &record)
{
    if (!advance())
        return 1;
    const AVFrame *out = m_current;
    if (m_codec == Hevc && (m_current->crop_left || m_current->crop_right || m_current->crop_top
                            || m_current->crop_bottom)) {
        // The clone shares the picture's buffers and has its own pointers and size, so m_current
        // keeps the uncropped picture for currentPicture().
        m_currentCropped = av_frame_clone(m_current);
        // The flag asks for the exact crop, even where the moved plane pointers lose their
        // alignment.
        if (m_currentCropped && av_frame_apply_cropping(m_currentCropped, AV_FRAME_CROP_UNALIGNED) >= 0)
            out = m_currentCropped;
    }
    // With no fourcc asked for, the record gets pointers into the stream's own frame instead of a
    // copy. They must be used before the next picture is taken or skipped.
    if (record.fourcc == 0) {
        // The frame's own layout, in the studio range as every other output.
        const QPair<bool, bool> full = CodecFrameTransfer::ranges(out, m_sourceRange, m_outputRange);
        // Converted just when the source is full range and the output is not; otherwise the frame
        // goes out untouched. m_studio is allocated once and used again.
        if (full.first && !full.second) {
            if (!m_studio)
                m_studio = av_frame_alloc();
            if (m_studio && CodecFrameTransfer::studioRangeCopy(out, m_studio))
                out = m_studio;
        }
        record.width = quint32(out->width);
        record.height = quint32(out->height);
        for (int i = 0; i < 4; ++i) {
            record.plane[i] = out->data[i];
            record.stride[i] = out->linesize[i];
        }
        return CodecFrameTransfer::nativeFourcc(out->format) != 0 ? 0 : 2;
    }
    return m_transfer.write(out, record, m_sourceRange, m_outputRange) ? 0 : 2;
}

// Describes the picture last taken, uncropped and without any range conversion, with pointers the
// stream still owns.
int AvCodecStream::currentPicture(CodecFrameRecord &record)
{
    if (!m_current)
        return 1;
    record.width = quint32(m_current->width);
    record.height = quint32(m_current->height);
    record.fourcc = CodecFrameTransfer::nativeFourcc(m_current->format);
    for (int i = 0; i < 4; ++i) {
        record.plane[i] = m_current->data[i];
        record.stride[i] = m_current->linesize[i];
    }
    return record.fourcc != 0 ? 0 : 1;
}

const AVFrame *AvCodecStream::referenceFrame() const
{
    // The next waiting frame if there is one, else the last one taken, so the queries can answer
    // before the first picture is taken.
    return !m_frames.empty() ? m_frames.front() : m_current;
}

int AvCodecStream::sequenceInfo(CodecSequenceInfo &info)
{
    const AVFrame *frame = referenceFrame();
    // The decoder context comes first; a frame's size fills in while the context has none.
    info.width = m_context->width > 0 ? m_context->width : (frame ? frame->width : 0);
    info.height = m_context->height > 0 ? m_context->height : (frame ? frame->height : 0);
    if (frame) {
        info.progressive = frame->interlaced_frame ? 0 : 1;
        info.topFieldFirst = frame->top_field_first ? 1 : 0;
    } else {
        const AVFieldOrder order = m_context->field_order;
        // With no frame decoded yet, an unknown field order counts as progressive.
        info.progressive = order == AV_FIELD_PROGRESSIVE || order == AV_FIELD_UNKNOWN;
        info.topFieldFirst = order == AV_FIELD_TT || order == AV_FIELD_TB;
    }
    return info.width > 0 && info.height > 0 ? 0 : 1;
}

int AvCodecStream::activeSps(const H264::Sps *&sps)
{
    // The set stays in m_h264; the caller gets a pointer to it, not a copy.
    sps = m_activeSps >= 0 ? m_h264.findSps(m_activeSps) : nullptr;
    return sps ? 0 : 1;
}

int AvCodecStream::hevcSequence(HevcSequenceInfo &info)
{
    const AVFrame *frame = referenceFrame();
    const int format = frame ? frame->format : m_context->pix_fmt;
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
    // No descriptor is found while the pixel format is still unknown, and the query then fails.
    if (!descriptor || descriptor->nb_components < 1)
        return 1;
    info.bitDepthLuma = descriptor->comp[0].depth;
    // A format with a single component has no chroma, so the luma depth stands in for it.
    info.bitDepthChroma = descriptor->nb_components > 1 ? descriptor->comp[1].depth : descriptor->comp[0].depth;
    return 0;
}

int AvCodecStream::seiMessages(QList<CodecSeiMessage> &messages)
{
    // Before any picture was taken: those of the first unit that carried some.
    if (!m_current && !m_seiBySerial.isEmpty())
        messages = m_seiBySerial.first();
    else
        messages = m_currentSei;
    return 0;
}

int AvCodecStream::pictureInfo(CodecPictureInfo &info)
{
    if (!m_current)
        return 1;
    // Counts pictures in output order, skipped ones included, rather than reading the order count
    // from the stream: each advance() raises it by one.
    info.pictureOrderCount = int(m_outputCount - 1);
    switch (m_current->pict_type) {
    case AV_PICTURE_TYPE_B: info.sliceType = 0; break;
    case AV_PICTURE_TYPE_P: info.sliceType = 1; break;
    // The numbers are those of HEVC's slice_type, and whatever is neither B nor P is reported as
    // 2, intra.
    default: info.sliceType = 2; break;
    }
    return 0;
}

int AvCodecStream::nativeFourcc(quint32 &fourcc)
{
    const AVFrame *frame = referenceFrame();
    fourcc = CodecFrameTransfer::nativeFourcc(frame ? frame->format : m_context->pix_fmt);
    return fourcc != 0 ? 0 : 1;
}

int AvCodecStream::streamFrameSize(qint32 &width, qint32 &height)
{
    // Reads the decoder context alone, unlike sequenceInfo(), so it fails until the decoder has
    // set a size.
    width = m_context->width;
    height = m_context->height;
    return width > 0 && height > 0 ? 0 : 1;
}

} // namespace Media
