#pragma once

#include "media/audio.h"
#include "media/audiospec.h"
#include "util/memsection.h"

#include <QVariant>

namespace Media {

//! Base of the audio decoders. The uncompressed audio stream drives one per
//! audio stream: initialize (and initializeWithData while it answers
//! NeedsData), then addData and read in turn; reset after a seek. Decoded
//! output is 16-bit little-endian interleaved samples; decoders that keep
//! more bits also fill a raw decoded view in their own layout.
class AudioDecoder
{
public:
    enum State { Failed = 0, NeedsData = 1, Ready = 2 };

    AudioDecoder(int sampleRate, int channelCount);
    virtual ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    //! Marks the decoder initialised and answers Ready.
    virtual int initialize();
    //! `byteCount` comes in as the packet size and goes out as the bytes
    //! taken. Only decoders that answer NeedsData supply it.
    virtual int initializeWithData(const Mem::Section &packet, int &byteCount);
    virtual void reset();
    virtual void setConfig(const QVariant &config);
    //! 16-bit little-endian at the decoder's rate and channel count.
    virtual AudioSpec spec() const;
    virtual AudioSpec rawDecodedSpec() const = 0;
    //! The bytes of the packet it took.
    virtual int addData(const Mem::Section &packet) = 0;
    //! The stream has no more packets: a decoder that holds decoded sound
    //! back (a codec's last frame) makes it ready. It may be told again on
    //! every read past the end; nothing more comes then.
    virtual void endOfData();
    //! Whole sample sets buffered.
    virtual int samplesReady() const = 0;
    //! Fills the decoded view (and the raw view when given) with the first
    //! sample sets buffered and drops them; a view longer than what is
    //! buffered is cut to it.
    virtual void read(InterleavedAudio &decoded, InterleavedAudio *raw) = 0;

    bool isInitialized() const { return m_initialized; }
    int sampleRate() const { return m_sampleRate; }
    int channelCount() const { return m_channelCount; }

protected:
    //! Cuts the views to what is buffered, with the class's warning.
    void cutToReady(InterleavedAudio &decoded, InterleavedAudio *raw, const char *warning) const;

    bool m_initialized = false;
    qint32 m_sampleRate;
    qint32 m_channelCount;
};

} // namespace Media
