#pragma once

#include "media/reader/codec/codecframetransfer.h"
#include "media/reader/codec/codecpacketbuffer.h"
#include "media/reader/codec/codecstream.h"
#include "media/reader/h264parsercontext.h"

#include <QMap>

#include <deque>
#include <memory>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;

namespace Media {

class CodecCallbacks;

//! A decoder stream over libavcodec's decoders of H.264, HEVC, MPEG-1/2 video
//! and JPEG 2000. Fed bytes are cut into access units by libavcodec's parser
//! (any chunking works), decoded, and the pictures wait in a short queue until
//! taken. The stream reads the parameter sets and SEI messages it passes on
//! with the program's own parsers.
class AvCodecStream final : public CodecStream
{
public:
    enum Codec { H264, Hevc, Mpeg2, Jpeg2000 };
    //! Decoded pictures held before `feed` takes no more bytes.
    static constexpr int MaxQueuedPictures = 16;

    struct Options
    {
        //! Decoding threads; 0 lets libavcodec choose, -1 takes the process default.
        int threads = -1;
        //! Every fed block is whole: one coded picture, or parameter sets, as
        //! frame-wrapped containers hand them. The parser then reads headers
        //! only: it neither scans for picture boundaries nor copies pictures
        //! together, and holds none back.
        bool wholeFrames = false;
    };
    //! The thread count of streams opened without one (0, libavcodec's choice, at start).
    static void setDefaultThreads(int threads);
    static int defaultThreads();

    //! The stream, or null (with the library's message) when the decoder cannot be opened.
    static std::unique_ptr<AvCodecStream> open(Codec codec, CodecCallbacks &callbacks, const Options &options);
    static std::unique_ptr<AvCodecStream> open(Codec codec, CodecCallbacks &callbacks)
    {
        return open(codec, callbacks, Options());
    }
    ~AvCodecStream() override;

    int feed(const uchar *data, int count) override;
    quint32 request(quint32 id, qint64 value = 0) override;
    int takePicture(CodecFrameRecord &record) override;
    int skipPicture() override;
    int sequenceInfo(CodecSequenceInfo &info) override;
    int activeSps(const H264::Sps *&sps) override;
    int hevcSequence(HevcSequenceInfo &info) override;
    int seiMessages(QList<CodecSeiMessage> &messages) override;
    int pictureInfo(CodecPictureInfo &info) override;
    int nativeFourcc(quint32 &fourcc) override;
    int streamFrameSize(qint32 &width, qint32 &height) override;
    void takeWholePictures() override;
    int currentPicture(CodecFrameRecord &record) override;

private:
    AvCodecStream(Codec codec, CodecCallbacks &callbacks);
    bool openDecoder(const Options &options);
    void restart();
    void newParser();
    void submit(const uchar *data, int size);
    //! Parameter sets (sei null) or the SEI messages of one access unit;
    //! whether the data reaches a picture's coded data (always for MPEG-2
    //! and JPEG 2000).
    bool scanHeaders(const uchar *data, int size, QList<CodecSeiMessage> *sei);
    void receive();
    //! The next decoded picture becomes the current one; false when none waits.
    bool advance();
    quint32 stateWord();
    const AVFrame *referenceFrame() const;

    Codec m_codec;
    CodecCallbacks &m_callbacks;
    AVCodecContext *m_context = nullptr;
    AVCodecParserContext *m_parser = nullptr;
    bool m_wholeFrames = false;
    AVPacket *m_packet = nullptr;
    CodecPacketBuffer m_packets;
    std::deque<AVFrame *> m_frames;
    AVFrame *m_current = nullptr;
    AVFrame *m_currentCropped = nullptr;
    //! The studio-range copy of a full-range frame handed out in its own layout.
    AVFrame *m_studio = nullptr;
    CodecFrameTransfer m_transfer;
    quint32 m_events = 0;
    bool m_draining = false;
    bool m_sent = false;
    qint64 m_serial = 0;
    qint64 m_outputCount = 0;
    QMap<qint64, QList<CodecSeiMessage>> m_seiBySerial;
    QList<CodecSeiMessage> m_currentSei;
    H264::ParserContext m_h264;
    int m_activeSps = -1;
    QByteArray m_input;
    // Whole-frame input: parameter sets fed on their own wait for the
    // picture they precede.
    QByteArray m_heldHeaders;
    int m_sourceRange = 0;
    int m_outputRange = 0;
};

} // namespace Media
