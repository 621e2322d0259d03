/*
 * Merges a container's audio streams into one interleaved 16-bit little-endian block per request,
 * the channels of the streams following each other in stream order. Initialization picks the
 * streams and gives each a decoder, buffers and two counters, kept in parallel lists under the
 * same index; until it has added a stream, requests for sound fail. A request lets each stream
 * fill a view of its own, then interleaves the views into a shared output buffer. Seeking moves
 * only the container; what a stream then reports as samples to drop or leading silence is picked
 * up at the start of its next decode.
 */
#include "media/reader/generaluncompressedaudiostream.h"

#include "media/reader/audiodecoder.h"
#include "media/reader/audiodecoderchoice.h"
#include "media/reader/audiostream.h"
#include "media/reader/container.h"
#include "media/reader/dolbystreams.h"
#include "media/reader/nullaudiodecoder.h"

#include <QDebug>

#include <algorithm>

namespace Media {

namespace {

// Beyond these a stream's buffers could not be sized sensibly.
constexpr int MaxChannels = 256;
constexpr int MaxSampleRate = 10000000;

// Channel counts are left out on purpose of the comparison: a view carries one stream's channels,
// the output the sum of them all.
bool fitsOutput(const InterleavedAudio &view, const InterleavedAudio &output)
{
    return view.spec().sampleRate() == output.spec().sampleRate() && view.spec().packing() == output.spec().packing();
}

} // namespace

GeneralUncompressedAudioStream::GeneralUncompressedAudioStream(Container *container)
    : m_container(container)
{
}

GeneralUncompressedAudioStream::~GeneralUncompressedAudioStream() = default;

// Call this before initialize(), which creates the decoders from the configuration. The extra flag
// lets dolbyDecoderConfig() leave the option out when no count was ever set.
void GeneralUncompressedAudioStream::setOutputChannelCount(qint8 count)
{
    m_outputChannelCount = count;
    m_outputChannelCountSet = true;
}

bool GeneralUncompressedAudioStream::initialize()
{
    if (!m_container)
        return false;
    DolbyStreams dolby(m_container);
    dolby.initialize();
    bool ok = true;
    // One stream's failure does not end the loop: the others are still added, and false only tells
    // that at least one was refused, failed or has no real decoder. Null streams and skipped Dolby
    // streams do not count as failures.
    for (int i = 0; i < m_container->audioStreamCount(); ++i) {
        AudioStream *stream = m_container->audioStream(i);
        if (!stream || (m_ignoreDolbyEStreams && dolby.contains(stream)))
            continue;
        if (!addStream(stream))
            ok = false;
    }
    // Allocated after the loop because the channel total is known only once the decoders exist.
    // MaxSamples is also the largest count getAudio() accepts.
    m_output = OwnedInterleavedAudio(spec(), MaxSamples);
    if (m_produceRawDecodedAudio)
        m_rawOutput = OwnedInterleavedAudio(rawDecodedSpec(), MaxSamples);
    return ok;
}

bool GeneralUncompressedAudioStream::addStream(AudioStream *stream)
{
    // Refused before any list is touched, so the parallel lists stay in step and the stream takes
    // no channels in the output.
    if (stream->channelCount() < 1 || stream->channelCount() > MaxChannels || stream->sampleRate() < 1
        || stream->sampleRate() > MaxSampleRate) {
        qWarning() << "GeneralUncompressedAudioStream: refusing stream of" << stream->channelCount()
                   << "channels at" << stream->sampleRate() << "Hz";
        return false;
    }
    // A differing channel count is only logged. The stream is still added, and spec() sums the
    // counts: a stereo stream followed by a mono one gives three output channels.
    if (!m_streams.isEmpty() && m_streams.first()->channelCount() != stream->channelCount()) {
        qWarning() << "GeneralUncompressedAudioStream: streams differ - ignoring later";
        qWarning() << " this stream has" << stream->channelCount() << "channels in the stream";
        qWarning() << " first stream has" << m_streams.first()->channelCount() << "channels in the stream";
    }
    std::unique_ptr<AudioDecoder> decoder = createAudioDecoder(*stream);
    // Remembered now because the pointer is filled below in either case; it becomes the return
    // value.
    const bool haveDecoder = bool(decoder);
    if (!decoder) {
        qWarning() << "GeneralUncompressedAudioStream: no decoder";
        // Takes the stream's own rate and channel count, so that the stream keeps its place among
        // the output channels even though nothing can decode it.
        decoder = std::make_unique<NullAudioDecoder>(stream->sampleRate(), stream->channelCount());
    }
    const int firstState = decoder->initialize();
    int state = firstState;
    int packets = 0;
    // Audio-only containers have no frames to count.
    const int frames = m_container->videoStreamCount() > 0 ? m_container->frameCount() : 0;
    // Some decoders know their format only after seeing data, so packets are fed until the state
    // changes or the stream ends.
    while (state == AudioDecoder::NeedsData) {
        const Mem::Section packet = stream->getData();
        if (Stream::isEmpty(packet)) {
            // Running out of data is tolerated once there was at least a packet per video frame.
            // With 100 frames, ending after 100 packets gives Ready, after 3 packets Failed;
            // without video the limit is 0, so it is Ready at once.
            if (packets >= frames) {
                qWarning() << "GeneralUncompressedAudioStream: reached end of file when reading initialization data "
                              "for the decoder; encoding might be incomplete";
                state = AudioDecoder::Ready;
            } else {
                qWarning() << "GeneralUncompressedAudioStream: couldn't read initialization data for the decoder";
                state = AudioDecoder::Failed;
            }
            break;
        }
        int byteCount = int(packet.size());
        state = decoder->initializeWithData(packet, byteCount);
        stream->consume(byteCount);
        ++packets;
    }
    if (state == AudioDecoder::Failed)
        return false;
    if (packets >= 10)
        qWarning() << "GeneralUncompressedAudioStream: initialization data for the decoder required reading"
                   << packets << "samples";
    // A stream that cannot take the decoder's count keeps its own; the
    // decoder's audio layout still decides the output layout.
    if (firstState == AudioDecoder::NeedsData && decoder->spec().channelCount() != stream->channelCount())
        stream->setChannelCountInStream(decoder->spec().channelCount());
    // From here on nothing can fail, so all the lists grow together. The buffers use the decoder's
    // spec, not the stream's, as it may have been settled by the packets read above.
    m_decodedBuffers << OwnedInterleavedAudio(decoder->spec(), MaxSamples);
    if (m_produceRawDecodedAudio)
        m_rawDecodedBuffers << OwnedInterleavedAudio(decoder->rawDecodedSpec(), MaxSamples);
    m_streams << stream;
    m_decoders.push_back(std::move(decoder));
    m_samplesToDrop.push_back(0);
    m_silenceLeft.push_back(0);
    return haveDecoder;
}

std::unique_ptr<AudioDecoder> GeneralUncompressedAudioStream::createAudioDecoder(AudioStream &stream) const
{
    const int id = stream.encoding().id();
    // Only AC-3 and E-AC-3 decoders receive the configuration; others get an empty map.
    const bool dolby = id == AudioEncoding::ac3().id() || id == AudioEncoding::eac3().id();
    return AudioDecoderChoice::create(stream, dolby ? dolbyDecoderConfig() : QVariantMap());
}

QVariantMap GeneralUncompressedAudioStream::dolbyDecoderConfig() const
{
    QVariantMap config;
    if (m_outputChannelCountSet)
        config.insert(QStringLiteral("output_num_channels"), int(m_outputChannelCount));
    if (m_produceRawDecodedAudio) {
        config.insert(QStringLiteral("produce_raw_decoded_audio"), true);
        if (!m_rawDecodedPacking.isNull()) {
            config.insert(QStringLiteral("output_sample_size"), m_rawDecodedPacking.bits());
            config.insert(QStringLiteral("byte_order"), m_rawDecodedPacking.bigEndian());
        }
    }
    return config;
}

// The rate is the first decoder's and the packing is fixed, while channels add up: streams of 2, 2
// and 6 channels give 10. Without decoders the spec is a default one.
AudioSpec GeneralUncompressedAudioStream::spec() const
{
    if (m_decoders.empty())
        return AudioSpec();
    int channels = 0;
    for (const auto &decoder : m_decoders)
        channels += decoder->spec().channelCount();
    return AudioSpec(AudioPacking::pcm16le, m_decoders.front()->spec().sampleRate(), channels);
}

// Packing and rate come from the first decoder. Differences are only logged here; getAudio()
// silences the raw block when they occur.
AudioSpec GeneralUncompressedAudioStream::rawDecodedSpec() const
{
    if (m_decoders.empty())
        return AudioSpec();
    const AudioSpec first = m_decoders.front()->rawDecodedSpec();
    int channels = 0;
    for (const auto &decoder : m_decoders) {
        const AudioSpec s = decoder->rawDecodedSpec();
        channels += s.channelCount();
        if (s.packing() != first.packing())
            qWarning() << "GeneralUncompressedAudioStream::rawDecodedSpec() combining different audio packings in the "
                          "same stream is not supported";
        if (s.sampleRate() != first.sampleRate())
            qWarning() << "GeneralUncompressedAudioStream::rawDecodedSpec() combining different frequencies in the "
                          "same stream is not supported";
    }
    return AudioSpec(first.packing(), first.sampleRate(), channels);
}

std::optional<qint64> GeneralUncompressedAudioStream::duration() const
{
    if (m_streams.isEmpty())
        return std::nullopt;
    qint64 longest = 0;
    for (AudioStream *stream : m_streams) {
        const std::optional<qint64> d = stream->duration();
        // One stream of unknown length makes the whole length unknown, since it might be the
        // longest.
        if (!d)
            return std::nullopt;
        longest = qMax(longest, *d);
    }
    return longest;
}

// The decoders keep their old sound here; dropLeadingSamples() resets one when its stream reports
// a count to drop.
bool GeneralUncompressedAudioStream::seek(qint64 position)
{
    return m_container && m_container->seekAudio(position);
}

// Clears the decoders only; pending silence and samples to drop keep their counts.
void GeneralUncompressedAudioStream::reset()
{
    for (const auto &decoder : m_decoders)
        decoder->reset();
}

InterleavedAudio GeneralUncompressedAudioStream::getAudio(int count)
{
    InterleavedAudio decoded, raw;
    if (!getAudio(count, decoded, raw))
        return InterleavedAudio();
    return decoded;
}

// On failure both results are emptied. On success rawDecoded is written only if raw production is
// on; otherwise it keeps what the caller passed.
bool GeneralUncompressedAudioStream::getAudio(int count, InterleavedAudio &decoded, InterleavedAudio &rawDecoded)
{
    if (m_decoders.empty()) {
        decoded = rawDecoded = InterleavedAudio();
        return false;
    }
    if (count > MaxSamples || count < 0) {
        qWarning() << "Media::GeneralUncompressedAudioStream: too many samples requested";
        decoded = rawDecoded = InterleavedAudio();
        return false;
    }
    QList<InterleavedAudio> views, rawViews;
    for (int i = 0; i < m_streams.size(); ++i) {
        // Copies of a view share its samples: decodeStream() takes this one by value, and what it
        // writes is still found here when the views are interleaved.
        const InterleavedAudio view = m_decodedBuffers[i].toInterleavedAudio().left(count);
        if (m_produceRawDecodedAudio) {
            InterleavedAudio rawView = m_rawDecodedBuffers[i].toInterleavedAudio().left(count);
            decodeStream(i, view, &rawView);
            rawViews << rawView;
        } else {
            decodeStream(i, view, nullptr);
        }
        views << view;
    }
    decoded = m_output.toInterleavedAudio().left(count);
    // One stream at 44100 Hz beside a first one at 48000 Hz silences the whole block, yet the call
    // succeeds and every stream has moved on by then.
    if (std::all_of(views.cbegin(), views.cend(), [&](const InterleavedAudio &v) { return fitsOutput(v, decoded); })) {
        decoded.interleave(views);
    } else {
        qWarning() << "Media::GeneralUncompressedAudioStream: streams of different sample rates, output silenced";
        decoded.zero();
    }
    if (m_produceRawDecodedAudio) {
        rawDecoded = m_rawOutput.toInterleavedAudio().left(count);
        if (std::all_of(rawViews.cbegin(), rawViews.cend(),
                        [&](const InterleavedAudio &v) { return fitsOutput(v, rawDecoded); }))
            rawDecoded.interleave(rawViews);
        else
            rawDecoded.zero();
    }
    return true;
}

// Decodes the unwanted samples into the stream's own buffer, which decodeStream() overwrites
// afterwards. False means the data ran out or the decoder stalled first; the remaining count is
// then cleared, so the next call does not go on dropping.
bool GeneralUncompressedAudioStream::dropLeadingSamples(int index)
{
    AudioDecoder &decoder = *m_decoders[size_t(index)];
    AudioStream &stream = *m_streams[index];
    qint64 &left = m_samplesToDrop[size_t(index)];
    if (const std::optional<qint64> sought = stream.takeSamplesToDrop()) {
        // The stream moved: what the decoder holds is sound of where it was.
        decoder.reset();
        left = qMax<qint64>(0, *sought);
    }
    if (const std::optional<qint64> silence = stream.takeLeadingSilence())
        m_silenceLeft[size_t(index)] = qMax<qint64>(0, *silence);
    const InterleavedAudio scratch = m_decodedBuffers[index].toInterleavedAudio();
    const InterleavedAudio rawScratch =
        m_produceRawDecodedAudio ? m_rawDecodedBuffers[index].toInterleavedAudio() : InterleavedAudio();
    bool ended = false;
    while (left > 0) {
        // Bounded by what is left to drop, so the first wanted sample stays in the decoder, and by
        // the scratch buffer's size. With 5000 to drop and 1536 ready, 1536 are read and 3464
        // remain.
        const int ready = int(qMin<qint64>(qMin<qint64>(left, decoder.samplesReady()), scratch.sampleCount()));
        if (ready > 0) {
            InterleavedAudio part = scratch.left(ready);
            InterleavedAudio rawPart = m_produceRawDecodedAudio ? rawScratch.left(ready) : InterleavedAudio();
            decoder.read(part, m_produceRawDecodedAudio ? &rawPart : nullptr);
            const int dropped = qBound(0, part.sampleCount(), ready);
            if (dropped == 0)
                break;
            left -= dropped;
            continue;
        }
        if (ended)
            break;
        const Mem::Section packet = stream.getData();
        if (Stream::isEmpty(packet)) {
            // Ending the data can release samples the decoder held back, so the loop goes round
            // once more; the flag stops it when those are used up too.
            decoder.endOfData();
            ended = true;
            continue;
        }
        const int taken = decoder.addData(packet);
        stream.consume(taken);
        // No bytes taken and nothing to read means no progress is possible; without this exit the
        // loop would never end.
        if (taken == 0 && decoder.samplesReady() == 0)
            break;
    }
    if (left > 0) {
        left = 0;
        return false;
    }
    return true;
}

// Fills the view completely, in this order: pending silence, samples the decoder already holds,
// newly fed packets, then zeros for whatever is missing. The raw view advances by the same steps.
void GeneralUncompressedAudioStream::decodeStream(int index, InterleavedAudio view, InterleavedAudio *rawView)
{
    AudioDecoder &decoder = *m_decoders[size_t(index)];
    AudioStream &stream = *m_streams[index];
    if (!dropLeadingSamples(index)) {
        view.zero();
        if (rawView)
            rawView->zero();
        return;
    }
    InterleavedAudio remaining = view;
    InterleavedAudio rawRemaining = rawView ? *rawView : InterleavedAudio();
    qint64 &silence = m_silenceLeft[size_t(index)];
    if (silence > 0) {
        // Silence can span several calls. With 3000 pending and 1920 requested, the first call is
        // all silence and leaves 1080; the next has 1080 silent samples followed by 840 decoded
        // ones.
        const int quiet = int(qMin<qint64>(silence, remaining.sampleCount()));
        remaining.left(quiet).zero();
        remaining = remaining.toEndFrom(quiet);
        if (rawView) {
            rawRemaining.left(quiet).zero();
            rawRemaining = rawRemaining.toEndFrom(quiet);
        }
        silence -= quiet;
    }
    // Reads up to k sample sets into the front of what remains; the number written.
    auto readInto = [&](int k) {
        InterleavedAudio part = remaining.left(k);
        InterleavedAudio rawPart = rawView ? rawRemaining.left(k) : InterleavedAudio();
        decoder.read(part, rawView ? &rawPart : nullptr);
        // The decoder may deliver fewer than asked, so the views advance by the count the part
        // reports after the read, kept between 0 and k.
        const int written = qBound(0, part.sampleCount(), k);
        remaining = remaining.toEndFrom(written);
        if (rawView)
            rawRemaining = rawRemaining.toEndFrom(written);
        return written;
    };
    // Samples left over from the previous call come before those of any new packet, so they are
    // read first.
    int k = qMin(remaining.sampleCount(), decoder.samplesReady());
    if (k > 0)
        readInto(k);
    while (remaining.sampleCount() > 0) {
        const Mem::Section packet = stream.getData();
        if (Stream::isEmpty(packet)) {
            // What the decoder still holds is the end of the stream's sound.
            decoder.endOfData();
            k = qMin(remaining.sampleCount(), decoder.samplesReady());
            if (k > 0)
                readInto(k);
            break;
        }
        const int taken = decoder.addData(packet);
        stream.consume(taken);
        const int available = decoder.samplesReady();
        // A packet that was taken but yields nothing yet is normal and the loop continues; only a
        // decoder that neither takes nor gives ends it.
        if (available == 0 && taken == 0)
            break;
        k = qMin(remaining.sampleCount(), available);
        if (k > 0 && readInto(k) == 0)
            break;
    }
    // Buffers are reused between calls, so an unfilled tail would replay old sound. If 1500 of
    // 1920 samples were decoded, the last 420 become silence.
    remaining.zero();
    if (rawView)
        rawRemaining.zero();
}

} // namespace Media
