#pragma once

#include "media/reader/container.h"

#include <QString>

#include <vector>

struct AVFormatContext;
struct AVInputFormat;

namespace Media {

class AvFormatAudioStream;
class AvFormatStream;
class AvFormatVideoStream;

//! The container of the files read through FFmpeg's demuxers: AVI, DV,
//! Windows Media, Flash video and MXF of the Sony custom pattern. Every
//! byte is read through the program's URL opener. Frames are numbered from
//! the video stream's time stamps in its own time base, so a stream whose
//! time base is not one frame (1 ms in Windows Media and Flash video)
//! counts and seeks by frame all the same; a seek lands on a key frame.
class AvFormatContainer final : public Container
{
public:
    explicit AvFormatContainer(const OpenSpec &spec);
    ~AvFormatContainer() override;

    bool initialize() override;
    int videoStreamCount() const override { return int(m_videoStreams.size()); }
    int audioStreamCount() const override { return int(m_audioStreams.size()); }
    int dataStreamCount() const override { return 0; }
    VideoStream *videoStream(int index) override;
    AudioStream *audioStream(int index) override;
    DataStream *dataStream(int) override { return nullptr; }
    int frameCount() const override;
    int pos() const override { return m_seekFrame; }
    //! Positions every stream so that the next video packet is the frame's.
    bool seek(int frame) override;
    bool seekAudio(qint64 position) override;
    Encoding encoding() const override { return m_encoding; }
    AudioEncoding audioEncoding() const override { return m_audioEncoding; }
    FrameRate frameRate() const override;
    QString clipName() const override { return QString(); }
    QString sourceName() const override { return QString(); }
    QString comment() const override { return QString(); }
    QDateTime creationDate() const override { return QDateTime(); }
    QDateTime modificationDate() const override { return QDateTime(); }
    Timecode startTimecode() const override { return Timecode(); }
    std::optional<AspectRatio> displayAspectRatio() const override { return m_aspectRatio; }
    //! The key frame at or before the frame, found by a second reader of the
    //! file (demuxers' indexes do not all point at key frames); whole groups
    //! of pictures when it cannot be found.
    std::optional<int> gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;

    //! Reads the next packet of the file into its stream; false at the end
    //! or on a read error.
    bool readPacket();
    AvFormatStream *findStream(int index) const;

    static QString demuxerFor(const Util::FileType &type);
    static Encoding encodingTypeFromAvCodecId(int codecId, const FrameSize &size, PixelPacking packing);
    static QString errorString(int error);

private:
    bool open();
    void wrapStreams();
    Encoding workOutEncoding();
    Encoding dvEncoding(const FrameSize &size, PixelPacking packing) const;
    Encoding xdcamEncoding(const FrameSize &size, PixelPacking packing);
    int gopLength() const;
    //! The frames up to the last video packet, read near the end of the file
    //! (stream durations of Windows Media and Flash video are not reliable);
    //! -1 when it cannot be found. The file is read from its start again.
    int countFrames();
    //! A second reader of the file beside the container's own; null when the
    //! file cannot be opened again.
    AVFormatContext *openSecondReader() const;
    //! A demuxer context over the URL read through the URL opener; null
    //! (with FFmpeg's error code in `error`) when it cannot be opened.
    static AVFormatContext *openReader(const QUrl &url, const AVInputFormat *format, int *error);
    static void closeSecondReader(AVFormatContext *&context);
    //! Seeks the probe reader to the frame (backward) and reads on to the
    //! first key frame at or after `from`: its number, or -1.
    int probeKeyFrame(int frame, int from) const;
    void close();

    std::vector<AvFormatVideoStream *> m_videoStreams;
    std::vector<AvFormatAudioStream *> m_audioStreams;
    AVFormatContext *m_context = nullptr;
    Encoding m_encoding;
    AudioEncoding m_audioEncoding;
    qint32 m_seekFrame = 0;
    std::optional<AspectRatio> m_aspectRatio;
    qint32 m_colorRange = 0;
    qint32 m_frameCount = -1;
    mutable AVFormatContext *m_probe = nullptr;
};

} // namespace Media
