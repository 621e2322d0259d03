#pragma once

#include "media/reader/container.h"

#include <QList>

#include <memory>

namespace Media {

class CodecCallbacks;
class CodecExternalIo;
class Mpeg2AudioStream;
class Mpeg2Demuxer;
class Mpeg2Stream;
class Mpeg2VideoStream;
struct DemuxSeek;
struct DemuxStreamFormat;
struct DemuxTraffic;

//! The container of MPEG-2 program and transport streams and of raw MPEG-1/2
//! video elementary streams: the codec layer's
//! demultiplexer reads the file through the URL opener, the one program that
//! carries streams gives a video stream (MPEG-1/2 or H.264) and its audio
//! streams (MPEG audio, AC-3, E-AC-3, HDMV PCM and SMPTE 302M), and seeks go
//! by presentation time stamp to a random-access point found through the
//! video stream's GOP index. A file without video opens for its audio; the
//! video queries then answer as for an empty video track.
class Mpeg2Container final : public Container
{
public:
    explicit Mpeg2Container(const OpenSpec &spec);
    ~Mpeg2Container() override;

    bool initialize() override;
    int videoStreamCount() const override { return m_videoStreams.size(); }
    int audioStreamCount() const override { return m_audioStreams.size(); }
    int dataStreamCount() const override { return 0; }
    VideoStream *videoStream(int index) override;
    AudioStream *audioStream(int index) override;
    DataStream *dataStream(int index) override;
    int frameCount() const override;
    int pos() const override;
    bool seek(int frame) override;
    bool seekAudio(qint64 position) override;
    Encoding encoding() const override;
    AudioEncoding audioEncoding() const override;
    FrameRate frameRate() const override;
    QString clipName() const override { return QString(); }
    QString sourceName() const override { return QString(); }
    QString comment() const override { return QString(); }
    QDateTime creationDate() const override { return QDateTime(); }
    QDateTime modificationDate() const override { return QDateTime(); }
    Timecode startTimecode() const override { return Timecode(); }
    std::optional<AspectRatio> displayAspectRatio() const override { return AspectRatio(); }
    std::optional<int> gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;

    //! One demultiplexing step: false at the end or on a failure.
    bool demuxStep();
    //! Moves the demultiplexer for a scan of the GOP index; the streams stop.
    bool seekToPts(qint64 pts);
    //! Moves the demultiplexer so that the video stream's next packet is the
    //! random-access point at `pts`, numbered `frame`; audio restarts at packet 0.
    //! `position` is that point's byte position when known (-1 when not).
    bool seekToFrame(int frame, qint64 pts, qint64 position = -1);
    void stopStreams();
    //! Lets the video stream go back to where a scan of the GOP index left it.
    void returnFromScan();

    //! What the demultiplexer asked of libavformat and the file since the open.
    DemuxTraffic demuxTraffic() const;

    //! The field dominance of a probed picture size (see FieldDominance).
    static int dominanceFor(int width, int height, bool progressive);

private:
    bool addVideoStream(int stream, const DemuxStreamFormat &format);
    bool addAudioStream(int stream, const DemuxStreamFormat &format);
    bool addToParser(int stream, Mpeg2Stream *target);
    void probeFieldOrder();
    //! The demultiplexer's seek of the video stream to the time stamp; false on failure.
    bool demuxSeek(qint64 pts, DemuxSeek &record, qint64 position = -1);

    std::unique_ptr<CodecCallbacks> m_callbacks;
    std::unique_ptr<CodecExternalIo> m_io;
    std::unique_ptr<Mpeg2Demuxer> m_demuxer;
    qint32 m_parserId = 0;
    QList<Mpeg2VideoStream *> m_videoStreams;
    QList<Mpeg2AudioStream *> m_audioStreams;
    qint32 m_programIndex = -1;
    qint32 m_intraFlag = 0;
};

//! Enters the container for program, transport and raw elementary streams in the container
//! choice. Call once at start-up, before any clip is opened.
void registerMpeg2Container();

} // namespace Media
