/*
 * Feeds AC-3 packets to a codec stream and turns the frames it completes into interleaved samples
 * in a FIFO. initialize opens the stream and parseInit gives it the checked settings, which has to
 * succeed before addData accepts anything. addData then acts on m_state: the first packet, or the
 * first after a reset, goes through setUp, later ones straight to decodePacket. feedPacket lets
 * the codec write into m_outputBlock, with m_written marking how far it is filled, and
 * decodePacket moves a finished frame into m_fifo for read. The first finished frame also corrects
 * packing, rate and channel count, so spec can change until then.
 */
#include "media/reader/codec/ac3audiodecoder.h"

#include "media/reader/codec/audiocodecstream.h"
#include "media/reader/codec/avaudiocodecstream.h"
#include "media/reader/codec/ac3audioconfig.h"

#include <QDebug>

namespace Media {

namespace {

// Room for one frame in the making. With 16-bit samples and six channels a sample set takes 12
// bytes, so the block holds 4096 sets.
constexpr quint32 OutputBlockBytes = 49152;

// One row of a log table. The value is stored with its text because the codes have gaps and
// negative members and can't serve as array indexes.
struct Text
{
    int value;
    const char *text;
};

// Searches from the front, so the first row with the value wins; a value without a row gives the
// fallback instead of failing.
QString textOf(const Text *table, int count, int value, const char *fallback)
{
    for (int i = 0; i < count; ++i) {
        if (table[i].value == value)
            return QString::fromLatin1(table[i].text);
    }
    return QString::fromLatin1(fallback);
}

// Takes the row count from the array type, so it can't disagree with the table. For example, -1
// looked up in lfeModes gives "DDP_LFE_AUTO (-1)". The text is put in before the number, so a
// table text must not contain a place marker such as %1, or the number would land inside it.
template <int N>
QString coded(const Text (&table)[N], int value, const char *fallback)
{
    return QStringLiteral("%1 (%2)").arg(textOf(table, N, value, fallback)).arg(value);
}

// These codes are also produced by wordSizeOf and read back by packingOfWordSize; a new word size
// needs an entry in all three places.
const Text wordSizes[] = {{0, "DDP_OPT_SI_PCM_SAMPLES { 16-bit platform endianess }"},
                          {1, "DDP_OPT_SI_SWAP_PCM_SAMPLES { 16-bit platform reverse endianess }"},
                          {2, "DDP_OPT_FP_PCM_SAMPLES { 32-bit float }"},
                          {4, "DDP_OPT_DFP_PCM_SAMPLES { 64-bit float }"},
                          {8, "DDP_OPT_24B_PCM_SAMPLES { 24-bit int }"},
                          {16, "DDP_OPT_32B_PCM_SAMPLES { 32-bit int }"}};
const Text lfeModes[] = {{-1, "DDP_LFE_AUTO"}, {0, "DDP_LFE_DISABLE"}, {1, "DDP_LFE_ENABLE"}};
const Text compressionModes[] = {{-1, "Auto compression mode"},
                                 {0, "Custom mode, analog dialnorm (dialog normalization disabled)"},
                                 {1, "Custom mode, digital dialnorm (digital dialog normalization)"},
                                 {2, "Line out mode"},
                                 {3, "RF mode"}};
const Text stereoModes[] = {
    {0, "Automatically detect"}, {1, "2/0 Dolby Surround compatible (Lt, Rt)"}, {2, "2/0 Stereo (Lo, Ro)"}};
const Text dualMonoModes[] = {{0, "Reproduce as stereo"},
                              {1, "Reproduce channel 1 as mono"},
                              {2, "Reproduce channel 2 as mono"},
                              {3, "Mix channel 1 and channel 2 as mono"}};
const Text decorrelatorModes[] = {{0, "Decorrelation off"},
                                  {1, "Guided (feed-forward) decorrelation (unsupported)"},
                                  {2, "Nonguided (feed-back) decorrelation"}};
const Text sampleRateCodes[] = {{0, "48 kHz"}, {1, "44.1 kHz"}, {2, "32 kHz"}, {3, "reserved"}};

struct ChannelMode
{
    int value;
    const char *name;
    const char *description;
};

// Serves both the output mode of the settings and the channel mode of a frame header. There is no
// row for 8, which is therefore logged as unknown.
const ChannelMode channelModes[] = {
    {-2, "DDP_AUDIOMODE_AUTO", "Auto audio channel mode"},
    {-1, "DDP_AUDIOMODE_INVALID", "Invalid audio channel mode"},
    {0, "DDP_AUDIOMODE_DSC", "(Lt,Rt) Dolby Surround compatible"},
    {1, "DDP_AUDIOMODE_1_0", "(C) 1 channel total"},
    {2, "DDP_AUDIOMODE_2_0", "(L,R) 2 channels total"},
    {3, "DDP_AUDIOMODE_3_0", "(L,C,R) 3 channels total"},
    {4, "DDP_AUDIOMODE_2_1", "(L,R,l) 3 channels total"},
    {5, "DDP_AUDIOMODE_3_1", "(L,C,R,l) 4 channels total"},
    {6, "DDP_AUDIOMODE_2_2", "(L,R,l,r) 4 channels total"},
    {7, "DDP_AUDIOMODE_3_2", " (L,C,R,l,r) 5 channels total"},
    {9, "DDP_AUDIOMODE_2_2_1_TS", "(L,R,l,r,Ts) 5 channels total"},
    {10, "DDP_AUDIOMODE_3_2_1_TS", "(L,C,R,l,r,Ts) 6 channels total"},
    {11, "DDP_AUDIOMODE_3_2_1_CVH", "(L,C,R,l,r,Cvh) 6 channels total"},
    {12, "DDP_AUDIOMODE_3_0_2", "(L,C,R,Lc,Rc) 5 channels total"},
    {13, "DDP_AUDIOMODE_2_2_2_LW_RW", "(L,R,l,r,Lw,Rw) 6 channels total"},
    {14, "DDP_AUDIOMODE_2_2_2_LVH_RVH", "(L,R,l,r,Lvh,Rvh) 6 channels total"},
    {15, "DDP_AUDIOMODE_2_2_2_LSD_RSD", "(L,R,l,r,Lsd,Rsd) 6 channels total"},
    {16, "DDP_AUDIOMODE_2_2_2_LRS_RRS", "(L,R,l,r,Lrs,Rrs) 6 channels total"},
    {17, "DDP_AUDIOMODE_3_2_2_LC_RC", "(L,C,R,l,r,Lc,Rc) 7 channels total"},
    {18, "DDP_AUDIOMODE_3_2_2_LW_RW", "(L,C,R,l,r,Lw,Rw) 7 channels total"},
    {19, "DDP_AUDIOMODE_3_2_2_LVH_RVH", "(L,C,R,l,r,Lvh,Rvh) 7 channels total"},
    {20, "DDP_AUDIOMODE_3_2_2_LSD_RSD", "(L,C,R,l,r,Lsd,Rsd) 7 channels total"},
    {21, "DDP_AUDIOMODE_3_2_2_LRS_RRS", "(L,C,R,l,r,Lrs,Rrs) 7 channels total"},
    {22, "DDP_AUDIOMODE_3_2_2_TS_CVH", "(L,C,R,l,r,Ts,Cvh)  7 channels total"},
    {23, "DDP_AUDIOMODE_2_2_1_CS", "(L,R,l,r,Cs) 5 channels total (unsupported)"},
    {24, "DDP_AUDIOMODE_3_2_1_CS", "(L,R,C,l,r,Cs) 6 channels total"},
    {25, "DDP_AUDIOMODE_2_2_2_CS_TS", "(L,R,l,r,CS,TS) 6 channels total (unsupported)"},
    {26, "DDP_AUDIOMODE_3_2_2_CS_CVH", "(L,C,R,l,r,Cs,Cvh) 7 channels total  (unsupported)"},
    {27, "DDP_AUDIOMODE_3_2_2_CS_TS", "(L,C,R,l,r,Cs,Ts)  7 channels total (unsupported)"},
};

QString channelMode(int value)
{
    for (const ChannelMode &mode : channelModes) {
        if (mode.value == value)
            return QStringLiteral("%1 { %2 } (%3)").arg(QLatin1String(mode.name), QLatin1String(mode.description)).arg(value);
    }
    return QStringLiteral("unknown { unknown } (%1)").arg(value);
}

// Unlike coded, this is for fields where most values are plain quantities and just a few have a
// name. With the repeats table of logSettings, 0 gives "Mute (0)", 5 gives "5" and -3 gives
// "Unknown (-3)".
QString numberOr(int value, const Text *named, int namedCount, const char *fallback)
{
    for (int i = 0; i < namedCount; ++i) {
        if (named[i].value == value)
            return QStringLiteral("%1 (%2)").arg(QLatin1String(named[i].text)).arg(value);
    }
    if (value >= 0)
        return QString::number(value);
    return QStringLiteral("%1 (%2)").arg(QLatin1String(fallback)).arg(value);
}

//! The samples a codec word size writes.
AudioPacking packingOfWordSize(int wordSize)
{
    // The inverse of wordSizeOf. Code 0 and any code not listed both end in the default, 16-bit
    // little-endian.
    switch (wordSize) {
    case 1: return AudioPacking::pcm16be;
    case 2: return AudioPacking::pcmf32le;
    case 4: return AudioPacking::pcmf64le;
    case 8: return AudioPacking::pcm24le;
    case 16: return AudioPacking::pcm32le;
    default: return AudioPacking::pcm16le;
    }
}

// Word size of a packing, or -1 when the codec cannot write it.
int wordSizeOf(const AudioPacking &packing)
{
    // Floats are sorted out first because width alone is ambiguous: 32-bit float is code 2, while
    // 32-bit integer is code 16.
    if (packing.isFloat())
        return packing.bits() == 32 && !packing.bigEndian() ? 2 : packing.bits() == 64 && !packing.bigEndian() ? 4 : -1;
    // The container must be as wide as the sample, so 24-bit samples padded to 32 bits match none
    // of the integer tests and give -1. Sixteen bits is the one width with a code for big-endian,
    // which is why the byte order is ruled out after this test.
    if (packing.bits() == 16 && packing.containerBits() == 16)
        return packing.bigEndian() ? 1 : 0;
    if (packing.bigEndian())
        return -1;
    if (packing.bits() == 24 && packing.containerBits() == 24)
        return 8;
    if (packing.bits() == 32 && packing.containerBits() == 32)
        return 16;
    return -1;
}

} // namespace

// Stores the wishes and allocates the output block; the codec isn't touched before initialize. A
// config that doesn't hold a map becomes an empty one, and then the "dolby" settings apply alone.
Ac3AudioDecoder::Ac3AudioDecoder(const AudioSpec &spec, const QVariant &config)
    : AudioDecoder(spec.sampleRate(), spec.channelCount())
    , m_callbacks(QStringLiteral("MainConceptAc3AudioDecoder"), CodecCallbacks::tagFor(this),
                  QStringLiteral("MainConceptAc3AudioDecoder"), true)
    , m_config(config.toMap())
    , m_outputBlock(Mem::Section::allocate(OutputBlockBytes))
    , m_outputPacking(spec.packing())
{
}

Ac3AudioDecoder::~Ac3AudioDecoder()
{
    // The stream is told to finish and then destroyed here, while the callbacks and the output
    // block it was given are still alive.
    if (m_stream)
        m_stream->done(true);
    m_stream.reset();
}

// Built from the members on each call: the constructor's values at first, then whatever
// handleFirstHeader found. Callers that size buffers by it should ask again once
// initializeWithData has returned Ready.
AudioSpec Ac3AudioDecoder::spec() const
{
    return AudioSpec(m_outputPacking, m_sampleRate, m_channelCount);
}

AudioSpec Ac3AudioDecoder::rawDecodedSpec() const
{
    return spec();
}

int Ac3AudioDecoder::samplesReady() const
{
    return m_fifo.sampleCount();
}

// Has a single output, so the second destination is ignored; Ac3Eac3AudioDecoder gets raw audio
// from a second decoder.
void Ac3AudioDecoder::read(InterleavedAudio &decoded, InterleavedAudio *)
{
    m_fifo.takeSamples(decoded);
}

std::unique_ptr<AudioCodecStream> Ac3AudioDecoder::openStream()
{
    return AvAudioCodecStream::open(AvAudioCodecStream::Ac3, m_callbacks, AvAudioCodecStream::Output());
}

// Returns 0 so that the packet methods can pass it on as "no bytes taken"; initialize has to
// return Failed itself. The failed state is final for this object: addData refuses packets in it
// and reset leaves it in place.
int Ac3AudioDecoder::fail(const char *warning)
{
    qWarning() << warning;
    m_state = StreamFailed;
    return 0;
}

int Ac3AudioDecoder::initialize()
{
    m_written = 0;
    m_stream = openStream();
    if (!m_stream) {
        fail("MainConceptAc3AudioDecoder: failed to open stream");
        return Failed;
    }
    if (parseInit(*m_stream) != 0) {
        fail("MainConceptAc3AudioDecoder: PARSE_INIT failed");
        return Failed;
    }
    // Set last, so addData keeps returning 0 after a failed or missing set-up.
    m_initialized = true;
    return NeedsData;
}

// The incoming byteCount is not read; it is replaced by the number of bytes taken.
int Ac3AudioDecoder::initializeWithData(const Mem::Section &packet, int &byteCount)
{
    byteCount = addData(packet);
    if (byteCount == 0)
        return Failed;
    // decodePacket sets m_headerSeen at the first completed frame, so a packet with just a part of
    // that frame gives NeedsData and the caller goes on with the next one.
    return m_headerSeen ? Ready : NeedsData;
}

// m_headerSeen is kept on purpose of the restart: setUp uses it to choose between reading the
// first header and merely restarting the parser, and the format already found stays valid. Bytes
// of an unfinished frame are dropped later, when setUp clears m_written.
void Ac3AudioDecoder::reset()
{
    m_fifo.clear();
    if (m_state != StreamFailed)
        m_state = WaitingForData;
}

// Layers three sources: the codec's own values, over them the "dolby" settings, over those the
// decoder's map. The codec's values must be fetched first, because a rejected setting mostly works
// by leaving the field as it was. Returns non-zero when the codec refuses to give or take the
// settings.
quint32 Ac3AudioDecoder::parseInit(AudioCodecStream &stream)
{
    if (stream.request(AudioCodecStream::GetSettings, &m_settings, sizeof m_settings) != 0)
        return 1;
    Ac3AudioConfig config = Ac3AudioConfig::fromSettings();
    if (!m_config.isEmpty())
        config.apply(m_config);
    Ac3DecoderSettings &s = m_settings;
    // A value equal to the codec's own is skipped here and in the checks below, so it is neither
    // tested nor warned about.
    if (config.outputNumChannels != s.outputNumChannels) {
        // The range is tested on the full integer, before narrowing: 258 cast to quint8 would
        // become 2 and pass for stereo. An invalid count is set to 0 rather than left at the
        // codec's value.
        if (config.outputNumChannels < 0 || config.outputNumChannels > 8) {
            qWarning().nospace() << "MainConceptAc3AudioDecoder::parseInit: the setting 'output-num-channels' is invalid ("
                                 << config.outputNumChannels
                                 << "); must be between 0 and 8; a proper default value will be used";
            s.outputNumChannels = 0;
        } else {
            s.outputNumChannels = quint8(config.outputNumChannels);
        }
    }
    if (config.compressionMode != s.compressionMode) {
        if (config.compressionMode < -1 || config.compressionMode > 3)
            qWarning().nospace() << "MainConceptAc3AudioDecoder::parseInit: the setting 'compression-mode' is invalid ("
                                 << config.compressionMode
                                 << "); must be either -1 (auto), 0 (analog dialnorm), 1 (digital dialnorm), 2 (line "
                                    "out mode) or 3 (RF mode); a default value will be used";
        else
            s.compressionMode = config.compressionMode;
    }
    // Pairs each configured scale with its field in m_settings and its name, so that one loop
    // applies the same range to both.
    const struct
    {
        qint32 value;
        qint32 *field;
        const char *name;
    } scales[] = {{config.dynamicRangeScaleLow, &s.dynamicRangeScaleLow, "dynamic-range-scale-low"},
                  {config.dynamicRangeScaleHigh, &s.dynamicRangeScaleHigh, "dynamic-range-scale-hi"}};
    for (const auto &scale : scales) {
        if (scale.value == *scale.field)
            continue;
        if (scale.value < -1 || scale.value > 100)
            qWarning().nospace() << "MainConceptAc3AudioDecoder::parseInit: the setting '" << scale.name
                                 << "' is invalid (" << scale.value
                                 << "); must be either -1 (auto), or between 0 and 100; a default value will be used";
        else
            *scale.field = scale.value;
    }
    s.errorConcealFlag = config.errorConcealFlag ? 1 : 0;
    if (config.errorConcealBlockRepeats != s.errorConcealBlockRepeats) {
        // The accepted range, -1 to 127, fits a qint8, so the cast below can't change the value.
        if (config.errorConcealBlockRepeats < -1 || config.errorConcealBlockRepeats > 127)
            qWarning().nospace()
                << "MainConceptAc3AudioDecoder::parseInit: the setting 'error-conceal-block-repeats' is invalid ("
                << config.errorConcealBlockRepeats
                << "); must be either -1 (repeat as many times as required), 0 (mute) or the specific num ber of "
                   "blocks that will be repeated; a default value will be used";
        else
            s.errorConcealBlockRepeats = qint8(config.errorConcealBlockRepeats);
    }
    if (config.stereoOutputMode != s.stereoOutputMode) {
        if (config.stereoOutputMode < 0 || config.stereoOutputMode > 2)
            qWarning().nospace() << "MainConceptAc3AudioDecoder::parseInit: the setting 'stereo-output-mode' is invalid ("
                                 << config.stereoOutputMode
                                 << "); must be either 0 (auto detect), 1 (2/0 Lt, Rt) or 2 (Lt, Rt); a default value "
                                    "will be used";
        else
            s.stereoOutputMode = quint8(config.stereoOutputMode);
    }
    // Tests the settings rather than the configuration, so it also applies when the codec itself
    // came with two channels. Mode 2 is plain left and right in channelModes, and LFE 0 is
    // disabled.
    if (s.outputNumChannels == 2) {
        s.outputMode = 2;
        s.outputLfe = 0;
    }
    // The word size follows the packing asked for in the constructor, not the configured word
    // size. If the codec has no code for that packing, its own word size stays, and
    // handleFirstHeader later changes m_outputPacking to match what is really written.
    const int wordSize = wordSizeOf(m_outputPacking);
    if (wordSize >= 0)
        s.outputWordSize = qint8(wordSize);
    else
        qWarning() << "MainConceptDolbyAudioDecoder: outSpec audio packing" << m_outputPacking
                   << "is not supported by the decoder";
    // Logged before the hand-over, so the values can be seen even when the codec rejects them.
    logSettings();
    // The result of this request alone decides whether initialize succeeds.
    const quint32 result = stream.request(AudioCodecStream::SetSettings, &m_settings, sizeof m_settings);
    stream.request(AudioCodecStream::SetOptions);
    return result;
}

void Ac3AudioDecoder::logSettings() const
{
    const Ac3DecoderSettings &s = m_settings;
    // Collected into one string so that the whole list is a single log message; each label brings
    // its own line break.
    QString text = QStringLiteral("MainConceptAc3AudioDecoder:: PARSE_SETTINGS:");
    auto add = [&text](const char *label, const QString &value) {
        text += QLatin1String(label) + QLatin1Char(' ') + value;
    };
    add("\n\toutput_word_size =", coded(wordSizes, s.outputWordSize, "unknown"));
    add("\n\toutput_mode =", channelMode(s.outputMode));
    add("\n\toutput_lfe =", coded(lfeModes, s.outputLfe, "unknown"));
    add("\n\toutput_num_channels =", QString::number(s.outputNumChannels));
    add("\n\tcompression_mode", coded(compressionModes, s.compressionMode, "Unknown"));
    add("\n\tstereo_output_mode =", coded(stereoModes, s.stereoOutputMode, "unknown"));
    add("\n\tdual_mono_mode =", coded(dualMonoModes, s.dualMonoMode, "unknown"));
    add("\n\tdynamic_range_scale_low =", QString::number(s.dynamicRangeScaleLow));
    add("\n\tdynamic_range_scale_hi =", QString::number(s.dynamicRangeScaleHigh));
    const Text autoScale[] = {{-1, "Auto select scale factor"}};
    add("\n\tpcm_scale_factor =", numberOr(s.pcmScaleFactor, autoScale, 1, "Unknown"));
    add("\n\terror_conceal_flag =", QString::number(s.errorConcealFlag));
    const Text repeats[] = {{-1, "Repeat"}, {0, "Mute"}};
    add("\n\terror_conceal_block_repeats =", numberOr(s.errorConcealBlockRepeats, repeats, 2, "Unknown"));
    add("\n\tuse_channel_table =", QString::number(s.useChannelTable));
    add("\n\tuse_downmix_table =", QString::number(s.useDownmixTable));
    add("\n\tevo_hash_flag =", QString::number(s.evoHashFlag));
    add("\n\tdecorrelator_mode =", coded(decorrelatorModes, s.decorrelatorMode, "unknown"));
    // Without noquote the string would be printed in quotes with its line breaks escaped.
    qDebug().noquote() << text;
}

// Returns the bytes taken from the packet. A result of 0 may mean a failed stream, a missing
// initialize or simply nothing taken; streamState tells a failure apart.
int Ac3AudioDecoder::addData(const Mem::Section &packet)
{
    if (!m_initialized || !m_stream)
        return 0;
    switch (m_state) {
    case StreamFailed:
        return 0;
    // Both states decode alike; they differ in whether setUp came from the first header or from a
    // restart after reset.
    case HeaderFound:
    case Decoding:
        return decodePacket(packet);
    case WaitingForData:
        return setUp(packet);
    default:
        qWarning() << "bad state";
        return 0;
    }
}

// Prepares the parser, then decodes the same packet, so the data that triggered the set-up isn't
// lost.
int Ac3AudioDecoder::setUp(const Mem::Section &packet)
{
    if (!m_headerSeen) {
        // The codec fills in the address of its own header record. The pointer is kept and its
        // fields are read in handleFirstHeader, after the first frame is complete.
        const void *record = nullptr;
        if (m_stream->request(AudioCodecStream::FrameHeader, &record, sizeof record) != 0 || !record)
            return fail("MainConceptAc3AudioDecoder: didn't get AC3 frame header");
        m_header = static_cast<const Ac3FrameHeader *>(record);
        if (m_stream->request(AudioCodecStream::ParseAudioHeader) != 0)
            return fail("MainConceptAc3AudioDecoder: initFrameParser failed");
        // This state is reached before any byte of the packet is fed; m_headerSeen, not the state,
        // tells that a frame has been decoded.
        m_state = HeaderFound;
    } else {
        // After a reset the data jumps: the parser starts afresh.
        if (m_stream->request(AudioCodecStream::InitFrameParser) != 0)
            return fail("MainConceptAc3AudioDecoder: initFrameParser failed");
        m_state = Decoding;
    }
    // Forgets a partial frame from before a reset, which would otherwise be joined to the new
    // data.
    m_written = 0;
    return decodePacket(packet);
}

int Ac3AudioDecoder::feedPacket(const Mem::Section &packet, quint32 &flags)
{
    int taken = 0;
    flags = 0;
    // The codec takes bytes or raises a flag; an empty packet does neither,
    // so the rounds are bounded.
    for (int round = 0; round < 4 && m_state != StreamFailed; ++round) {
        // Points behind what earlier calls wrote, with the remaining room as size. After 6144
        // bytes the codec gets offset 6144 and 43008 bytes of room.
        m_outputBuffer.data = Mem::Section::whole(m_outputBlock).data() + m_written;
        m_outputBuffer.size = OutputBlockBytes - m_written;
        // Frames are written into the output block from the first one on
        // (also while the first header is being read), so that the sound
        // starts at the start.
        if (m_stream->request(AudioCodecStream::ParseFrames, &m_outputBuffer, sizeof m_outputBuffer) != 0) {
            fail("MainConceptAc3AudioDecoder: PARSE_FRAMES failed");
            break;
        }
        // The order matters: the request above hands over the buffer, feed passes the data, and
        // the state is read afterwards because it describes this feed.
        taken = m_stream->feed(packet.constData(), int(packet.size()));
        flags = m_stream->request(AudioCodecStream::State);
        // From here the size is read as the number of bytes written. The limit keeps m_written at
        // or below OutputBlockBytes, so the unsigned subtraction can't wrap around.
        if (!(flags & AudioCodecStream::ParseError) && m_outputBuffer.size != 0)
            m_written += qMin(m_outputBuffer.size, OutputBlockBytes - m_written);
        if (flags & AudioCodecStream::ParseError)
            m_outputBuffer.size = 0;
        if (taken > 0 || (flags & (AudioCodecStream::FrameComplete | AudioCodecStream::ParseError))
            || packet.size() == 0)
            break;
    }
    // A negative result from feed is reported as nothing taken.
    return qMax(0, taken);
}

int Ac3AudioDecoder::decodePacket(const Mem::Section &packet)
{
    quint32 flags = 0;
    const int taken = feedPacket(packet, flags);
    // Without a finished frame m_written stays, and the next packet continues behind the bytes
    // already there.
    if (flags & AudioCodecStream::FrameComplete) {
        if (!m_headerSeen) {
            // Must come before spec() is asked below: the header may change packing and channel
            // count, and with them the size of a sample set.
            handleFirstHeader();
            m_headerSeen = true;
        }
        const AudioSpec decoded = spec();
        const qint64 setBytes = decoded.bytesFor(1);
        // Whole sample sets only. With 12 bytes a set, 18432 bytes give 1536 sets; 18440 bytes
        // give the same, and the odd 8 are left out.
        const int n = setBytes > 0 ? int(m_written / setBytes) : 0;
        if (n > 0)
            m_fifo.push(InterleavedAudio(decoded, n, Mem::Section::whole(m_outputBlock).left(quint32(n * setBytes))));
        m_written = 0;
    }
    // Looked at after the push, so samples from frames already finished can still be read although
    // the stream accepts no more packets.
    if (flags & AudioCodecStream::ParseError)
        fail("MainConceptAc3AudioDecoder: parse frame failed");
    return taken;
}

// Logs what the codec knows about the stream, then brings packing, rate and channel count into
// line with it. The production info is for the log alone; failing to get it changes nothing.
void Ac3AudioDecoder::handleFirstHeader()
{
    Ac3ProductionInfo info;
    if (m_stream->request(AudioCodecStream::ProductionInfo, &info, sizeof info) == 0) {
        qDebug().nospace() << "MainConceptAc3AudioDecoder: production info:"
                           << "\n\tbitstream mode: " << info.bitstreamMode << "\n\tcopyright bit: " << info.copyrightBit
                           << "\n\torigin bitstream: " << info.originBitstream
                           << "\n\tDolby Surround mode: " << info.surroundMode
                           << "\n\tDolby Surround EX mode: " << info.surroundExMode
                           << "\n\tDolby Headphone encoded flag: " << info.headphoneEncoded
                           << "\n\tlanguage code: " << info.languageCode[0] << "," << info.languageCode[1]
                           << "\n\taudio production info:"
                           << "\n\t              audio production info exists: " << info.productionInfoExists
                           << "\n\t              room type: " << info.roomType
                           << "\n\t              mixing level: " << info.mixingLevel
                           << "\n\t              A/D converter type: " << info.converterType
                           << "\n\tSource sample rate code: " << info.sourceSampleRateCode;
    }
    if (!m_header)
        return;
    const Ac3FrameHeader &h = *m_header;
    qDebug().noquote().nospace() << "MainConceptAc3AudioDecoder: AC3 header:"
                                 << "\n\tsample rate code: " << coded(sampleRateCodes, h.sampleRateCode, "unknown")
                                 << "\n\taudio rate: " << h.audioRate << "\n\tchannel mode: " << channelMode(h.channelMode)
                                 << "\n\tLFE channel: " << h.lfeChannel << "\n\tsample size: " << h.sampleSize
                                 << "\n\tframe size code: " << h.frameSizeCode << "\n\taudio bitrate: " << h.audioBitrate
                                 << "\n\tbytes per sample: " << h.bytesPerSample << "\n\tchannels: " << h.channels
                                 << "\n\tsamples in frame: " << h.samplesInFrame << "\n\tbytes in frame: " << h.bytesInFrame;
    // What the codec writes: the word size the settings gave it (which holds
    // the byte order and float flag as well as the width), at the header's
    // rate and channel count.
    const AudioSpec found(packingOfWordSize(m_settings.outputWordSize), h.audioRate, h.channels);
    const AudioSpec expected = spec();
    if (found == expected)
        return;
    // The three properties are compared one by one, so each is replaced, and warned about, on its
    // own.
    if (found.channelCount() != expected.channelCount()) {
        // The count is taken from the header in either case. The codec's current settings are
        // fetched just to decide on the warning, which is left out when they name no output
        // channel count.
        Ac3DecoderSettings current;
        if (m_stream->request(AudioCodecStream::GetSettings, &current, sizeof current) == 0
            && current.outputNumChannels != 0)
            qWarning().nospace() << "MainConceptAc3AudioDecoder: audio spec found in header doesn't match the "
                                    "expected spec:"
                                 << "\n\tfound:" << found << "\n\texpected:" << expected;
        m_channelCount = h.channels;
    }
    if (found.packing() != expected.packing()) {
        qWarning().nospace() << "MainConceptAc3AudioDecoder: audio packing found in header doesn't match the expected "
                                "packing:"
                             << "\n\tfound:" << found.packing() << "\n\texpected:" << expected.packing();
        m_outputPacking = found.packing();
    }
    // A decoder built for 48000 Hz that meets a 44100 Hz header reports 44100 from here on.
    if (found.sampleRate() != expected.sampleRate()) {
        qWarning().nospace() << "MainConceptAc3AudioDecoder: audio frequency found in header doesn't match the "
                                "expected frequency:"
                             << "\n\tfound:" << found.sampleRate() << "\n\texpected:" << expected.sampleRate();
        m_sampleRate = h.audioRate;
    }
}

} // namespace Media
