#pragma once

#include "media/aspectratio.h"
#include "player/frameinput.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace Media {
class FrameStream;
class Reader;
} // namespace Media

//! Frames of a media URL (a local file or an "http" proxy) read through the
//! reading framework. Unusable until init() returns true.
class MediaInput : public FrameInput
{
public:
    static MediaInput *createForFiles(const QUrl &url, const QList<QUrl> &audioUrls);
    static MediaInput *createForProxy(const QUrl &url);
    ~MediaInput() override;

    bool init();
    //! Stamped on pictures that carry no ratio of their own or of their stream.
    void setAspectRatio(const Media::AspectRatio &ratio);

    int frameCount() override;
    int position() override;
    bool setPosition(int position) override;
    Media::Frame getFrame() override;
    void refreshIndex() override;
    bool readsOverNetwork() const override;

    //! The reader's frame stream; null before a successful init().
    Media::FrameStream *frameStream() const;
    Media::Reader *reader() const;

private:
    MediaInput(const QUrl &url, const QList<QUrl> &audioUrls, bool proxy);

    struct Private;
    std::unique_ptr<Private> d;
};
