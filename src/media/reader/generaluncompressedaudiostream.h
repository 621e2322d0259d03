#pragma once

#include "media/ownedaudio.h"
#include "media/reader/uncompressedaudiostream.h"

#include <QList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace Media {

class AudioDecoder;
class AudioStream;
class Container;

//! All audio streams of a container as one stream of 16-bit samples: each
//! stream gets its own decoder (AudioDecoderChoice), and the channels of all
//! streams lie side by side, stream after stream. On request a second output
//! carries the same samples in the decoders' own layouts.
class GeneralUncompressedAudioStream : public UncompressedAudioStream
{
public:
    //! The most sample sets one getAudio call delivers.
    static constexpr int MaxSamples = 6000;

    explicit GeneralUncompressedAudioStream(Container *container);
    ~GeneralUncompressedAudioStream() override;

    void setIgnoreDolbyEStreams(bool ignore) { m_ignoreDolbyEStreams = ignore; }
    void setProduceRawDecodedAudio(bool produce) { m_produceRawDecodedAudio = produce; }
    void setOutputChannelCount(qint8 count);
    void setRawDecodedPacking(const AudioPacking &packing) { m_rawDecodedPacking = packing; }

    //! Takes the container's streams and builds their decoders and buffers.
    //! False when some stream got no working decoder; the streams taken stay.
    bool initialize();

    AudioSpec spec() const override;
    AudioSpec rawDecodedSpec() const override;
    std::optional<qint64> duration() const override;
    bool seek(qint64 position) override;
    InterleavedAudio getAudio(int count) override;
    //! Streams of another sample rate than the first cannot be laid into
    //! the output; the output then carries silence, never earlier samples.
    bool getAudio(int count, InterleavedAudio &decoded, InterleavedAudio &rawDecoded) override;
    void reset() override;

    //! The decoder for the stream's encoding, or null.
    std::unique_ptr<AudioDecoder> createAudioDecoder(AudioStream &stream) const;
    //! The configuration handed to AC-3 and E-AC-3 decoders.
    QVariantMap dolbyDecoderConfig() const;

    int streamCount() const { return m_streams.size(); }

private:
    bool addStream(AudioStream *stream);
    void decodeStream(int index, InterleavedAudio view, InterleavedAudio *rawView);
    //! Decodes and drops the sound a stream put before its position; false
    //! when the stream ended first. Takes the silence before its sound.
    bool dropLeadingSamples(int index);

    Container *m_container;
    bool m_ignoreDolbyEStreams = false;
    bool m_produceRawDecodedAudio = false;
    bool m_outputChannelCountSet = false;
    qint8 m_outputChannelCount = 0;
    AudioPacking m_rawDecodedPacking;
    QList<AudioStream *> m_streams;
    std::vector<std::unique_ptr<AudioDecoder>> m_decoders;
    QList<OwnedInterleavedAudio> m_decodedBuffers;
    QList<OwnedInterleavedAudio> m_rawDecodedBuffers;
    // Per stream: decoded sample sets still to drop since its last seek.
    std::vector<qint64> m_samplesToDrop;
    // Per stream: sample sets of silence still to give before its sound.
    std::vector<qint64> m_silenceLeft;
    OwnedInterleavedAudio m_output;
    OwnedInterleavedAudio m_rawOutput;
};

} // namespace Media
