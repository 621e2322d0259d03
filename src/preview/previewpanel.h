#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/aspectratio.h"
#include "media/timecode.h"

#include <QWidget>

class AbstractTimelineInterface;
class CaptureDescription;
class PreviewInterface;
class Timeline;
class MediaPlayerWidget;
class Preview;

namespace Logging {

class PreviewPanelPrivate;

//! The picture panel of the main window: the player view with two level meters
//! above it, the time display and the transport buttons below it. It owns the
//! preview controller and the timeline binding of the window's timeline.
class Preview : public QWidget
{
    Q_OBJECT

public:
    explicit Preview(AbstractTimelineInterface *slider, QWidget *parent = nullptr);
    ~Preview() override;

    void setSequence(Kelm::SequencePtr sequence);
    //! Plays a clip that no server holds (a camera card's, a folder's) from its
    //! own files: it has no capture, so a sequence of it would be invalid.
    void setClip(Kelm::ClipPtr clip);
    void setCapture(const CaptureDescription &capture);
    void clearLivePreview();
    void setAspectRatio(const Media::AspectRatio &ratio);
    PreviewInterface *previewInterface() const;
    ::Timeline *timeline() const;
    Media::Timecode currentTimecode() const;
    ::Preview *controller() const;
    MediaPlayerWidget *playerWidget() const;

private:
    PreviewPanelPrivate *d;
};

} // namespace Logging
