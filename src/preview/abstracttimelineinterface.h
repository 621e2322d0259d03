/*
 * Declares the contract between a timeline item in a graphics scene and the code that owns it,
 * without any behaviour of its own. Owners push state in through the pure virtual calls and hear
 * of changes through the signals. Markers and sequence entries are addressed by integer ids, while
 * the trim range is a single one and needs no id.
 */
#pragma once

#include "media/timecode.h"
#include "media/timecodeperiod.h"

#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QList>
#include <QString>

//! One entry of a sequence as the timeline shows it: the whole period of the
//! entry's clip and the part of it the sequence uses.
struct SequenceEntrySpan
{
    // Stays -1 until the creator of the span fills it in.
    int id = -1;
    Media::TimecodePeriod source;
    Media::TimecodePeriod used;
};

//! The timeline as its owners see it: times go in and come out as timecodes;
//! the timeline never talks to a player.
class AbstractTimelineInterface : public QGraphicsObject
{
    Q_OBJECT
public:
    using QGraphicsObject::QGraphicsObject;

    // A concrete timeline must implement these and also boundingRect() and paint(), which
    // QGraphicsObject leaves pure virtual.
    virtual double zoom() const = 0;
    virtual void setZoom(double factor) = 0;
    virtual bool autoExtend() const = 0;
    virtual void setAutoExtend(bool on) = 0;
    virtual void setCurrentTimecode(Media::Timecode tc) = 0;
    virtual void setPeriod(Media::TimecodePeriod period) = 0;
    // The caller chooses the id, and the later update, remove and select calls name the marker by
    // it.
    virtual void addMarker(int id, Media::Timecode in, Media::Timecode out, QImage thumbnail, QString comment,
                           QColor colour) = 0;
    virtual void removeMarker(int id) = 0;
    // Takes no times or thumbnail, so a comment or colour can be changed without knowing them. As
    // the name is overloaded, taking its address needs qOverload or a cast.
    virtual void updateMarker(int id, QString comment, QColor colour) = 0;
    virtual void updateMarker(int id, Media::Timecode in, Media::Timecode out, QImage thumbnail, QString comment,
                              QColor colour) = 0;
    virtual void setMarkersEnabled(bool on) = 0;
    virtual bool markersShown() const = 0;
    virtual void setMarkersShown(bool on) = 0;
    virtual void clearMarkers() = 0;
    virtual void selectMarker(int id) = 0;
    virtual int selectedMarker() const = 0;
    virtual void setTrimIn(Media::Timecode tc) = 0;
    virtual Media::Timecode trimIn() const = 0;
    virtual void setTrimOut(Media::Timecode tc) = 0;
    virtual Media::Timecode trimOut() const = 0;
    virtual void setTrim(Media::Timecode in, Media::Timecode out) = 0;
    virtual void setTrimVisible(bool visible) = 0;
    virtual void setRegionsVisible(bool visible) = 0;
    virtual void setSequenceEntries(const QList<SequenceEntrySpan *> &spans, const QList<QImage> &thumbnails,
                                    bool updateOnly) = 0;
    // Selection goes by id, not by position in the list given to setSequenceEntries().
    virtual void setSelectedSequenceEntries(const QList<int> &ids) = 0;
    virtual QList<int> selectedSequenceEntries() const = 0;
    virtual void setRegions(const QList<Media::TimecodePeriod> &primary,
                            const QList<Media::TimecodePeriod> &secondary) = 0;
    virtual void setReadOnly(bool readOnly) = 0;

signals:
    void inChanged(Media::Timecode, int mark_id);
    void outChanged(Media::Timecode, int mark_id);
    void trimInChanged(Media::Timecode);
    // Carries differences as plain integers, one for the head and one for the tail, where the
    // neighbouring trim signals carry a resulting timecode.
    void breakChanged(int deltaHead, int deltaTail, int id, bool showFrame);
    void trimOutChanged(Media::Timecode);
    void logSelected(int log_id);
    void markerChanged(Media::Timecode, int mark_id);
    void markerCommentChanged(QString, int mark_id);
    void markerColorChanged(QColor, int mark_id);
    void markerDeleted(int mark_id);
    void markerSelected(int mark_id);
    void currentChanged(Media::Timecode);
    void userInteractionInProgress(bool);
};
