#pragma once

#include "media/reader/container.h"

#include <memory>
#include <vector>

namespace Media {

class ImageSeqVideoStream;

//! A numbered run of stills in one folder (DPX, Cineon, BMP, PNG, JPEG,
//! JPEG 2000, TIFF) played as a clip, with the clip's separate audio files
//! read as WAV.
class ImageSeqContainer : public Container
{
public:
    explicit ImageSeqContainer(const OpenSpec &spec);
    ~ImageSeqContainer() override;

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
    //! The first image's timecode rate, else 24 frames per second.
    FrameRate frameRate() const override;
    QString clipName() const override;
    QString sourceName() const override;
    QString comment() const override;
    QString scene() const override;
    QString take() const override;
    QDateTime creationDate() const override;
    QDateTime modificationDate() const override;
    Timecode startTimecode() const override;
    std::optional<AspectRatio> displayAspectRatio() const override;
    std::optional<int> gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;

    //! The first image's frame size (null until one was read).
    FrameSize frameSize() const;

private:
    std::unique_ptr<ImageSeqVideoStream> m_video;
    std::vector<std::unique_ptr<Container>> m_audioContainers;
};

} // namespace Media
