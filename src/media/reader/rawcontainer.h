#pragma once

#include "media/reader/container.h"

#include <memory>

namespace Media {

class RawVideoStream;

//! A folder of numbered raw frame files ("kelm-raw-dir") read as a clip. The
//! folder describes nothing, so the essence is taken as H.264 at 25 frames
//! per second in which every frame starts a group of pictures.
class RawContainer : public Container
{
public:
    explicit RawContainer(const OpenSpec &spec);
    ~RawContainer() override;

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

private:
    std::unique_ptr<RawVideoStream> m_video;
    std::unique_ptr<AudioStream> m_audio;
};

} // namespace Media
