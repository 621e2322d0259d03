#pragma once

#include "media/reader/audiodecoder.h"
#include "media/reader/audiofifo.h"
#include "media/reader/codec/audiocodecrecords.h"
#include "media/reader/codec/codeccallbacks.h"

#include <memory>

namespace Media {

class AudioCodecStream;

//! Base of the AAC, Windows Media audio and MPEG audio decoders: one codec
//! stream per audio stream, fed packet by packet; each decoded frame is
//! collected into a FIFO of 16-bit samples at the rate and channel count the
//! decoder was made with, from which the reader takes what it asks for.
//! The first packet sets the frame parser up (MPEG audio reads the frame
//! header first); any failure leaves the decoder silent for good.
class CodecAudioDecoder : public AudioDecoder
{
public:
    enum StreamState { WaitingForFirstPacket = 0, Decoding = 1, StreamFailed = 2 };

    ~CodecAudioDecoder() override;

    //! Opens the stream and runs its parse-init; Ready or Failed.
    int initialize() override;
    //! Empties the FIFO and sets the frame parser up again, which starts a
    //! stream whose frames overlap (AAC) afresh.
    void reset() override;
    AudioSpec rawDecodedSpec() const override;
    //! The bytes the stream took.
    int addData(const Mem::Section &packet) override;
    void endOfData() override;
    int samplesReady() const override;
    //! The raw view is never written.
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;

    int streamState() const { return m_state; }

protected:
    //! `name` is the class name the codec's messages carry.
    CodecAudioDecoder(const QString &name, int sampleRate, int channelCount);

    virtual std::unique_ptr<AudioCodecStream> openStream() = 0;
    //! Whether the first packet's frame header is read before the frame parser is set up.
    virtual bool parseHeaderFirst() const = 0;
    //! 0 on success.
    virtual quint32 parseInit(AudioCodecStream &stream) = 0;
    virtual quint32 initFrameParser(AudioCodecStream &stream) = 0;

    CodecCallbacks &callbacks() { return m_callbacks; }

private:
    int feed(const Mem::Section &packet);
    //! Moves a frame the stream has decoded into the FIFO.
    //! Takes a decoded frame into the FIFO; false when none was complete.
    bool collectFrame();
    int decodePacket(const Mem::Section &packet);
    int firstPacket(const Mem::Section &packet);
    int fail(const char *warning, int result = 0);

    CodecCallbacks m_callbacks;
    qint32 m_state = WaitingForFirstPacket;
    Mem::BlockPtr m_outputBlock;
    AudioOutputBuffer m_outputBuffer;
    std::unique_ptr<AudioCodecStream> m_stream;
    AudioFifo m_fifo;
};

} // namespace Media
