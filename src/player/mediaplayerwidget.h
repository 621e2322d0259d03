#pragma once

#include "media/audiolevels.h"
#include "media/timecode.h"
#include "player/picturesink.h"
#include "player/player.h"
#include "player/previewinterface.h"

#include <QFrame>
#include <QPointF>

class ControlInterface;
class MediaPlayerThread;

//! The picture area of the preview: owns the pacing thread and the two
//! views, turns transport requests into pacing commands and takes dropped
//! media files, clips, log entries and markers. It is the one view its
//! players see.
struct PresampledPicture;

class MediaPlayerWidget : public QFrame, public Player, public PictureSink
{
    Q_OBJECT

public:
    enum ViewType { PainterView = 0, OpenGLView = 1, NoView = 2 };

    explicit MediaPlayerWidget(QWidget *parent = nullptr);
    ~MediaPlayerWidget() override;

    void setControlInterface(ControlInterface *control);
    ControlInterface *controlInterface() const;
    MediaPlayerThread *playerThread() const;
    double speed() const;
    bool isPlaying() const;

    void setImage(const QImage &image) override;
    void setPicture(const Media::Picture &picture) override;
    void reset() override;
    void setAspectRatio(const Media::AspectRatio &ratio) override;
    QImage image() const override;
    void setScaleToFit(bool scale) override;
    void setBorderColor(const QColor &color) override;

    //! From the pacing thread: the picture reaches the current view on the
    //! GUI thread; one that arrives before the last was taken replaces it.
    void offerPicture(const Media::Picture &picture) override;
    //! From the pacing thread, before the picture's time: keeps it and
    //! samples it at the view's size, for its offerPicture().
    void preparePicture(const Media::Picture &picture) override;
    //! True while the last picture offered waits for the GUI thread or for
    //! a paint of the view that will draw it.
    bool awaitsScreen() const override;
    //! The pictures the views no longer draw, and the ones replaced unseen:
    //! never dropped on the GUI thread.
    std::vector<Media::OwnedPicture> takeLetGo() override;

    //! What became of the pictures offered since the widget was made or the
    //! figures were last reset: drawn by the view, or replaced unseen by a
    //! later one (waiting for the GUI thread, or in the view before a paint
    //! drew them). Fresh blocks are the memory taken to keep pictures whose
    //! decoder writes its buffers again; held ones kept the decoder's own.
    struct PictureFigures {
        qint64 offered = 0;
        qint64 shown = 0;
        qint64 unseen = 0;
        qint64 freshBlocks = 0;
        qint64 held = 0;
    };
    PictureFigures pictureFigures() const;
    void resetPictureFigures();

    ViewType currentViewType() const;
    Player *currentView() const;
    bool openGLAllowed() const;

signals:
    void fileDropped(const QString &path);
    void clipDropped(int clip_db_id);
    void sequenceDropped(int sequence_db_id);
    void logEntryDropped(int clip_id, int entry_db_id);
    void markerDropped(int clip_id, int marker_db_id);
    void dragStarted(const QPointF &position);

public slots:
    void setCurrentTimecode(const Media::Timecode &timecode);
    void setPlaybackSuspended(bool suspended);
    void setMuted(bool muted);
    void setLevels(const Media::AudioLevels &gains);
    void stopLoop();
    void startLoop();
    void setSpeed(double speed);

protected:
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onStateChanged(PreviewInterface::State state);
    void onDurationChanged();

private:
    //! The picture the view held before, if it held one.
    Media::OwnedPicture showOwnedPicture(const Media::OwnedPicture &picture, const PresampledPicture &sampled);

    class MediaPlayerWidgetPrivate;
    MediaPlayerWidgetPrivate *d;
};
