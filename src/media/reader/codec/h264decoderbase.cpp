/*
 * Turns the state reported by an H.264 stream into output pictures. The first sequence parameter
 * set fixes the size, bit depth and colour range of two encodings, one for the stream and one for
 * the pictures handed out. The output frame is laid out when the first picture needs it, after the
 * field order has been filled in from the sequence information. Changes to the two encodings are
 * published to the base class, so its view follows them.
 */
#include "media/reader/codec/h264decoderbase.h"

#include "media/encodings.h"
#include "media/fielddominance.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/reader/h264parser.h"
#include "media/reader/h264sps.h"

#include <QDebug>

namespace Media {

namespace {

// Frames larger than this are not laid out (they would not fit the pixel kernels).
constexpr qint64 MaxDimension = 32767;

} // namespace

H264DecoderBase::H264DecoderBase(const QString &className, const Encoding &encoding)
    : CodecVideoDecoder(className, encoding)
    , m_decodedEncoding(encoding)
    , m_outputEncoding(Encodings::uncompressed_YUV_422_planar())
{
}

H264DecoderBase::~H264DecoderBase() = default;

std::unique_ptr<CodecStream> H264DecoderBase::createVideoStream()
{
    return AvCodecStream::open(AvCodecStream::H264, callbacks());
}

// Works out the visible size from macroblock counts and cropping. For 4:2:0 frames, 119 and 67
// give 120 * 16 = 1920 by 68 * 16 = 1088, and a bottom crop of 4 takes off 4 * 2 to leave 1080. An
// unusable size leaves the geometry at its default, and the set still counts as seen, so later
// ones are not applied.
void H264DecoderBase::applySps(const H264::Sps &sps)
{
    const qint64 frameMbsOnly = sps.frame_mbs_only_flag ? 1 : 0;
    // The arithmetic is done in 64 bits, so that extreme values from the stream reach the range
    // check below without wrapping.
    qint64 width = (qint64(quint32(sps.pic_width_in_mbs_minus1)) + 1) * 16;
    // When field coding is allowed, a map unit covers two macroblock rows: 33 gives 34 * 2 * 16 =
    // 1088.
    qint64 height = (qint64(quint32(sps.pic_height_in_map_units_minus1)) + 1) * (2 - frameMbsOnly) * 16;
    FrameGeometry geometry;
    bool valid = true;
    if (sps.frame_cropping_flag) {
        qint64 cropX = 1, cropY = 1;
        // Crop offsets count chroma samples, so their step in luma pixels depends on the
        // subsampling and doubles vertically when field coding is allowed. For such a 4:2:0 stream
        // a bottom crop of 2 removes 2 * 4 = 8 rows.
        switch (sps.chroma_format_idc) {
        case 0: cropX = 1; cropY = 2 - frameMbsOnly; break;
        case 1: cropX = 2; cropY = 2 * (2 - frameMbsOnly); break;
        case 2: cropX = 2; cropY = 2 - frameMbsOnly; break;
        case 3: cropX = 1; cropY = 2 - frameMbsOnly; break;
        default:
            qWarning() << "Invalid chroma format idc found in SPS";
            valid = false;
            break;
        }
        width -= (qint64(quint32(sps.frame_crop_left_offset)) + quint32(sps.frame_crop_right_offset)) * cropX;
        height -= (qint64(quint32(sps.frame_crop_top_offset)) + quint32(sps.frame_crop_bottom_offset)) * cropY;
    } else if (sps.chroma_format_idc < 0 || sps.chroma_format_idc > 3) {
        qWarning() << "Invalid chroma format idc found in SPS";
        valid = false;
    }
    if (valid && (width < 1 || height < 1 || width > MaxDimension || height > MaxDimension)) {
        qWarning() << "MainConceptH264DecoderBase::applySps: implausible frame size" << width << height;
        valid = false;
    }
    if (valid)
        geometry = FrameGeometry::fromSize(int(width), int(height));
    m_decodedEncoding.setGeometry(geometry, true);

    if (sps.vui_parameters_present_flag && sps.vui.video_full_range_flag == 1) {
        m_fullRange = true;
        m_decodedEncoding.setColorRange(1);
        m_outputEncoding.setColorRange(1);
    }
    const int luma = sps.bit_depth_luma_minus8 + 8;
    const int chroma = sps.bit_depth_chroma_minus8 + 8;
    if (luma == chroma && luma == 10) {
        m_bitDepth = 10;
        m_decodedEncoding.setBitDepth(10);
        m_outputEncoding = Encodings::quicktime_uncompressed_10_bit();
    } else if (luma == chroma && luma == 12) {
        m_bitDepth = 12;
        m_decodedEncoding.setBitDepth(12);
        m_outputEncoding = Encodings::uncompressed_YUV_444_12_bit_planar();
    } else if (luma == 8 && chroma == 8 && sps.chroma_format_idc == 1) {
        // 4:2:0 is handed out as it is decoded.
        m_outputEncoding = Encodings::uncompressed_YUV_420_planar();
    }
    // The depth cases above may have replaced the whole output encoding, and with it the range set
    // earlier, so it is set again.
    if (m_fullRange)
        m_outputEncoding.setColorRange(1);
    m_outputEncoding.setGeometry(geometry, true);
    m_spsSeen = true;
}

void H264DecoderBase::dominanceFromSequence(Encoding &encoding, const CodecSequenceInfo &info)
{
    // A field order that is already known is kept; the sequence information just fills a gap.
    if (encoding.dominance().first)
        return;
    // 1 stands for progressive, 3 for top field first and 4 for the remaining interlaced case.
    const qint32 dominance = info.progressive != 0 ? 1 : (info.topFieldFirst == 1 ? 3 : 4);
    encoding.setDominance(dominance, false);
}

// Switches the output encoding to the chroma of the frame just laid out again. The new encoding
// starts from a preset, so colour range, geometry and any known field order have to be carried
// over from the old one before publishing.
void H264DecoderBase::outputPackingChanged(PixelPacking packing)
{
    Encoding output = packing == PackingYuv420p ? Encodings::uncompressed_YUV_420_planar()
                                                : Encodings::uncompressed_YUV_422_planar();
    if (m_fullRange)
        output.setColorRange(1);
    output.setGeometry(m_outputEncoding.geometry(), true);
    const QPair<bool, qint32> dominance = m_outputEncoding.dominance();
    if (dominance.first)
        output.setDominance(dominance.second, false);
    m_outputEncoding = output;
    publishEncodings();
}

void H264DecoderBase::publishEncodings()
{
    setEncoding(m_decodedEncoding);
    setDecodedEncoding(m_outputEncoding);
}

// Creates the output frame once; later calls return at the first test. Without a parameter set it
// goes on with the encoding set at construction, but it still needs a geometry to succeed.
bool H264DecoderBase::ensureOutputFrame()
{
    std::unique_ptr<CodecFrame> &frame = outputFrame();
    if (frame)
        return true;
    CodecBufStream &stream = bufStream();
    if (!m_spsSeen)
        qWarning() << "MainConceptH264DecoderBase::handleDecoderState No SPS header was found, will try to use "
                      "default h264 decoding frame";
    CodecSequenceInfo info;
    // The field order must be settled before the frame is created, since it is passed into the
    // layout. Failing to get the information is not an error: the encodings stay as they are.
    if (stream.sequenceInfo(info) == 0) {
        dominanceFromSequence(m_decodedEncoding, info);
        dominanceFromSequence(m_outputEncoding, info);
        publishEncodings();
    }
    // Without a size there is nothing to lay the frame out on.
    if (m_outputEncoding.geometry().isNull()) {
        qWarning() << "MainConceptH264DecoderBase::handleDecoderState no frame size for the output frame";
        return false;
    }
    const QPair<bool, qint32> dominance = m_outputEncoding.dominance();
    const QPair<bool, qint32> physical = m_outputEncoding.physicalDominance();
    CodecFrame::create(frame, m_outputEncoding.pixelPacking(), pictureDominance(dominance),
                       physical.first ? physical.second : 0, m_outputEncoding.geometry(), m_bitDepth, m_yuvOutput);
    // An invalid frame is dropped, because the test at the top takes any existing frame as ready
    // for use.
    if (!frame->isValid()) {
        frame.reset();
        qWarning() << "MainConceptH264DecoderBase::handleDecoderState output frame cannot be laid out"
                   << m_outputEncoding.geometry();
        return false;
    }
    qDebug() << "MainConceptH264DecoderBase::handleDecoderState Output decoding frame created";
    return true;
}

bool H264DecoderBase::flush()
{
    // Every picture may arrive only when the stream is drained (its threads
    // hold some back): the frame must exist to take them.
    if (!outputFrame() && m_spsSeen && hasBufStream() && bufStream().feed(nullptr, 0) > 0)
        ensureOutputFrame();
    return CodecVideoDecoder::flush();
}

// Reads the state word until it gives a result: 0 for an error, 1 for more data, 2 for a picture
// taken. The number of reads is bounded, so a state that stays set without yielding a picture ends
// in an error and not in an endless loop.
int H264DecoderBase::handleDecoderState()
{
    CodecBufStream &stream = bufStream();
    for (int reads = 0; reads < MaxStateReads; ++reads) {
        const quint32 state = stream.state();
        if (state == 0)
            return 1;
        // Tested first, so an error wins over a header or picture flagged in the same word.
        if (state & CodecStream::DecodingError) {
            qWarning() << "MainConceptH264DecoderBase::handleDecoderState H264 decoder error";
            return 0;
        }
        // Only the first parameter set is applied. The state is then read again, as a picture may
        // be waiting behind the header; if the set could not be fetched, the next read tries
        // again.
        if ((state & CodecStream::SequenceHeaderParsed) && !m_spsSeen) {
            const H264::Sps *sps = nullptr;
            if (stream.activeSps(sps) == 0 && sps) {
                applySps(*sps);
                publishEncodings();
            }
            continue;
        }
        // All bits of the mask must be set for a picture to count as ready.
        if ((state & CodecStream::PictureReady) != CodecStream::PictureReady)
            continue;
        // The frame must exist before the picture is taken, because the picture's layout comes
        // from it.
        if (!ensureOutputFrame())
            return 0;
        if (takeReadyPicture(stream) != 0) {
            qWarning() << "MainConceptH264DecoderBase::handleDecoderState Picture was decoder but unable to be obtained";
            return 0;
        }
        return 2;
    }
    qWarning() << "MainConceptH264DecoderBase::handleDecoderState a ready picture could not be taken";
    return 0;
}

// Tells whether no other picture depends on this one, judged by the first coded slice. Header 0x01
// is a slice with reference bits 0 and gives true; 0x41 has them set and 0x65 is an IDR slice, so
// both give false. A packet without such a slice also gives false, the cautious answer.
bool H264DecoderBase::isNonReferencePicture(const Mem::Section &packet) const
{
    Mem::Section data = packet;
    for (;;) {
        Mem::Section nal;
        const int length = H264::nextNalUnit(data, nal);
        if (length == 0)
            return false;
        if (nal.size() > 0 && nal.constData()) {
            const quint8 header = nal.constData()[0];
            const int type = header & 0x1F;
            // Coded slices (non-IDR, data partition A, IDR): the first tells.
            if (type == 1 || type == 2 || type == 5)
                return type != 5 && (header & 0x60) == 0;
        }
        // A length of -1 marks the last unit, which has been examined above before the search
        // ends.
        if (length == -1)
            return false;
    }
}

} // namespace Media
