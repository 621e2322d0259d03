/*
 * Decodes HEVC packets through a CodecStream and hands the pictures out in output buffers that are
 * reused once nobody holds them. initialize() must succeed first; packets then go through
 * initializeWithData() until a first picture is out, which fixes the encoding, bit depth and
 * timecode. After that decode() or flush() brings the stream to a waiting picture and
 * takePicture() fetches it. The output is laid out at the first fetch, either for the stream to
 * write into directly (converting) or to be filled by copying the stream's own planes. The
 * stream's last reported state is kept in m_stateWord, which nearly every step refreshes.
 */
#include "media/reader/codec/hevcdecoder.h"

#include "media/encodings.h"
#include "media/fielddominance.h"
#include "media/heldpictures.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/reader/h264bitreader.h"
#include "util/profileblock.h"

#include <QCryptographicHash>
#include <QDebug>

#include <functional>

namespace Media {

namespace {

// SEI payload types: the first is looked for when the first picture is out, the second when
// pictures are checked against their MD5 digests.
constexpr int TimecodePayload = 136;
constexpr int PictureHashPayload = 132;
// Bounds the feed loops of decode() and flush(), so a stream that keeps asking for another round
// without giving a picture cannot hold the caller forever.
constexpr int MaxStreamRounds = 1024;
// With the profiling switch on, a fetch is reported when it takes more than
// 10 ms in all, or when setting up the output or a step of decoding takes
// longer than these: a frame within them stays silent.
constexpr int FrameBudgetMs = 10;
// Limits for the single steps that getFrame() adds to its profile: setting up the output gets 5
// ms, decoding and retrieving 10 ms each.
constexpr int InitializeStepMs = 5;
constexpr int DecodeStepMs = 10;
// Output pictures kept for reuse besides the current one: one more than a
// player holds, so that one it let go is always among them.
constexpr size_t MaxSpareFrames = size_t(Media::PicturesHeldByPlayer) + 1;

// The output encodings by fourcc, for both output modes.
Encoding outputEncodingFor(quint32 fourcc)
{
    // A fourcc outside this list gives a null encoding, on which setUpOutput() gives up before
    // allocating anything.
    switch (fourcc) {
    case fourccCode("I422"): return Encodings::uncompressed_YUV_422_planar();
    case fourccCode("I420"): return Encodings::uncompressed_YUV_420_planar();
    case fourccCode("I444"): return Encodings::uncompressed_YUV_444_planar();
    case fourccCode("v210"): return Encodings::quicktime_uncompressed_10_bit();
    case fourccCode("W412"): return Encodings::uncompressed_YUV_444_12_bit_planar();
    default: return Encoding();
    }
}

// Flattens a plane layout into the indexed fields OwnedPicture is built from. The layout and the
// alignment must be the same for each output picture, as the pictures take each other's place.
CodecFrameLayout codecLayout(const PlaneLayout &layout, quint32 alignment)
{
    CodecFrameLayout c;
    c.fields[CodecFrameLayout::Width] = layout.width;
    c.fields[CodecFrameLayout::Height] = layout.height;
    c.fields[CodecFrameLayout::FourCc] = layout.fourcc;
    for (int i = 0; i < 4; ++i) {
        // All four entries are copied, whatever the plane count; readers of the layout go by
        // planeCount.
        c.fields[CodecFrameLayout::Stride0 + i] = quint32(layout.stride[i]);
        c.fields[CodecFrameLayout::Offset0 + i] = layout.offset[i];
    }
    c.fields[CodecFrameLayout::TotalSize] = layout.totalSize;
    c.fields[CodecFrameLayout::Alignment] = alignment;
    return c;
}

} // namespace

HevcDecoder::HevcDecoder(const Encoding &encoding)
    : VideoDecoder(encoding)
    , m_callbacks(QStringLiteral("MainConceptHevcDecoder"), CodecCallbacks::tagFor(this),
                  QStringLiteral("MainConceptHevcDecoder"), true)
{
}

HevcDecoder::~HevcDecoder()
{
    // The stream goes before the pictures: when converting, it is given plane pointers into
    // m_outputFrame, so that memory has to outlive it.
    m_stream.reset();
    m_outputFrame.reset();
    m_spareFrames.clear();
}

std::unique_ptr<CodecStream> HevcDecoder::createVideoStream()
{
    AvCodecStream::Options options;
    // cpu-num 0 (the default) leaves the count to the process default.
    options.threads = m_config.cpuNum > 0 ? m_config.cpuNum : -1;
    // A null stream is reported by initialize(), which then fails.
    return AvCodecStream::open(AvCodecStream::Hevc, m_callbacks, options);
}

// The name is for warnings only. An id missing from the table is shown as a decimal number, so
// 0x10085 would read "65669".
QString HevcDecoder::commandName(quint32 id) const
{
    return m_commandNames.value(id, QString::number(id));
}

// Success is NeedsData, not Ready: the stream is configured, but nothing is known about the
// pictures until one has been decoded.
int HevcDecoder::initialize()
{
    m_commandNames = {{0x10000, "PARSE_INIT"},
                      {0x10002, "PARSE_OPTIONS"},
                      {0x101B3, "PARSE_SEQ_HDR"},
                      {0x101B7, "SET_SMP_MODE"},
                      {0x101B5, "SET_CPU_NUM"},
                      {0x1008D, "SET_MAX_TEMPORAL_LAYER"},
                      {0x1008F, "SET_PREVIEW_MODE"},
                      {0x10001, "PARSE_FRAMES"},
                      {0x10304, "SET_HW_ADAPTER"},
                      {0x200000, "HWACC_GET_HW_CAPS"},
                      {0x200001, "HWACC_SET_ACC_MODE"},
                      {0x10084, "SET_ASYNC_INPUT_OUTPUT_MODE"}};
    // The configuration has to be read before the stream is created, since createVideoStream()
    // takes the thread count from it.
    m_config.initialize();
    m_frameRecord = CodecFrameRecord();
    m_stream = createVideoStream();
    // takeWholePictures() may have been called before there was a stream, so the remembered wish
    // is passed on here, ahead of the parameters.
    if (m_stream && m_wholePictures)
        m_stream->takeWholePictures();
    if (!m_stream) {
        qWarning() << "MainConceptHevcDecoder: failed to create video stream";
        return Failed;
    }
    return initializeParameters() ? NeedsData : Failed;
}

// Sends one setting to the stream, where any answer but 0 is a refusal. Needs m_stream to exist;
// initialize() checks that before it gets here.
bool HevcDecoder::setDecoderParameter(qint64 value, quint32 id)
{
    const quint32 r = m_stream->request(id, value);
    if (r != 0) {
        qWarning().noquote() << "MainConceptHevcDecoder:: decoder failed to initialize parameter:" << commandName(id)
                             << ", code returned: " << r;
        return false;
    }
    return true;
}

bool HevcDecoder::initializeParameters()
{
    // The requests go out in this order, and the first refusal ends the chain, so later settings
    // are not sent to a stream that has already turned one down.
    if (!setDecoderParameter(0, CodecStream::ParseInit) || !setDecoderParameter(m_config.parseOptions, CodecStream::SetOptions)
        || !setDecoderParameter(0, CodecStream::ParseHeaders)
        || !setDecoderParameter(m_config.maxTemporalLayer, CodecStream::SetMaxTemporalLayer)
        || !setDecoderParameter(m_config.previewMode, CodecStream::SetPreviewMode))
        return false;
    // Without frame parsing the request is sent with 0 and the headers request is repeated. With
    // it, the configured skip value is the argument instead.
    if (!m_config.parseFrames) {
        if (!setDecoderParameter(0, CodecStream::ParseFrames) || !setDecoderParameter(0, CodecStream::ParseHeaders))
            return false;
    } else if (!setDecoderParameter(m_config.skip, CodecStream::ParseFrames)) {
        return false;
    }
    // The asynchronous mode is passed on only when callbacks are in use; otherwise the setting has
    // no effect here.
    if (m_config.useCallbacks && !setDecoderParameter(m_config.asyncInputOutput, CodecStream::SetAsyncInputOutput))
        return false;
    if (m_config.hwAccelerationMode > 0) {
        if (!setDecoderParameter(m_config.hwAccelerationMode, CodecStream::SetHardwareMode))
            return false;
        // A failed capabilities query is no error: it only leaves the adapter unset. An adapter of
        // -1 is not sent either.
        if (m_stream->request(CodecStream::HardwareCapabilities) == 0 && m_config.hwAdapter != -1
            && !setDecoderParameter(m_config.hwAdapter, CodecStream::SetHardwareAdapter))
            return false;
    }
    if (!setDecoderParameter(m_config.cpuNum, CodecStream::SetCpuCount)
        || !setDecoderParameter(m_config.smp, CodecStream::SetSmpMode)
        || !setDecoderParameter(m_config.deinterlacingMode, CodecStream::SetDeinterlacing))
        return false;
    // With both settings at these values neither range request is made, and the stream keeps its
    // own handling. A colorimetry value other than -1 with mode 0 still sends the first table row,
    // 0 and 0.
    if (m_config.outputColorimetryValue == -1 && m_config.videoFullRangeMode == 0)
        return true;
    // Each row is a mode: the first number goes to OverrideNativeRange, the second to
    // SetOutputRange. Mode 4 is {1, 2}, so it overrides with 1 and outputs with 2.
    static const int codes[7][2] = {{0, 0}, {0, 2}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};
    // Modes above 6 share the last row, so 9 also gives {2, 1}.
    const int mode = qMin<int>(m_config.videoFullRangeMode, 6);
    quint32 r = m_stream->request(CodecStream::OverrideNativeRange, codes[mode][0]);
    if (r != 0) {
        qWarning().noquote()
            << "MainConceptHevcDecoder:: decoder failed to initialize parameter: OVERRIDE_NATIVE_COLORIMETRY, code returned: "
            << r;
        return false;
    }
    // Sent only after the override was accepted; a refusal of either one makes initialize() fail.
    r = m_stream->request(CodecStream::SetOutputRange, codes[mode][1]);
    if (r != 0) {
        qWarning().noquote()
            << "MainConceptHevcDecoder:: decoder failed to initialize parameter: SET_OUTPUT_COLORIMETRY, code returned: "
            << r;
        return false;
    }
    return true;
}

// Completes the encoding from what the stream says about itself. Values the container already gave
// win over the stream's, except for the bit depth.
void HevcDecoder::discoverFromFirstPicture()
{
    Encoding encoding = this->encoding();
    // Set even if the reads below fail, so flush() does not run the discovery again.
    m_discovered = true;
    CodecSequenceInfo info;
    if (m_stream->sequenceInfo(info) == 0) {
        if (m_config.verbose)
            qDebug() << "MainConceptHevcDecoder::initializeWithData: reading picture parameters";
        // The pair's first member tells whether a dominance is known. If not, progressive gives 1,
        // interlaced with topFieldFirst equal to 1 gives 3, and other interlaced streams give 4.
        if (!encoding.dominance().first)
            encoding.setDominance(info.progressive != 0 ? 1 : (info.topFieldFirst == 1 ? 3 : 4), false);
        // A container that names no size leaves it to the stream.
        if (encoding.geometry().isNull() && info.width > 0 && info.height > 0)
            encoding.setGeometry(FrameGeometry::fromSize(info.width, info.height), true);
    } else {
        qWarning() << "MainConceptHevcDecoder::initializeWithData: reading picture parameters failed";
    }
    // The first message that parses is kept, and a later discovery does not replace it: the
    // timecode stays that of the start. A failed parse leaves the record unchanged, so trying the
    // next message is harmless.
    if (!m_timecodeFound) {
        QList<CodecSeiMessage> messages;
        if (m_stream->seiMessages(messages) == 0) {
            for (const CodecSeiMessage &m : messages) {
                if (m.payloadType == TimecodePayload && parseTimecodeSei(m.payload, m_timecodeRecord)) {
                    m_timecodeFound = true;
                    if (m_config.verbose)
                        qDebug() << "MainConceptHevcDecoder::initializeWithData: timecode found:";
                    break;
                }
            }
        }
    }
    // Must come before setEncoding(), as it changes the local copy. It also picks the output
    // fourcc that initializeFrame() uses later.
    checkForHigherBitDepth(encoding);
    setEncoding(encoding);
}

// Feeds packets until the first picture is out: NeedsData asks for another packet, Ready means
// that decoding can go on.
int HevcDecoder::initializeWithData(const Mem::Section &packet, int &used)
{
    Encoding encoding = this->encoding();
    if (!m_stream)
        return Failed;
    if (m_buffersBeforeFirstPicture < MaxBuffersBeforeFirstPicture) {
        const uchar *data = packet.constData();
        // feed() takes an int, so a larger packet is offered only up to INT_MAX bytes; used tells
        // the caller how far the stream got. A packet without data counts as a buffer too.
        used = data ? m_stream->feed(data, int(qMin<quint32>(packet.size(), quint32(INT_MAX)))) : 0;
        if (m_config.verbose)
            qDebug() << "MainConceptHevcDecoder::initializeWithData: consumed:" << used;
        if (!firstPictureOut()) {
            // Counted only while no picture has come, so the limit measures the wait for the first
            // one.
            ++m_buffersBeforeFirstPicture;
            return NeedsData;
        }
        return Ready;
    }
    // The limit is reached and this packet is not fed. Opening can still go on if the field
    // dominance is known from elsewhere; the rest may be discovered later by flush().
    if (!encoding.dominance().first)
        return Failed;
    qWarning() << "MainConceptHevcDecoder::initializeWithData: no picture after" << MaxBuffersBeforeFirstPicture
               << "buffers";
    return Ready;
}

int HevcDecoder::initializeWithoutData()
{
    if (!m_stream)
        return Failed;
    // Each frame thread holds a picture back: a file with fewer pictures
    // than threads, or with a damaged one among the first that many, has
    // its first picture only once the decoder is drained. New data after
    // the drain starts the decoder over.
    m_stream->feed(nullptr, 0);
    // NeedsData here means that even draining gave no picture. The drain does not count towards
    // the buffer limit.
    return firstPictureOut() ? Ready : NeedsData;
}

// Asks the stream whether a picture has been decoded and, if so, runs the discovery before
// returning, so callers find the encoding complete when this is true.
bool HevcDecoder::firstPictureOut()
{
    m_stateWord = m_stream->request(CodecStream::State);
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::initializeWithData: parser_state: 0x" + QString::number(m_stateWord, 16);
    // Both bits are required: 0x00400001 passes, 0x00400000 or 0x00000001 alone does not.
    if (!((m_stateWord & 0x00400000) && (m_stateWord & 0x00000001)))
        return false;
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::initializeWithData: first picture decoded after processing"
                 << m_buffersBeforeFirstPicture << "buffers";
    discoverFromFirstPicture();
    return true;
}

void HevcDecoder::checkForHigherBitDepth(Encoding &encoding)
{
    HevcSequenceInfo info;
    // On failure the encoding and the configured fourcc stay as they were, so the stream is
    // handled without a higher depth.
    if (m_stream->hevcSequence(info) != 0) {
        qWarning() << "MainConceptHevcDecoder::checkForHigherBitDepth: reading HEVC seq par set failed";
        return;
    }
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::initializeWithData: reading sequence parameters";
    // Luma and chroma must agree: 10 and 10 select v210, while 10 and 8 change nothing. The fourcc
    // matters only when converting, as the other mode uses the stream's native one.
    if (info.bitDepthLuma == 10 && info.bitDepthChroma == 10) {
        encoding.setBitDepth(10);
        m_config.fourcc = fourccCode("v210");
        qDebug() << "MainConceptHevcDecoder::checkForHigherBitRate : 10bit detected";
    } else if (info.bitDepthLuma == 12 && info.bitDepthChroma == 12) {
        encoding.setBitDepth(12);
        // 4:4:4 planar in 16-bit words: a layout the output encodings cover.
        m_config.fourcc = fourccCode("W412");
        qDebug() << "MainConceptHevcDecoder::checkForHigherBitRate : 12bit detected";
    }
}

namespace {

//! The two-byte header of each unit up to the packet's first picture unit
//! (whose header is the last given); no byte past that header is read.
void unitHeadersToFirstPicture(const Mem::Section &packet, const std::function<bool(const uchar *, int)> &header)
{
    const uchar *data = packet.constData();
    // A packet without data has size 0, so the loop does not run and the callback is never called.
    const qint64 size = data ? qint64(packet.size()) : 0;
    for (qint64 i = 0; i + 3 <= size; ++i) {
        // Looks for the bytes 0, 0, 1. A four-byte start code, 0, 0, 0, 1, is found from its
        // second byte.
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const qint64 at = i + 3;
        // A start code too close to the end for a whole two-byte header ends the search, so the
        // callback can read both bytes without checking.
        if (at + 2 > size)
            return;
        // The header and the byte after it (the parameter set's first).
        if (!header(data + at, int(qMin<qint64>(3, size - at))))
            return;
        // Goes on after the header: with a start code at 0, the header is bytes 3 and 4, i becomes
        // 4 and the loop's increment makes it 5.
        i = at + 1;
    }
}

} // namespace

// Relies on m_highestTemporalId, which decode() learns from parameter sets. Until one has been
// seen the answer is false, so no picture is called droppable on a guess.
bool HevcDecoder::isNonReferencePicture(const Mem::Section &packet) const
{
    // Stays false for a packet without a picture unit.
    bool nonReference = false;
    unitHeadersToFirstPicture(packet, [this, &nonReference](const uchar *unit, int) {
        // The type is the six bits after the first one: 0x42 gives 33. Types from 32 up are not
        // pictures, so the search moves on.
        const int type = (unit[0] >> 1) & 0x3F;
        if (type >= 32)
            return true;
        // TRAIL_N, TSA_N, STSA_N, RADL_N, RASL_N and the reserved even types:
        // pictures of higher sub-layers may refer to them, none of the
        // highest does.
        const int temporalId = (unit[1] & 7) - 1;
        // With a highest id of 2, a unit of type 0 whose second byte is 3 has temporal id 2 and
        // qualifies; type 1 with the same byte does not, being odd.
        nonReference = type <= 14 && type % 2 == 0 && m_highestTemporalId >= 0 && temporalId == m_highestTemporalId;
        return false;
    });
    return nonReference;
}

// Returns 2 when a picture waits, 1 when more data is needed, and DecodeError otherwise. used may
// be less than the packet, in which case the remaining bytes were not taken.
int HevcDecoder::decode(const Mem::Section &packet, int &used, int &lost)
{
    used = 0;
    lost = 0;
    if (!m_stream)
        return DecodeError;
    // Looks at the headers before feeding, to learn the highest temporal id for
    // isNonReferencePicture(). The search passes over parameter sets and stops at the first
    // picture unit.
    unitHeadersToFirstPicture(packet, [this](const uchar *unit, int length) {
        const int type = (unit[0] >> 1) & 0x3F;
        // Three bits of the first byte after the header, holding the number of sub-layers less
        // one: 0x05 gives 2.
        if (type == 33 && length >= 3)
            m_highestTemporalId = (unit[2] >> 1) & 7;
        return type >= 32;
    });
    const uchar *data = packet.constData();
    const int n = data ? int(qMin<quint32>(packet.size(), quint32(INT_MAX))) : 0;
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::decodeSomeData: data len:" << n;
    for (int round = 0, idle = 0; round < MaxStreamRounds; ++round) {
        // The result is clamped to the bytes left, so a negative or too large answer cannot move
        // used outside the packet. Once all bytes are taken, nothing is fed: an empty feed would
        // drain the stream.
        const int taken = n > used ? qBound(0, m_stream->feed(data + used, n - used), n - used) : 0;
        used += taken;
        if (m_config.verbose)
            qDebug() << "MainConceptHevcDecoder::decodeSomeData: consumed:" << taken;
        m_stateWord = m_stream->request(CodecStream::Flush);
        if (m_config.verbose)
            qDebug() << "MainConceptHevcDecoder::decodeSomeData: parser_state: 0x" + QString::number(m_stateWord, 16);
        // Tested before the error bits, so a picture that comes with an error is still delivered.
        if (m_stateWord & CodecStream::PictureAvailable)
            return 2;
        if (m_stateWord & (CodecStream::DecodingError | CodecStream::FatalError)) {
            ++lost;
            return DecodeError;
        }
        // Ends when the packet is used up or on the second round that takes nothing. With 100
        // bytes and rounds taking 60, 0 and 0, it returns 1 with used at 60. The idle count is not
        // reset by a round that does take data.
        if (used >= n || (taken == 0 && ++idle >= 2))
            return 1;
    }
    return 1;
}

// Drains pictures the stream holds back at the end of the data. It stops at each one so that it
// can be taken before the next call; true means only that the drain did not fail, and hasPicture()
// tells whether one is there.
bool HevcDecoder::flush()
{
    if (!m_stream)
        return false;
    int r = 0;
    for (int round = 0; round < MaxStreamRounds; ++round) {
        // An empty feed asks for the held-back pictures; an answer below 1 means there is nothing
        // more to push out.
        r = m_stream->feed(nullptr, 0);
        if (m_config.verbose)
            qDebug() << "MainConceptHevcDecoder::flush: bytesStillCached " << r;
        m_stateWord = m_stream->request(CodecStream::Flush);
        if (m_config.verbose)
            qDebug() << "MainConceptHevcDecoder::flush: parser_state: 0x" + QString::number(m_stateWord, 16);
        if ((m_stateWord & CodecStream::PictureAvailable) || r < 1)
            break;
    }
    // A clip shorter than the stream's delay shows its first picture only now.
    if (!m_discovered && (m_stateWord & CodecStream::PictureAvailable))
        discoverFromFirstPicture();
    return r >= 0;
}

// Although const, it sends a request to the stream and refreshes m_stateWord, which getFrame()
// logs.
bool HevcDecoder::hasPicture() const
{
    if (!m_stream)
        return false;
    m_stateWord = m_stream->request(CodecStream::Flush);
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::haveFrame: parser_state: 0x" + QString::number(m_stateWord, 16);
    return m_stateWord & CodecStream::PictureAvailable;
}

// Takes effect at once on an existing stream and is remembered for any stream initialize() creates
// later.
void HevcDecoder::takeWholePictures()
{
    m_wholePictures = true;
    if (m_stream)
        m_stream->takeWholePictures();
}

// Prepares for data from another position. The output pictures, the encoding and the timecode
// found at the start are kept, so only the stream's parsing begins again.
void HevcDecoder::reset()
{
    if (!m_stream)
        return;
    // Pictures still in the stream are dropped by the parse-init below.
    for (int round = 0; round < 2; ++round) {
        const int r = m_stream->feed(nullptr, 0);
        m_stateWord = m_stream->request(CodecStream::Flush);
        if (r <= 0)
            break;
    }
    // A refusal is only logged; the caller is not told.
    if (m_stream->request(CodecStream::ParseInit, 0) != 0)
        qWarning() << "MainConceptHevcDecoder::notifySeeked parseFrames error";
    // The count belonged to the old position; kept, it would swallow pictures after the seek.
    m_picturesToSkip = 0;
}

void HevcDecoder::skipPictures(int count)
{
    // Replaces any count still pending and does not add to it; negative counts mean none.
    m_picturesToSkip = qMax(0, count);
}

// Fetches the waiting picture. An empty Picture means that it was skipped, that fetching it failed
// or that no output could be set up.
Picture HevcDecoder::takePicture()
{
    ProfileBlock profile(QStringLiteral("MainConceptHevcDecoder::frame()"), FrameBudgetMs, 0, m_config.debugProfile);
    if (m_config.copyback && m_stream)
        m_stream->request(CodecStream::HardwareCopyBack);
    if (m_picturesToSkip > 0 && m_stream && m_outputSetUp) {
        // Decoded only to reach a later picture: not copied out. The first
        // picture after opening is always taken, as it sets the output up.
        const int r = m_stream->skipPicture();
        m_stateWord = m_stream->request(CodecStream::State);
        // A skip that fails leaves the count alone and falls through to the normal fetch.
        if (r == 0) {
            --m_picturesToSkip;
            ++m_picturesDecoded;
            return Picture();
        }
    }
    if (!getFrame()) {
        qWarning() << "MainConceptHevcDecoder::frame: failed to get pic";
        return Picture();
    }
    // Has to run before the report below, since pictureInfo() prints the result of this check.
    if (m_config.md5Frame)
        checkPictureMd5(pictureDigests());
    // The progress setting takes precedence: with it on, verbose details of the picture are not
    // printed.
    if (!m_config.progress && m_config.verbose) {
        CodecPictureInfo info;
        if (m_stream->pictureInfo(info) == 0)
            pictureInfo(info.pictureOrderCount, info.sliceType, m_stateWord & CodecStream::DecodingError,
                        !(m_stateWord & 0x00100000));
        QList<CodecSeiMessage> messages;
        if (m_config.printSeiTypes && m_stream->seiMessages(messages) == 0) {
            for (const CodecSeiMessage &m : messages)
                qDebug() << "MainConceptHevcDecoder:SEI: payload type:" << m.payloadType << "Payload size:"
                         << m.payload.size();
        }
    } else if (m_config.progress) {
        qDebug() << "MainConceptHevcDecoder:frame:" << m_picturesDecoded << "pictures decoded";
    }
    // Happens when converting and the set-up failed: getFrame() succeeds without an output
    // picture, and there is nothing to hand out.
    if (!m_outputFrame)
        return Picture();
    // Written again only once nobody else holds it (freeOutputFrame).
    ++m_picturesWritten;
    m_outputFrame->picture().setKeepsBufferWhileHeld(true);
    return m_outputFrame->picture();
}

// Collects the stream's own MD5 digests, one per plane in plane order. The list is empty when the
// picture carries none.
QList<QByteArray> HevcDecoder::pictureDigests()
{
    QList<CodecSeiMessage> messages;
    QList<QByteArray> digests;
    if (m_stream->seiMessages(messages) != 0)
        return digests;
    for (const CodecSeiMessage &m : messages) {
        // The payload's first byte names the hash method and 0 is MD5; messages with other methods
        // are passed over.
        if (m.payloadType != PictureHashPayload || m.payload.isEmpty() || m.payload.at(0) != 0)
            continue;
        // Digests of 16 bytes follow the method byte, at 1, 17 and 33. A 49-byte payload gives
        // three and a 17-byte one a single digest; an incomplete digest is left out.
        for (int i = 0; i < 3 && 1 + 16 * (i + 1) <= m.payload.size(); ++i)
            digests << m.payload.mid(1 + 16 * i, 16);
        break;
    }
    return digests;
}

bool HevcDecoder::getFrame()
{
    ProfileBlock profile(QStringLiteral("MainConceptHevcDecoder::getFrame()"), FrameBudgetMs, 0, m_config.debugProfile);
    if (!m_stream)
        return false;
    // Set up here and not at opening, when size and depth may still be unknown. The flag is set
    // first, so a failed set-up is not tried again for each picture.
    if (!m_outputSetUp) {
        m_outputSetUp = true;
        if (m_config.convert)
            initializeFrame();
        else
            initializeFrameNoConversion();
        profile.addStep(QStringLiteral("initialize"), InitializeStepMs);
    }
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::getFrame: parser_state: 0x" + QString::number(m_stateWord, 16);
    // The picture handed out last may still be shown: the next one goes
    // to an output picture nobody holds.
    if (m_outputFrame && !freeOutputFrame())
        return false;
    // Must follow freeOutputFrame(), which may point the record at another buffer. When
    // converting, the stream writes through those pointers; otherwise the record comes back
    // describing the stream's own planes.
    const int r = m_stream->takePicture(m_frameRecord);
    m_stateWord = m_stream->request(CodecStream::State);
    if (m_config.verbose)
        qDebug() << "MainConceptHevcDecoder::getFrame: new parser_state: 0x" + QString::number(m_stateWord, 16);
    if (r != 0)
        return false;
    // Counts pictures the stream gave, including one whose copy below fails.
    ++m_picturesDecoded;
    profile.addStep(QStringLiteral("decode"), DecodeStepMs);
    if (m_config.convert)
        return true;
    const bool retrieved = retrievePicture();
    profile.addStep(QStringLiteral("retrieve"), DecodeStepMs);
    return retrieved;
}

// Lays out the output and allocates its first picture. Both modes end here; converting also aligns
// to 16 and fills in the record the stream writes through.
bool HevcDecoder::setUpOutput(quint32 fourcc, qint32 width, qint32 height, bool converting)
{
    const Encoding output = outputEncodingFor(fourcc);
    if (output.isNull())
        return false;
    setDecodedEncoding(output);
    // The sizes are tested before the casts, where -1 would turn into 4294967295.
    if (width <= 0 || height <= 0 || planeLayoutFor(m_layout, quint32(width), quint32(height), fourcc, 0) != 0)
        return false;
    const Encoding effective = effectiveEncoding();
    const QPair<bool, qint32> dominance = effective.dominance();
    const QPair<bool, qint32> physical = effective.physicalDominance();
    auto picture = std::make_unique<OwnedPicture>(output.pixelPacking(), pictureDominance(dominance),
                                                  physical.first ? physical.second : 0,
                                                  FrameGeometry::fromSize(width, height),
                                                  codecLayout(m_layout, converting ? 16 : 0), ColorTable());
    // The picture is built aside, so a failed allocation leaves m_outputFrame as it was.
    if (picture->isNull())
        return false;
    m_outputFrame = std::move(picture);
    // Spares have the former layout and must not be handed out under the new one.
    m_spareFrames.clear();
    m_converting = converting;
    // Remembered so that freeOutputFrame() allocates further pictures exactly like this one.
    m_outputAlignment = converting ? 16 : 0;
    if (converting) {
        m_frameRecord.width = m_layout.width;
        m_frameRecord.height = m_layout.height;
        m_frameRecord.fourcc = m_layout.fourcc;
        pointRecordAtOutput();
    }
    return true;
}

// The planes share one buffer, each at its own offset. To be called whenever m_outputFrame changes
// while converting, or the stream would write into a picture that may still be shown.
void HevcDecoder::pointRecordAtOutput()
{
    uchar *start = m_outputFrame->picture().plane(0).data().data();
    for (quint32 i = 0; i < m_layout.planeCount && i < 4; ++i) {
        m_frameRecord.stride[i] = m_layout.stride[i];
        m_frameRecord.plane[i] = start ? start + m_layout.offset[i] : nullptr;
    }
}

// Makes m_outputFrame a picture that can be overwritten: the current one if free, else a free
// spare, else a new one. Needs an existing m_outputFrame, whose layout a new picture copies.
bool HevcDecoder::freeOutputFrame()
{
    // A use count of 1 means that only the OwnedPicture itself holds the block; a copy still held
    // by a player raises it.
    auto free = [](const OwnedPicture &frame) { return frame.wholeBuffer().blockRef().use_count() == 1; };
    if (free(*m_outputFrame))
        return true;
    std::unique_ptr<OwnedPicture> next;
    for (auto it = m_spareFrames.begin(); it != m_spareFrames.end(); ++it) {
        if (free(**it)) {
            next = std::move(*it);
            m_spareFrames.erase(it);
            break;
        }
    }
    if (!next) {
        const Picture &layout = m_outputFrame->picture();
        next = std::make_unique<OwnedPicture>(layout.packing(), layout.dominance(), layout.physicalDominance(),
                                              layout.geometry(), codecLayout(m_layout, m_outputAlignment),
                                              ColorTable());
        // The current picture stays in place, so a later call can succeed once a holder lets go.
        if (next->isNull()) {
            qWarning() << "MainConceptHevcDecoder::getFrame: no memory for another output picture";
            return false;
        }
    }
    // A spare past the limit goes; its holders keep its block alive.
    m_spareFrames.push_back(std::move(m_outputFrame));
    // The oldest spare is at the front, so it is the one dropped.
    if (m_spareFrames.size() > MaxSpareFrames)
        m_spareFrames.erase(m_spareFrames.begin());
    m_outputFrame = std::move(next);
    if (m_converting)
        pointRecordAtOutput();
    return true;
}

// Sets up the converting mode: picks the fourcc and the size, where the requested encoding's size
// may differ from the stream's.
void HevcDecoder::initializeFrame()
{
    // A configured fourcc, such as the one chosen for 10-bit or 12-bit streams, is preferred; the
    // stream's native one is asked for only when it is 0.
    quint32 fourcc = m_config.fourcc;
    if (fourcc == 0 && m_stream->nativeFourcc(fourcc) != 0)
        return;
    m_frameRecord.fourcc = fourcc;
    qint32 streamWidth = 0, streamHeight = 0;
    if (m_stream->streamFrameSize(streamWidth, streamHeight) != 0)
        streamWidth = streamHeight = 0;
    const FrameSize streamSize(streamWidth, streamHeight);
    FrameSize size = effectiveEncoding().frameSize();
    const bool nativeOnEntry = m_config.useNativeFrameSize;
    // Without a requested size the stream's is used. If a request for 1920x1080 meets a stream of
    // 1920x1088, the output is 1920x1080, or 1920x1088 when the native size is configured.
    if (size.isNull()) {
        size = streamSize;
        m_config.useNativeFrameSize = true;
        qWarning().noquote() << QStringLiteral("MainConceptHevcDecoder::initializeFrame: using size in compressed stream (%1x%2), as the requested encoding doesn't have frame size set")
                                    .arg(streamWidth)
                                    .arg(streamHeight);
    } else if (size != streamSize) {
        qWarning() << "MainConceptHevcDecoder::initializeFrame: size in compressed stream doesn't match frame size in "
                      "requested output encoding";
        if (nativeOnEntry) {
            qDebug() << "MainConceptHevcDecoder::initializeFrame: using size in compressed stream" << streamSize;
            size = streamSize;
        } else {
            qDebug() << "MainConceptHevcDecoder::initializeFrame: using requested size" << size;
        }
    }
    // A failure is not returned but shows as a missing m_outputFrame, which takePicture() tests.
    setUpOutput(fourcc, size.width(), size.height(), true);
}

// Sets up the copying mode. The native fourcc and the stream's size are used whatever was
// requested, because retrievePicture() copies planes without conversion.
void HevcDecoder::initializeFrameNoConversion()
{
    m_frameRecord.fourcc = 0;
    quint32 native = 0;
    if (m_stream->nativeFourcc(native) != 0)
        return;
    qint32 streamWidth = 0, streamHeight = 0;
    if (m_stream->streamFrameSize(streamWidth, streamHeight) != 0)
        streamWidth = streamHeight = 0;
    // Only compared and reported; it does not change the output size.
    const FrameSize size = effectiveEncoding().frameSize();
    if (size.isNull()) {
        m_config.useNativeFrameSize = true;
        qWarning().noquote() << QStringLiteral("MainConceptHevcDecoder::initializeFrameNoConversion: using size in compressed stream (%1x%2), as the requested encoding doesn't have frame size set")
                                    .arg(streamWidth)
                                    .arg(streamHeight);
    } else if (size != FrameSize(streamWidth, streamHeight)) {
        qWarning() << "MainConceptHevcDecoder::initializeFrameNoConversion: size in compressed stream doesn't match "
                      "frame size in requested output encoding";
        qDebug() << "MainConceptHevcDecoder::initializeFrameNoConversion: using size in compressed stream"
                 << FrameSize(streamWidth, streamHeight);
    }
    // If the stream gave no size, both numbers are 0 and setUpOutput() refuses them.
    setUpOutput(native, streamWidth, streamHeight, false);
}

// Copies the planes described by m_frameRecord into the output picture. They belong to the stream,
// so this must happen before the next picture is taken.
bool HevcDecoder::retrievePicture()
{
    if (!m_outputFrame)
        return false;
    for (quint32 i = 0; i < m_layout.planeCount && i < 3; ++i) {
        // A missing plane or a stride that is not positive fails the fetch; earlier planes have
        // then been copied already.
        if (!m_frameRecord.plane[i] || m_frameRecord.stride[i] <= 0)
            return false;
        // The plane's size with the stream's stride: 2048 bytes by 1080 lines are 2211840 bytes.
        const quint32 bytes = quint32(m_frameRecord.stride[i]) * m_layout.lines[i];
        const Mem::BlockPtr wrapped = Mem::Section::wrap(m_frameRecord.plane[i], bytes);
        Plane source;
        // The row length is the smaller stride, so neither side's rows are overrun: 2048 against
        // 1920 copies 1920 bytes per line.
        source.init(Mem::Section::whole(wrapped), m_frameRecord.stride[i],
                    qMin(m_frameRecord.stride[i], m_layout.stride[i]));
        Plane::copy(m_outputFrame->picture().plane(int(i)), source);
    }
    return true;
}

void HevcDecoder::checkPictureMd5(const QList<QByteArray> &digests)
{
    // A picture without digests has not failed; pictureInfo() reports it as missing.
    if (digests.isEmpty()) {
        m_frameHashPresent = false;
        return;
    }
    m_frameHashPresent = true;
    // The digests cover the whole decoded picture in its own layout.
    CodecFrameRecord whole;
    PlaneLayout layout;
    // Hashes the stream's current picture, not the output, which may be converted or have another
    // size. If it cannot be read, all planes count as failed.
    if (m_stream->currentPicture(whole) != 0
        || planeLayoutFor(layout, whole.width, whole.height, whole.fourcc, 0) != 0) {
        m_planeMd5Ok[0] = m_planeMd5Ok[1] = m_planeMd5Ok[2] = false;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // Planes the format lacks count as right, or a picture with fewer than three could never
        // pass.
        if (quint32(i) >= layout.planeCount) {
            m_planeMd5Ok[i] = true;
            continue;
        }
        QCryptographicHash md5(QCryptographicHash::Md5);
        // Hashed line by line because lines may be padded: with a stride of 2048 and a layout
        // stride of 1920, only the first 1920 bytes of each line count.
        for (quint32 line = 0; line < layout.lines[i]; ++line)
            md5.addData(reinterpret_cast<const char *>(whole.plane[i] + qint64(line) * whole.stride[i]),
                        layout.stride[i]);
        // A plane for which the stream gave no digest fails.
        m_planeMd5Ok[i] = i < digests.size() && md5.result() == digests[i];
    }
}

void HevcDecoder::pictureInfo(qint32 pictureOrderCount, qint32 sliceType, bool error, bool skipped)
{
    QStringList status;
    if (error)
        status << QStringLiteral("ERROR");
    if (skipped)
        status << QStringLiteral("SKIPPED");
    if (m_config.md5Frame) {
        if (!m_frameHashPresent) {
            status << QStringLiteral("MD5 [ missing ]");
        } else if (m_planeMd5Ok[0] && m_planeMd5Ok[1] && m_planeMd5Ok[2]) {
            status << QStringLiteral("MD5 [ OK ]");
        } else {
            // Names the planes that differ: with only the second one wrong the text is "MD5 [ U -
            // failed ]".
            QString text = QStringLiteral("MD5 [ ");
            const char letters[] = "YUV";
            for (int i = 0; i < 3; ++i) {
                if (!m_planeMd5Ok[i])
                    text += QLatin1Char(letters[i]) + QStringLiteral(" - failed ");
            }
            status << text + QStringLiteral("]");
        }
    }
    // Slice types 0, 1 and 2 print as B, P and I; anything else prints as a question mark.
    const QChar slice = sliceType >= 0 && sliceType < 3 ? QLatin1Char("BPI"[sliceType]) : QLatin1Char('?');
    // getFrame() has already counted this picture, so one is taken off to number the first as 0.
    qDebug() << "MainConceptHevcDecoder:pictureInfo: frame:" << m_picturesDecoded - 1 << "POC:" << pictureOrderCount
             << "SLICE_TYPE:" << slice << "[" << m_frameRecord.width << "," << m_frameRecord.height << "]"
             << "\n\tstatus:" << status.join(QLatin1Char(','));
}

std::optional<Timecode> HevcDecoder::timecode() const
{
    if (!m_timecodeFound)
        return std::nullopt;
    const TimecodeRecord &t = m_timecodeRecord;
    // A negative field marks the record as unusable, and no timecode is given.
    if (t.hours < 0 || t.minutes < 0 || t.seconds < 0 || t.frames < 0)
        return std::nullopt;
    const FrameRate rate(t.framesPerSecond, 1, t.dropFrame != 0);
    if (!rate.isNull())
        return Timecode(t.hours, t.minutes, t.seconds, t.frames, rate);
    // No rate in the stream: the fields alone, for the reader to give the clip's rate.
    Timecode timecode(t.hours, t.minutes, t.seconds, t.frames, FrameRate(100, 1, false));
    // The rate of 100 serves only to build the value and is taken away again, so it is not
    // mistaken for the clip's.
    timecode.setFrameRate(FrameRate());
    return timecode;
}

// Reads the first time stamp present in the payload. framesPerSecond is not touched, and false
// leaves the whole record as it was.
bool HevcDecoder::parseTimecodeSei(const QByteArray &payload, TimecodeRecord &record)
{
    H264::BitReader r(reinterpret_cast<const uchar *>(payload.constData()), payload.size());
    // Two bits, so at most three time stamps; each starts with a flag, and one whose flag is 0 has
    // no further fields here.
    const quint32 count = r.readBits(2);
    for (quint32 i = 0; i < count; ++i) {
        if (!r.readBits(1))
            continue;
        r.readBits(1); // units_field_based_flag
        r.readBits(5); // counting_type
        const bool full = r.readBits(1);
        r.readBits(1); // discontinuity_flag
        record.dropFrame = qint32(r.readBits(1));
        record.frames = qint32(r.readBits(9));
        // Parts the message leaves out then read as 0 and do not keep earlier values.
        record.hours = record.minutes = record.seconds = 0;
        // A full stamp holds all three parts without flags. Otherwise each part has its own flag
        // and the next is read only if it is set: seconds of 12 followed by a 0 flag give
        // 00:00:12.
        if (full) {
            record.seconds = qint32(r.readBits(6));
            record.minutes = qint32(r.readBits(6));
            record.hours = qint32(r.readBits(5));
        } else if (r.readBits(1)) {
            record.seconds = qint32(r.readBits(6));
            if (r.readBits(1)) {
                record.minutes = qint32(r.readBits(6));
                if (r.readBits(1))
                    record.hours = qint32(r.readBits(5));
            }
        }
        // Later stamps in the same message are not read.
        return true;
    }
    return false;
}

} // namespace Media
