#pragma once

#include "media/reader/audiodecoder.h"
#include "media/reader/audiofifo.h"
#include "media/reader/codec/audiocodecrecords.h"
#include "media/reader/codec/codeccallbacks.h"

#include <QVariantMap>

#include <memory>

namespace Media {

class AudioCodecStream;

//! AC-3 and E-AC-3 (Dolby Digital and Dolby Digital Plus). Set up from the "dolby" settings
//! and the decoder's configuration map; needs initialisation data: the
//! first frame's header gives the rate, channel count and sample format it
//! then delivers (16-, 24- or 32-bit integer, or 32- or 64-bit float, as
//! asked). Decoded frames are collected into a FIFO from the first frame on.
//! Ac3Eac3AudioDecoder owns one or two of these.
class Ac3AudioDecoder : public AudioDecoder
{
public:
    enum StreamState { WaitingForData = 0, HeaderFound = 1, Decoding = 2, StreamFailed = 3 };

    //! The rate, channel count and packing come from `spec`; `config` holds
    //! a QVariantMap of overrides of the "dolby" settings.
    Ac3AudioDecoder(const AudioSpec &spec, const QVariant &config);
    ~Ac3AudioDecoder() override;

    //! NeedsData when the stream is set up, else Failed.
    int initialize() override;
    //! Failed when nothing was taken, NeedsData until the first frame is
    //! decoded, Ready afterwards.
    int initializeWithData(const Mem::Section &packet, int &byteCount) override;
    //! Empties the FIFO; the next packet restarts the frame parser (a seek).
    void reset() override;
    AudioSpec spec() const override;
    AudioSpec rawDecodedSpec() const override;
    int addData(const Mem::Section &packet) override;
    int samplesReady() const override;
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;

    int streamState() const { return m_state; }
    bool headerSeen() const { return m_headerSeen; }
    //! The settings as last handed to the codec.
    const Ac3DecoderSettings &codecSettings() const { return m_settings; }

protected:
    virtual std::unique_ptr<AudioCodecStream> openStream();
    //! 0 when the codec took the settings.
    virtual quint32 parseInit(AudioCodecStream &stream);

private:
    int fail(const char *warning);
    int setUp(const Mem::Section &packet);
    int decodePacket(const Mem::Section &packet);
    int feedPacket(const Mem::Section &packet, quint32 &flags);
    void handleFirstHeader();
    void logSettings() const;

    CodecCallbacks m_callbacks;
    QVariantMap m_config;
    qint32 m_state = WaitingForData;
    Mem::BlockPtr m_outputBlock;
    quint32 m_written = 0;
    AudioFifo m_fifo;
    bool m_headerSeen = false;
    AudioPacking m_outputPacking;
    AudioOutputBuffer m_outputBuffer;
    std::unique_ptr<AudioCodecStream> m_stream;
    const Ac3FrameHeader *m_header = nullptr;
    Ac3DecoderSettings m_settings;
};

} // namespace Media
