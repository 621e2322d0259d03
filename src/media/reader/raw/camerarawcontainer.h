#pragma once

#include "media/reader/container.h"

#include <memory>
#include <vector>

namespace Media {

class CameraRawAudioStream;
class CameraRawClip;
class CameraRawVideoStream;

//! The common part of the containers of clips that a camera maker's library
//! reads (R3D, Blackmagic RAW): every frame decodes on its own, the video
//! streams deliver decoded pictures and the audio streams PCM blocks. When
//! the library is not available or the clip does not open, initialize fails
//! with a warning that says so and the container has no streams.
class CameraRawContainer : public Container
{
public:
    explicit CameraRawContainer(const OpenSpec &spec);
    ~CameraRawContainer() override;

    bool initialize() override;
    int videoStreamCount() const override { return int(m_videoStreams.size()); }
    int audioStreamCount() const override { return int(m_audioStreams.size()); }
    int dataStreamCount() const override { return 0; }
    VideoStream *videoStream(int index) override;
    AudioStream *audioStream(int index) override;
    DataStream *dataStream(int) override { return nullptr; }
    int frameCount() const override;
    int pos() const override;
    //! Every stream to the frame; false (and nothing moved) for a frame
    //! outside the clip.
    bool seek(int frame) override;
    //! The audio to the sample (kept within the clip); true.
    bool seekAudio(qint64 position) override;
    Encoding encoding() const override;
    AudioEncoding audioEncoding() const override;
    //! The clip's rate reduced, without drop frame; invalid when unknown.
    FrameRate frameRate() const override;
    QString clipName() const override { return QString(); }
    QString sourceName() const override { return QString(); }
    QString comment() const override { return QString(); }
    QDateTime creationDate() const override;
    QDateTime modificationDate() const override { return creationDate(); }
    //! The library's timecode text of frame 0 at the clip's rate.
    Timecode startTimecode() const override;
    std::optional<int> gopStartToDecode(int frame) const override { return frame; }
    int gopStartAtOrAfter(int frame) const override { return frame; }
    QVariantMap metadata() const override;

protected:
    //! Opens the clip at the local path; the reader is kept until the
    //! container goes. Null when it did not open.
    virtual CameraRawClip *openClip(const QString &path) = 0;
    //! Streams of an open clip.
    virtual void makeStreams() = 0;
    //! The name of the clip's kind and library, for warnings.
    virtual QString kindName() const = 0;
    void addStream(std::unique_ptr<CameraRawVideoStream> stream);
    void addStream(std::unique_ptr<CameraRawAudioStream> stream);

    CameraRawClip *m_clip = nullptr;
    std::vector<std::unique_ptr<CameraRawVideoStream>> m_videoStreams;
    std::vector<std::unique_ptr<CameraRawAudioStream>> m_audioStreams;
};

} // namespace Media
