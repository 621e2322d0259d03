/*
 * Holds what the timeline binding works with: the widget, the player, the log list, and the bound
 * clip or sequence with its period. The slots take in changes from the log list, the sequence, the
 * clip and the widget, while the other methods work on the shared fields below them. It is a
 * QObject of its own so that those slots can be connected, and it reaches the public half through
 * a back pointer.
 */
#pragma once

#include "assets/clip.h"
#include "assets/sequence.h"
#include "database/field.h"
#include "media/timecodeperiod.h"
#include "preview/timelineloglist.h"
#include "util/picturefetch.h"

#include <QObject>
#include <QPointer>

class AbstractTimelineInterface;
class PreviewInterface;
class Timeline;

class TimelinePrivate : public QObject
{
    Q_OBJECT

public:
    TimelinePrivate(Timeline *timeline, AbstractTimelineInterface *widget);

    //! Puts \a period on the widget.
    void showPeriod(const Media::TimecodePeriod &period);
    void setPeriod(const Media::TimecodePeriod &period);
    void unbind();
    void updateMarkers();
    void updateSequenceEntries(bool updateOnly);
    void updateRegions();
    void updateReadOnly();
    void selectEntry(const TimelineLogEntry &entry);
    TimelineLogEntry selectedEntry();
    Media::Timecode playerTime();
    QImage playerThumbnail();
    bool sequenceValid() const;
    bool entryFocused() const { return focused.isValid(); }
    Media::TimecodePeriod sequencePeriod() const;
    void resetTrim();
    bool storeTrim(bool in, const Media::Timecode &time, Kelm::ChangeSource source, bool onlyChanges);
    void setTrimPoint(bool in, const Media::Timecode &time);
    void currentTimeFromPlayer();
    void recomputePeriodKeepingSelection();

    Timeline *q;
    AbstractTimelineInterface *widget;
    // The player and the panel are held as QPointers, which Qt sets to null when the object is
    // destroyed, so test them before use. The widget above is a plain pointer and gives no such
    // sign.
    QPointer<PreviewInterface> player;
    QPointer<TimelineLogList> panel;
    Media::TimecodePeriod period;
    Kelm::ClipPtr clip;
    Kelm::SequencePtr sequence;
    // Invalid while the whole sequence is bound; entryFocused() uses that to tell a single entry
    // from the whole sequence.
    Kelm::SequenceEntry focused;
    //! The pictures of the sequence's entries by entry key.
    Util::PictureFetches *thumbnails;

public slots:
    void onLogEntriesSelected();
    void onLogChanged(int id);
    void onLogAdded(int id);
    void onLogRemoved(int id);
    void onSequenceReadOnlyChanged(bool readOnly);
    void onSequenceValidChanged(bool valid);
    void onSequenceSelectionChanged(const QList<int> &ids);
    void onTimelineSetInTime(Media::Timecode time, int id);
    void onTimelineSetOutTime(Media::Timecode time, int id);
    void onTimelineSetTrimInTime(Media::Timecode time);
    void onTimelineSetTrimOutTime(Media::Timecode time);
    void onTimelineSetBreak(int deltaHead, int deltaTail, int id, bool showFrame);
    void onTimelineSetMarkerTime(Media::Timecode time, int id);
    void onTimelineSetMarkerComment(QString comment, int id);
    void onTimelineSetMarkerColor(QColor colour, int id);
    void onTimelineDeletedMarker(int id);
    void onTimelineSelectedMarker(int id);
    void onTimelineSelectedLog(int id);
    void onEntriesChanged();
    void onEntryChanged(Kelm::SequenceEntry entry);
    void onEntryAdded(Kelm::SequenceEntry entry, int position);
    void onEntryRemoved(Kelm::SequenceEntry entry, int position);
    void onEntryMoved(Kelm::SequenceEntry entry, int from, int to);
    void onDurationChanged();
    void onClipChanged(Kelm::Field field);
    void onTemplateChanged();
};
