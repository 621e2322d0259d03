#pragma once

#include "preview/abstracttimelineinterface.h"

#include <QPixmap>

class QGraphicsScene;
class QGraphicsView;

//! The strip under the picture: play head, markers and log entries, trim
//! points, sequence entries and capture regions over a ruler, zoomable and
//! scrollable. Item x is the frame offset from the period's start.
class TimelineSlider : public AbstractTimelineInterface
{
    Q_OBJECT
    Q_PROPERTY(QPixmap inHandle READ inHandle WRITE setInHandle)
    Q_PROPERTY(QPixmap outHandle READ outHandle WRITE setOutHandle)
    Q_PROPERTY(QPixmap markerHandle READ markerHandle WRITE setMarkerHandle)
public:
    explicit TimelineSlider(QGraphicsScene *scene = nullptr, QGraphicsItem *parent = nullptr);
    ~TimelineSlider() override;

    QPixmap inHandle() const;
    void setInHandle(const QPixmap &pixmap);
    QPixmap outHandle() const;
    void setOutHandle(const QPixmap &pixmap);
    QPixmap markerHandle() const;
    void setMarkerHandle(const QPixmap &pixmap);

    bool eventFilter(QObject *watched, QEvent *event) override;

    double zoom() const override;
    void setZoom(double factor) override;
    bool autoExtend() const override;
    void setAutoExtend(bool on) override;
    void setCurrentTimecode(Media::Timecode tc) override;
    void setPeriod(Media::TimecodePeriod period) override;
    void addMarker(int id, Media::Timecode in, Media::Timecode out, QImage thumbnail, QString comment,
                   QColor colour) override;
    void removeMarker(int id) override;
    void updateMarker(int id, QString comment, QColor colour) override;
    void updateMarker(int id, Media::Timecode in, Media::Timecode out, QImage thumbnail, QString comment,
                      QColor colour) override;
    void setMarkersEnabled(bool on) override;
    bool markersShown() const override;
    void setMarkersShown(bool on) override;
    void clearMarkers() override;
    void selectMarker(int id) override;
    int selectedMarker() const override;
    void setTrimIn(Media::Timecode tc) override;
    Media::Timecode trimIn() const override;
    void setTrimOut(Media::Timecode tc) override;
    Media::Timecode trimOut() const override;
    void setTrim(Media::Timecode in, Media::Timecode out) override;
    void setTrimVisible(bool visible) override;
    void setRegionsVisible(bool visible) override;
    void setSequenceEntries(const QList<SequenceEntrySpan *> &spans, const QList<QImage> &thumbnails,
                            bool updateOnly) override;
    void setSelectedSequenceEntries(const QList<int> &ids) override;
    QList<int> selectedSequenceEntries() const override;
    void setRegions(const QList<Media::TimecodePeriod> &primary,
                    const QList<Media::TimecodePeriod> &secondary) override;
    void setReadOnly(bool readOnly) override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Read-outs for the owner and for checks of the geometry.
    Media::TimecodePeriod period() const;
    //! The play head's frame; -1 when no time is shown.
    int currentFrame() const;
    //! The slider frame shown at an x of the view, and the view x of a frame.
    double frameAtViewX(double x) const;
    double viewXOfFrame(double frame) const;
    //! The ruler's step: exactly one is non-zero, or none when there are no ticks.
    int frameStep() const;
    int secondStep() const;
    int minuteStep() const;
    //! handleWidth in frames at the current zoom.
    double margin() const;
    //! The scroll bar's visible window in frames, and whether it shows.
    QPair<double, double> visibleWindow() const;
    bool scrollBarVisible() const;
    //! Frame of a timecode in this slider's period (-1 for an invalid one).
    int frameOf(const Media::Timecode &tc) const;

    class TimelineSliderPrivate;

protected:
    bool sceneEvent(QEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

private:
    //! With autoExtend on, moves the end past a mark logged after it.
    void extendToCover(const Media::Timecode &in, const Media::Timecode &out);

    friend class Mark;
    friend class ScrollBar;
    TimelineSliderPrivate *d;
};
