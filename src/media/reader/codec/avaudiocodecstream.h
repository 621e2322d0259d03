#pragma once

#include "media/audiopacking.h"
#include "media/reader/codec/audiocodecrecords.h"
#include "media/reader/codec/audiocodecstream.h"

#include <QByteArray>

#include <deque>
#include <memory>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace Media {

class CodecCallbacks;

//! An audio codec stream over libavcodec's AAC, Windows Media audio, MPEG
//! audio (layers 1 to 3) and AC-3 and E-AC-3 decoders. Fed bytes are cut
//! into frames by libavcodec's parser where the format has one (MPEG audio,
//! ADTS AAC, AC-3), decoded, converted by libswresample into the output
//! format, and wait until written out. MPEG audio, AAC and WMA frames are
//! written by the DecodeFrame request; AC-3 frames while they are fed,
//! into the buffer of ParseFrames, with the State bits telling the caller.
class AvAudioCodecStream final : public AudioCodecStream
{
public:
    enum Codec { Aac, Wma, MpegAudio, Ac3 };

    //! The decoded format of the AAC, WMA and MPEG audio streams: 16-bit
    //! interleaved samples at this rate and channel count (0: as decoded).
    //! Ac3 streams take theirs from their settings.
    struct Output
    {
        qint32 sampleRate = 0;
        qint32 channels = 0;
    };

    static std::unique_ptr<AvAudioCodecStream> open(Codec codec, CodecCallbacks &callbacks, const Output &output);
    ~AvAudioCodecStream() override;

    int feed(const uchar *data, int count) override;
    quint32 request(quint32 id, void *data = nullptr, quint32 size = 0) override;
    void done(bool abort) override;

    //! The samples the stream writes: 16-bit little-endian, or for Ac3 as
    //! the settings' word size asks.
    AudioPacking outputPacking() const;

private:
    AvAudioCodecStream(Codec codec, CodecCallbacks &callbacks, const Output &output);
    void newParser();
    //! Forgets what the parser and decoder hold (a discontinuity); decoded
    //! frames stay.
    void flushDecoder();
    //! flushDecoder, and drops the decoded frames too.
    void restart();
    void findMpegHeader(const uchar *data, int size);
    void feedAc3(const uchar *data, int count);
    void drain();
    bool prepareDecoder(const uchar *data, int size);
    bool openDecoder(int codecId, const QByteArray &extraData);
    void decodeUnit(const uchar *data, int size);
    void receiveFrames();
    void decodeFailed();
    bool convert(const AVFrame *frame);
    void writeReady();
    quint32 writeReadyTo(AudioOutputBuffer &buffer);

    Codec m_codec;
    CodecCallbacks &m_callbacks;
    Output m_output;
    AVCodecContext *m_context = nullptr;
    AVCodecParserContext *m_parser = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    SwrContext *m_swr = nullptr;
    QByteArray m_swrKey;
    //! Ac3 bytes fed that do not yet make a whole frame.
    QByteArray m_pending;
    std::deque<QByteArray> m_ready;
    AudioOutputBuffer *m_outputBuffer = nullptr;
    quint32 m_outputCapacity = 0;
    quint32 m_events = 0;
    bool m_sent = false;
    bool m_failed = false;
    bool m_adts = false;
    qint32 m_outputChannels = 0;
    qint32 m_outputRate = 0;

    AacDecoderSetup m_aac;
    WmaFormat m_wma;
    bool m_wmaSet = false;
    MpegAudioHeader m_mpegHeader;
    bool m_haveMpegHeader = false;
    Ac3DecoderSettings m_settings;
    Ac3FrameHeader m_ac3Header;
    Ac3ProductionInfo m_production;
    bool m_haveAc3Header = false;
};

} // namespace Media
