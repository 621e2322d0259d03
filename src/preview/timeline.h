#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "media/timecode.h"
#include "preview/timelineloglist.h"

#include <QObject>

class AbstractTimelineInterface;
class PreviewInterface;

//! Binds the timeline to what is being logged: the clip or sequence (period,
//! trim points, entries, online regions), the log list (one mark per entry)
//! and the player. Edits made on the timeline become undo commands through the
//! log list, or changes of the clip or sequence.
class Timeline : public QObject
{
    Q_OBJECT

public:
    Timeline(AbstractTimelineInterface *widget, QObject *parent = nullptr);
    ~Timeline() override;

    void setClip(Kelm::ClipPtr clip);
    //! An invalid entry binds the whole sequence.
    void setSequence(Kelm::SequencePtr sequence, const Kelm::SequenceEntry &entry = Kelm::SequenceEntry());
    void setLoggingPanel(TimelineLogList *panel);
    void setPreviewInterface(PreviewInterface *player);

signals:
    void inChanged(Media::Timecode time);
    void outChanged(Media::Timecode time);
    void trimInChanged(Media::Timecode time);
    void trimOutChanged(Media::Timecode time);
    //! Declared for listeners of the timeline; the binding never emits it.
    void currentChanged(Media::Timecode time);

public slots:
    void setInPoint(Media::Timecode time);
    void setOutPoint(Media::Timecode time);
    void createInPoint();
    void setInPoint();
    void setOutPoint();
    void clearInPoint();
    void clearOutPoint();
    void clearInOutPoints();
    void setPosterFrame();
    void setTrimInPoint();
    void setTrimInPoint(Media::Timecode time);
    void setTrimOutPoint();
    void setTrimOutPoint(Media::Timecode time);
    void clearTrimInPoint();
    void clearTrimOutPoint();
    Media::Timecode trimInPoint();
    Media::Timecode trimOutPoint();
    void addMarker();
    void addMarker(const TimelineLogEntry &entry);
    void clearMarker();
    void goToNextMarker();
    void goToPreviousMarker();

private:
    friend class TimelinePrivate;
    class TimelinePrivate *d;
};
