#pragma once

#include "media/reader/container.h"

#include <memory>
#include <vector>

class QIODevice;

namespace Mov {
class Reader;
}

namespace Media {

class MovAudioStream;
class MovDataStream;
class MovVideoStream;

//! The container of QuickTime and MP4 files: parses the file into a
//! Mov::Reader, makes a stream per video, sound and caption track, and works
//! out the clip's frame rate and start timecode from the first video track
//! and a timecode track or the XDCAM EX XML of the file.
//!
//! A clip without video (sound only) opens; its frame count, position and
//! key-frame answers are then those of an empty clip.
class MovContainer : public Container
{
public:
    explicit MovContainer(const OpenSpec &spec);
    ~MovContainer() override;

    //! Takes a newly read index of a growing file (a
    //! std::shared_ptr<Mov::Reader>); the streams move to the new reader's
    //! tracks of the same kind and index where the track counts match.
    //! False for a null or foreign index.
    bool refreshIndex(const std::any &index) override;
    bool setReader(std::shared_ptr<Mov::Reader> reader);

    bool initialize() override;
    int videoStreamCount() const override;
    int audioStreamCount() const override;
    int dataStreamCount() const override;
    VideoStream *videoStream(int index) override;
    AudioStream *audioStream(int index) override;
    DataStream *dataStream(int index) override;
    int frameCount() const override;
    int pos() const override;
    bool seek(int frame) override;
    bool seekAudio(qint64 position) override;
    Encoding encoding() const override;
    AudioEncoding audioEncoding() const override;
    ColorTable colorTable() const override;
    FrameRate frameRateAt(const int &frame) const override;
    FrameRate frameRate() const override;
    QString clipName() const override;
    QString sourceName() const override;
    QString comment() const override;
    QDateTime creationDate() const override;
    QDateTime modificationDate() const override;
    Timecode startTimecode() const override;
    std::optional<AspectRatio> displayAspectRatio() const override;
    std::optional<int> gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;
    int firstDecodedFrame(int groupStart) const override;
    bool hasVariableFrameRate() const override;
    FrameRate averageFrameRate() const override;
    qint64 frameToTime(int frame) const override;
    int timeToFrame(qint64 time) const override;

    const Mov::Reader *reader() const { return m_reader.get(); }

private:
    void findRateAndTimecode();
    MovVideoStream *firstVideo() const;

    std::unique_ptr<QIODevice> m_device;
    std::shared_ptr<Mov::Reader> m_reader;
    std::vector<std::unique_ptr<MovVideoStream>> m_videoStreams;
    std::vector<std::unique_ptr<MovAudioStream>> m_audioStreams;
    std::vector<std::unique_ptr<MovDataStream>> m_dataStreams;
    FrameRate m_frameRate;
    Timecode m_startTimecode;
};

//! Registers the QuickTime container for the "mov" and "mp4" file types.
void registerMovContainer();

} // namespace Media
