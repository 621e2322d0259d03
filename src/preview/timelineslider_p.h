/*
 * Keeps the working state of the timeline strip in one object that the slider, its scroll bar and
 * its timecode labels all reach through raw pointers, so they work on the same marks, period and
 * handle sizes. Times are turned into frame offsets, which serve as item x, and a scale
 * transformation on the slider stretches those to view pixels. The scroll bar holds the visible
 * stretch as a start and an end in frames. The bar and the labels take both the slider and this
 * state in their constructors, so both must exist first.
 */
#pragma once

#include "preview/timelineslider.h"

#include <QGraphicsItem>
#include <QGraphicsTransform>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

class Mark;
class QGraphicsRectItem;
class TimecodeLabel;
class ScrollBar;

//! Zooms the timeline onto a stretch of frames over a short animation.
class TimelineResizeAnimation : public QVariantAnimation
{
    Q_OBJECT
public:
    // Stores the frames only. Start value, end value and duration are still the QVariantAnimation
    // defaults, so they have to be set before start().
    TimelineResizeAnimation(int firstFrame, int lastFrame, QObject *parent = nullptr)
        : QVariantAnimation(parent), x0(firstFrame), x1(lastFrame)
    {
    }
    // valueChanged carries just the interpolated value, so the stretch being zoomed onto travels
    // on the animation object.
    int x0;
    int x1;
};

// A QObject so that it can have slots; being nested gives it access to the slider's private and
// protected members through q.
class TimelineSlider::TimelineSliderPrivate : public QObject
{
    Q_OBJECT
public:
    explicit TimelineSliderPrivate(TimelineSlider *slider);
    ~TimelineSliderPrivate() override;

    QGraphicsView *view() const;
    int timecodeToFrame(const Media::Timecode &tc) const;
    //! The end a time past the period's end moves it to while autoExtend is on
    //! (the time plus 30 seconds), or an invalid time when it stays.
    Media::Timecode extendedEnd(const Media::Timecode &tc) const;
    // Takes 64 bits while timecodeToFrame returns int, so a round trip is limited to the int
    // range.
    Media::Timecode frameToTimecode(qint64 frame) const;
    //! Frames of the period (its duration as the slider counts it), 2000 without one.
    qint64 frames() const;
    qint64 frameCount() const;
    void layoutForView(int width, int height);
    // Changes nothing itself: the caller has to apply the returned factor.
    double limitedZoom(double factor) const;
    void zoomAround(double factor, double anchorFrame);
    void zoomFromLeft(double factor, double leftFrame);
    void updateWindow();
    void applyViewGeometry(int width, int height);
    int snapFrame(const Mark *mark, int frame) const;
    void moveMark(Mark *mark, int delta);
    void resetMarks();
    void removeMarks(const QList<int> &kinds);
    //! Tells the hub which marker the pointer is over (-1: none), when that changes.
    void setMarkerUnderPointer(int id);
    //! Forgets a marker that goes away while the pointer is over it.
    void dropMarkerUnderPointer(const Mark *mark);
    Mark *markerById(int id) const;
    Mark *firstSelectedMark() const;
    QList<Mark *> marksOfKind(int kind) const;
    double pixelsPerFrame() const;
    //! Moves the slider so that a frame sits at view x 0, or to 0 for a negative frame.
    void scrollToFrame(double leftFrame);
    void startResizeAnimation(int firstFrame, int lastFrame, double target);

    QPixmap markerPixmap(const QColor &colour, bool big);
    QPixmap tinted(QHash<uint, QPixmap> &cache, const QPixmap &handle, const QColor &colour);
    // Handle and cache are passed together because tints made from a former pixmap do not match a
    // new one.
    void setRangeHandle(QPixmap &handle, QHash<uint, QPixmap> &cache, const QPixmap &pixmap);
    QPixmap inPixmap(const QColor &colour, bool selected);
    QPixmap outPixmap(const QColor &colour, bool selected);

public slots:
    void openMarkerEditor();
    void onMarkerEditorClosed();
    void cycleMarkerColour(Mark *mark);
    void onResizeAnimValueChanged(const QVariant &scale);

public:
    TimelineSlider *q;
    QPixmap trimInHandle, trimOutHandle, inHandle, outHandle, markerHandle, markerHandleBig, markerHandleBlack,
        markerHandleBlackBig;
    // The list does not own its marks. Whatever deletes one must also clear any other pointer to
    // it, such as playHead, trimInMark, trimOutMark or pendingInMarker.
    QList<Mark *> marks;
    Media::TimecodePeriod period;
    Media::Timecode trimInTime, trimOutTime;
    int height = 55;
    // In frames, so it depends on the zoom: a handle 9 pixels wide covers 18 frames at 0.5 pixels
    // per frame, but 3 frames at 3.
    double margin = 0.0;
    int handleHeight = 9;
    int handleWidth = 9;
    int rulerHeight = 27;
    Mark *playHead = nullptr;
    Mark *trimInMark = nullptr;
    Mark *trimOutMark = nullptr;
    bool markersEnabled = true;
    bool markersShown = true;
    bool trimVisible = false;
    bool regionsVisible = false;
    QHash<uint, QPixmap> markerCache, inCache, outCache;
    bool readOnly = false;
    int frameStep = 0, secondStep = 0, minuteStep = 0;
    TimecodeLabel *startLabel = nullptr;
    TimecodeLabel *endLabel = nullptr;
    QGraphicsRectItem *rubberBand = nullptr;
    // Owned by the slider item, which deletes its transformations.
    QGraphicsScale *scale = nullptr;
    ScrollBar *scrollBar = nullptr;
    Mark *pendingInMarker = nullptr;
    // An id rather than a pointer, so it can still be compared after the mark is deleted.
    int markerUnderPointer = -1;
    QTimer interactionTimer;
    bool additiveSelection = false;
    QList<int> selectedEntryIds;
    bool entryDragActive = false;
    // For example, with the period ending at 00:10:00:00, a mark at 00:10:05:00 moves the end to
    // 00:10:35:00.
    bool autoExtend = false;
    // Goes null by itself when the view is destroyed, unlike the raw pointers in this class.
    QPointer<QGraphicsView> filteredView;
};

class ScrollBar : public QGraphicsItem
{
public:
    ScrollBar(TimelineSlider *slider, TimelineSlider::TimelineSliderPrivate *d);
    ~ScrollBar() override;

    void setRange(double start, double end);
    double start() const { return m_start; }
    double end() const { return m_end; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    // Qt sends the matching move and release events here only if the press was accepted.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

private:
    void moveWindowTo(double start);

    TimelineSlider *m_slider;
    TimelineSlider::TimelineSliderPrivate *d;
    // The initial window lies before frame 0, so it differs from any window that starts at 0 or
    // later.
    double m_start = -1.0;
    double m_end = 0.0;
    bool m_hovered = false;
    double m_velocity = 0.0;
    bool m_pageJump = false;
};

class TimecodeLabel : public QGraphicsItem
{
public:
    TimecodeLabel(Qt::Alignment alignment, TimelineSlider *slider, TimelineSlider::TimelineSliderPrivate *d);

    void setTimecode(const Media::Timecode &tc);
    Media::Timecode timecode() const { return m_timecode; }
    QString text() const;

    // shape() is not overridden, so this rectangle is also the area that takes mouse presses. Call
    // prepareGeometryChange() before anything that alters it, or the scene's index goes stale.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Qt::Alignment m_alignment;
    Media::Timecode m_timecode;
    TimelineSlider *m_slider;
    TimelineSlider::TimelineSliderPrivate *d;
};
