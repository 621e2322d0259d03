/*
 * Declares the one item class behind every kind of mark, told apart by a number given at
 * construction. The start frame is the item's own x position and only the end is stored, so moving
 * the item alone changes the length of its span. The setters just store their values; redrawing
 * and telling the scene of a new area are left to refreshGeometry().
 */
#pragma once

#include "preview/timelineslider.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPixmap>

//! One thing on the timeline besides its ruler: a marker or log entry, the play
//! head, a trim point, a sequence entry or a capture region.
class Mark : public QGraphicsObject
{
    Q_OBJECT
public:
    enum Kind {
        Marker = 0,
        PlayHead = 1,
        TrimIn = 2,
        TrimOut = 3,
        SequenceEntry = 4,
        PrimaryRegion = 5,
        SecondaryRegion = 6,
    };

    Mark(TimelineSlider *slider, TimelineSlider::TimelineSliderPrivate *d, int kind, int frame, int endFrame);

    int kind() const { return m_kind; }
    int frame() const { return int(x()); }
    int endFrame() const { return m_endFrame; }
    void setEndFrame(int frame) { m_endFrame = frame; }
    // An end equal to the start, or -1, makes the mark a single point.
    bool hasRange() const { return m_endFrame > int(x()); }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour) { m_colour = colour; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    QPixmap thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QPixmap &thumbnail) { m_thumbnail = thumbnail; }
    // Counts of frames by which an entry can still grow at its head and tail; dragging an edge is
    // limited by them.
    void setHandles(int head, int tail)
    {
        m_headHandle = head;
        m_tailHandle = tail;
    }
    int headHandle() const { return m_headHandle; }
    int tailHandle() const { return m_tailHandle; }

    //! Announces a change of the area the mark covers (range, selection, zoom).
    void refreshGeometry()
    {
        prepareGeometryChange();
        update();
    }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slotToolTipTimerTimeout();
    void slotInteractionTimerTimeout();
    void slotZoomViewTimerTimeout();

protected:
    bool sceneEvent(QEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    //! Pixels of one frame on the scene at the slider's current zoom.
    double pixelsPerFrame() const;
    QPixmap markerImage() const;
    Mark *neighbour(int step) const;

    TimelineSlider *m_slider;
    // The slider's private state, shared by its marks: zoom, pictures, trim points and the
    // interaction timer.
    TimelineSlider::TimelineSliderPrivate *d;
    // Counted as part of the span for entries and regions, but not for a marker's range.
    int m_endFrame = -1;
    int m_kind;
    QColor m_colour = Qt::green;
    QString m_comment;
    // Filled for markers and trim points only, and null for the other kinds.
    QPixmap m_handle;
    QPixmap m_thumbnail;
    // -1 until setId() is called; the same number tells the slider that no marker is under the
    // pointer.
    int m_id = -1;
    bool m_dragEnd = false;
    bool m_startEdgeGrab = false;
    // Scene distance from the grabbed edge to the pointer at the press.
    double m_pressOffset = 0.0;
    int m_headHandle = 0;
    int m_tailHandle = 0;
    // Scene distance dragged since an entry's edge last moved by a whole frame.
    double m_dragAccumX = 0.0;
    double m_dragAccumY = 0.0;
    bool m_moved = false;
};
