/*
 * Runs compressed audio packets through one codec stream and queues the decoded samples in a FIFO.
 * `initialize` must succeed before `addData` does anything; the first packet then goes through
 * `firstPacket`, which sets up the frame parser and hands the stream the address of
 * m_outputBuffer, and later packets go through `decodePacket`. Before a feed, m_outputBuffer is
 * pointed at the whole of m_outputBlock, and `collectFrame` afterwards reads the frame from there.
 * m_state links the calls: `fail` moves it to StreamFailed, and nothing here leads out of that
 * state.
 */
#include "media/reader/codec/codecaudiodecoder.h"

#include "media/reader/codec/audiocodecstream.h"

#include <QDebug>

namespace Media {

namespace {

// The most channels a stream may claim; also bounds the output block.
constexpr int MaxChannels = 64;

} // namespace

CodecAudioDecoder::CodecAudioDecoder(const QString &name, int sampleRate, int channelCount)
    : AudioDecoder(sampleRate, channelCount)
    , m_callbacks(name, CodecCallbacks::tagFor(this))
    , m_fifo(spec())
{
    // A count outside 1 to 64 leaves the block null, which `initialize` reports as a failure.
    // Stereo gets 16000 bytes, room for 4000 16-bit samples per channel.
    if (channelCount >= 1 && channelCount <= MaxChannels)
        m_outputBlock = Mem::Section::allocate(quint32(channelCount) * 8000);
}

CodecAudioDecoder::~CodecAudioDecoder()
{
    // The stream is told it is done, then destroyed, while m_callbacks and m_outputBlock still
    // exist.
    if (m_stream)
        m_stream->done(false);
    m_stream.reset();
}

// `result` lets a caller still report the bytes the stream had already taken when the failure
// came.
int CodecAudioDecoder::fail(const char *warning, int result)
{
    qWarning() << warning;
    m_state = StreamFailed;
    return result;
}

int CodecAudioDecoder::initialize()
{
    if (!m_outputBlock || m_sampleRate < 1) {
        qWarning() << "MainConceptAudioDecoder: unusable stream of" << m_channelCount << "channels at" << m_sampleRate
                   << "Hz";
        m_state = StreamFailed;
        return Failed;
    }
    m_stream = openStream();
    if (!m_stream)
        return fail("MainConceptAudioDecoder: failed to open stream", Failed);
    if (parseInit(*m_stream) != 0)
        return fail("MainConceptAudioDecoder: PARSE_INIT failed", Failed);
    m_initialized = true;
    return Ready;
}

// Only a decoding stream has its parser set up again; one still waiting for its first packet gets
// that in `firstPacket`.
void CodecAudioDecoder::reset()
{
    m_fifo.clear();
    // The packets jump: an AAC frame overlaps the one decoded before it, so
    // the codec starts afresh, or the first frame after a seek sounds with
    // the end of the sound left behind.
    if (m_initialized && m_stream && m_state == Decoding && initFrameParser(*m_stream) != 0)
        fail("MainConceptAudioDecoder: initFrameParser failed after a reset");
}

AudioSpec CodecAudioDecoder::rawDecodedSpec() const
{
    return spec();
}

int CodecAudioDecoder::samplesReady() const
{
    return m_fifo.sampleCount();
}

void CodecAudioDecoder::read(InterleavedAudio &decoded, InterleavedAudio *)
{
    m_fifo.takeSamples(decoded);
}

int CodecAudioDecoder::feed(const Mem::Section &packet)
{
    // `collectFrame` takes the size field as the byte count of the decoded frame, so both fields
    // go back to the full block before the stream gets more data.
    m_outputBuffer.data = Mem::Section::whole(m_outputBlock).data();
    m_outputBuffer.size = m_outputBlock->size();
    const int taken = m_stream->feed(packet.constData(), int(packet.size()));
    // A negative answer from the stream counts as no bytes taken.
    return qMax(0, taken);
}

bool CodecAudioDecoder::collectFrame()
{
    if (!(m_stream->request(AudioCodecStream::DecodeFrame) & AudioCodecStream::FrameComplete))
        return false;
    const AudioSpec decodedSpec = spec();
    const qint64 setBytes = decodedSpec.bytesFor(1);
    // The reported size is capped at the block, and only whole sample sets are kept: 4610 bytes of
    // 16-bit stereo, at 4 bytes a set, give 1152 sets, and the last 2 bytes are dropped.
    const quint32 bytes = qMin(m_outputBuffer.size, m_outputBlock->size());
    const int n = setBytes > 0 ? int(bytes / setBytes) : 0;
    if (n > 0)
        m_fifo.push(InterleavedAudio(decodedSpec, n, Mem::Section::whole(m_outputBlock).left(quint32(n * setBytes))));
    // True even for a complete frame without samples, so the loop in `endOfData` goes on to the
    // next one.
    return true;
}

void CodecAudioDecoder::endOfData()
{
    if (!m_initialized || !m_stream || m_state != Decoding)
        return;
    // An empty feed drains the codec: frames it holds back (the last one of a
    // Windows Media stream) come out now, not never.
    m_outputBuffer.data = Mem::Section::whole(m_outputBlock).data();
    m_outputBuffer.size = m_outputBlock->size();
    m_stream->feed(nullptr, 0);
    // The limit of 64 frames ends the loop even if the stream keeps reporting complete frames.
    for (int frame = 0; frame < 64 && collectFrame(); ++frame) {
        m_outputBuffer.data = Mem::Section::whole(m_outputBlock).data();
        m_outputBuffer.size = m_outputBlock->size();
    }
}

int CodecAudioDecoder::decodePacket(const Mem::Section &packet)
{
    const int taken = feed(packet);
    collectFrame();
    return taken;
}

int CodecAudioDecoder::addData(const Mem::Section &packet)
{
    if (!m_initialized || !m_stream)
        return 0;
    switch (m_state) {
    case StreamFailed:
        return 0;
    case Decoding:
        return decodePacket(packet);
    case WaitingForFirstPacket:
        return firstPacket(packet);
    default:
        qWarning() << "bad state";
        return 0;
    }
}

int CodecAudioDecoder::firstPacket(const Mem::Section &packet)
{
    if (!parseHeaderFirst()) {
        if (initFrameParser(*m_stream) != 0)
            return fail("MainConceptAudioDecoder: initFrameParser failed");
        // The stream receives the record's address before `feed` fills the record in, so it has to
        // be this member and not a local copy.
        if (m_stream->request(AudioCodecStream::ParseFrames, &m_outputBuffer, sizeof m_outputBuffer) != 0)
            return fail("MainConceptAudioDecoder: PARSE_FRAMES failed");
        m_state = Decoding;
        return decodePacket(packet);
    }
    if (m_stream->request(AudioCodecStream::ParseAudioHeader) != 0)
        return fail("MainConceptAudioDecoder: PARSE_AUD_HDR failed");
    // The packet is fed just once, in header mode; its frame is collected after the parser is set
    // up. Later failures return `taken` because the stream already has those bytes.
    const int taken = feed(packet);
    if (taken == 0)
        return fail("MainConceptAudioDecoder: didn't get header");
    const void *record = nullptr;
    if (m_stream->request(AudioCodecStream::FrameHeader, &record, sizeof record) != 0 || !record)
        return fail("MainConceptAudioDecoder: didn't get header", taken);
    const MpegAudioHeader &header = *static_cast<const MpegAudioHeader *>(record);
    const AudioSpec found(AudioPacking(header.bitsPerSample, 0), header.sampleRate, header.channels);
    if (found != spec()) {
        // The stream still delivers the format the decoder was made with.
        qWarning() << "MainConceptAudioDecoder: audio spec found in header doesn't match the expected spec:"
                   << "found:" << found << "expected:" << spec();
    }
    if (initFrameParser(*m_stream) != 0)
        return fail("MainConceptAudioDecoder: initFrameParser failed", taken);
    if (m_stream->request(AudioCodecStream::ParseFrames, &m_outputBuffer, sizeof m_outputBuffer) != 0)
        return fail("MainConceptAudioDecoder: PARSE_FRAMES failed", taken);
    m_state = Decoding;
    // The first packet's frame is sound like every other.
    collectFrame();
    return taken;
}

} // namespace Media
