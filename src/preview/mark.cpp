/*
 * Draws the marks of a timeline and turns pointer input on them into signals of the slider. A
 * mark's x position is its frame number, so spans are stored in frames and multiplied by the
 * pixels per frame whenever they are painted, measured or hit-tested. A press decides which part
 * is grabbed and connects the timer shared through d; moves then shift the mark, its end or a cut
 * between entries. Markers, trim points and the play head announce their new place when that timer
 * fires or the button is released, while sequence entries signal every whole frame at once.
 */
#include "preview/mark.h"

#include "preview/timelineslider_p.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTimer>

Mark::Mark(TimelineSlider *slider, TimelineSlider::TimelineSliderPrivate *d, int kind, int frame, int endFrame)
    : QGraphicsObject(slider), m_slider(slider), d(d), m_endFrame(endFrame), m_kind(kind)
{
    // The position is the frame itself in the slider's coordinates; a negative one stands for a
    // mark that is not set, which paint() skips.
    setPos(frame, 0);
    setFlag(ItemIsSelectable);
    // The play head scales with the slider, so one unit of its own coordinates is one frame. The
    // other kinds draw in unscaled pixels and must multiply frames by pixelsPerFrame() themselves.
    if (kind != PlayHead)
        setFlag(ItemIgnoresTransformations);
    switch (kind) {
    case Marker:
        m_handle = d->inHandle;
        setAcceptHoverEvents(true);
        setZValue(0);
        break;
    case PlayHead:
        setAcceptHoverEvents(true);
        setZValue(0);
        break;
    case TrimIn:
        m_handle = d->trimInHandle;
        break;
    case TrimOut:
        m_handle = d->trimOutHandle;
        break;
    case SequenceEntry: {
        m_colour = QColor(128, 128, 0);
        QPixmap thumbnail(32, 24);
        thumbnail.fill(m_colour);
        m_thumbnail = thumbnail;
        setZValue(-2);
        break;
    }
    case PrimaryRegion:
        setZValue(-1);
        break;
    case SecondaryRegion:
        setZValue(-2);
        break;
    default:
        break;
    }
}

// The lower bound keeps the divisor in mouseMoveEvent() above zero when the slider reports a zoom
// of nothing.
double Mark::pixelsPerFrame() const { return qMax(1e-9, d->pixelsPerFrame()); }

QPixmap Mark::markerImage() const { return d->markerPixmap(m_colour, isSelected()); }

// Steps through the entries in the order marksOfKind() lists them and gives null past either end.
// The test of index matters for a mark that is not listed: -1 with a step of 1 would otherwise
// give the first entry.
Mark *Mark::neighbour(int step) const
{
    const QList<Mark *> entries = d->marksOfKind(SequenceEntry);
    const int index = entries.indexOf(const_cast<Mark *>(this));
    const int other = index + step;
    return index >= 0 && other >= 0 && other < entries.size() ? entries.at(other) : nullptr;
}

QRectF Mark::boundingRect() const
{
    const double ppf = pixelsPerFrame();
    const int ruler = d->rulerHeight;
    switch (m_kind) {
    case Marker: {
        if (hasRange()) {
            const QPixmap in = d->inPixmap(m_colour, isSelected());
            const QPixmap out = d->outPixmap(m_colour, isSelected());
            // A marker's range runs to the start of its end frame: from 100 to 150 at 2 pixels a
            // frame it is 100 pixels long. The in picture lies left of it and the out picture
            // right of it, so the rectangle is wider by both.
            const double end = (m_endFrame - x()) * ppf;
            const double h = qMax(in.height(), out.height());
            return QRectF(-in.width(), ruler - h, in.width() + end + out.width(), h + 1);
        }
        const QPixmap image = markerImage();
        const double w = image.width(), h = image.height();
        return QRectF(-w / 2 - 1, ruler - 1, w + 2, h + 4);
    }
    case PlayHead:
        return QRectF(0, ruler - 5, 1, 19);
    case TrimIn:
        return QRectF(-m_handle.width(), ruler - m_handle.height(), m_handle.width(), m_handle.height() + 1);
    case TrimOut:
        return QRectF(0, ruler - m_handle.height(), m_handle.width(), m_handle.height() + 1);
    case SequenceEntry: {
        if (x() < 0)
            return QRectF();
        double left = 0;
        // The end frame of an entry belongs to it, hence the one added: frames 10 to 19 at 4
        // pixels a frame are (19 + 1 - 10) * 4 = 40 pixels.
        double right = (m_endFrame + 1 - x()) * ppf;
        // The handles are painted only on a selected entry, so the covered area depends on the
        // selection as well as on zoom and range.
        if (isSelected()) {
            left -= m_headHandle * ppf + m_thumbnail.width();
            right += m_tailHandle * ppf;
        }
        return QRectF(left, 0, right - left, d->height);
    }
    case PrimaryRegion:
    case SecondaryRegion:
        // Hidden or unset regions cover nothing, which also keeps them from being hit.
        if (!d->regionsVisible || x() < 0)
            return QRectF();
        return QRectF(0, ruler - 4, (m_endFrame + 1 - x()) * ppf, 3);
    default:
        return QRectF();
    }
}

void Mark::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (x() < 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double ppf = pixelsPerFrame();
    const int ruler = d->rulerHeight;
    switch (m_kind) {
    case Marker: {
        painter->setOpacity(isSelected() ? 1.0 : 0.5);
        if (!hasRange()) {
            const QPixmap image = markerImage();
            painter->drawPixmap(QPointF(-image.width() / 2.0, ruler), image);
            if (!m_thumbnail.isNull() && isSelected())
                painter->drawPixmap(QPointF(-m_thumbnail.width() - image.width() / 2.0, ruler + image.height()),
                                    m_thumbnail);
        } else {
            // The two pictures stand outside the range, the in picture ending at the start and the
            // out picture beginning at the end, and a bar 5 pixels high joins them.
            const QPixmap in = d->inPixmap(m_colour, isSelected());
            const QPixmap out = d->outPixmap(m_colour, isSelected());
            const double end = (m_endFrame - x()) * ppf;
            painter->drawPixmap(QPointF(-in.width(), ruler - in.height()), in);
            painter->drawPixmap(QPointF(end, ruler - out.height()), out);
            painter->setPen(m_colour);
            painter->setBrush(m_colour);
            painter->drawRect(QRectF(0, ruler - in.height(), end, 5));
        }
        break;
    }
    case PlayHead: {
        // The block is one frame wide and grows with the zoom. When frames are narrower than a
        // pixel it all but vanishes, and the line drawn over it keeps the play head visible.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setOpacity(0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::red);
        painter->drawRect(QRectF(0, ruler - 5, 1, 19));
        painter->setOpacity(1.0);
        QPen line(Qt::red, 1);
        // This item is scaled by the slider, so only a cosmetic pen stays one pixel wide at every
        // zoom.
        line.setCosmetic(true);
        painter->setPen(line);
        painter->drawLine(QPointF(0, ruler - 5), QPointF(0, ruler + 14));
        break;
    }
    case TrimIn:
        // The trim in handle lies left of its frame and the trim out handle right of its own, so
        // the two do not cover the span between them.
        painter->drawPixmap(QPointF(-m_handle.width(), ruler - m_handle.height()), m_handle);
        break;
    case TrimOut:
        painter->drawPixmap(QPointF(0, ruler - m_handle.height()), m_handle);
        break;
    case SequenceEntry: {
        const double width = (m_endFrame + 1 - x()) * ppf;
        if (!isSelected()) {
            painter->setOpacity(0.7);
            painter->fillRect(QRectF(0, ruler - 4.5, width, 9), QColor(80, 80, 80));
        } else {
            painter->drawPixmap(QPointF(0, ruler - m_thumbnail.height()), m_thumbnail);
            painter->fillRect(QRectF(0, ruler - 4.5, width, 9), m_colour);
            const Mark *before = neighbour(-1);
            const Mark *after = neighbour(1);
            // A handle is painted solid when the entry on that side is selected too:
            // mouseMoveEvent() then moves both sides of the cut together.
            painter->setOpacity(before && before->isSelected() ? 1.0 : 0.7);
            painter->fillRect(QRectF(-m_headHandle * ppf, ruler - 2.5, m_headHandle * ppf, 5), m_colour);
            painter->setOpacity(after && after->isSelected() ? 1.0 : 0.7);
            painter->fillRect(QRectF(width, ruler - 2.5, m_tailHandle * ppf, 5), m_colour);
            painter->setOpacity(1.0);
            painter->setPen(QPen(QColor(32, 32, 0), 3));
            painter->drawLine(QPointF(0, ruler - 6), QPointF(0, ruler + 6));
            painter->drawLine(QPointF(width, ruler - 6), QPointF(width, ruler + 6));
        }
        painter->setOpacity(1.0);
        QPen dashed(QColor(132, 149, 41));
        dashed.setStyle(Qt::DashLine);
        painter->setPen(dashed);
        painter->drawLine(QPointF(0, (d->handleHeight - 2) / 2 + 1), QPointF(0, d->height - 5));
        break;
    }
    case PrimaryRegion:
    case SecondaryRegion: {
        if (!d->regionsVisible)
            break;
        QPen pen(m_kind == PrimaryRegion ? QColor(Qt::darkGreen) : QColor(QStringLiteral("#bb5e00")), 2);
        painter->setPen(pen);
        painter->drawLine(QPointF(0, ruler - 2), QPointF((m_endFrame + 1 - x()) * ppf, ruler - 2));
        break;
    }
    default:
        break;
    }
}

void Mark::slotToolTipTimerTimeout() {}

void Mark::slotZoomViewTimerTimeout() {}

// Announces where a drag has brought the mark. It runs from the timer while the button is held and
// directly from mouseReleaseEvent(), so one drag may announce several times.
void Mark::slotInteractionTimerTimeout()
{
    switch (m_kind) {
    case Marker:
        // A moved end is signalled here, but a moved start only leaves the mark in
        // d->pendingInMarker. m_dragEnd must therefore still hold its value from the press.
        if (m_dragEnd)
            emit m_slider->outChanged(d->frameToTimecode(m_endFrame), m_id);
        else
            d->pendingInMarker = this;
        break;
    case TrimIn:
        d->trimInTime = d->frameToTimecode(int(x()));
        emit m_slider->trimInChanged(d->trimInTime);
        break;
    case TrimOut:
        d->trimOutTime = d->frameToTimecode(int(x()));
        emit m_slider->trimOutChanged(d->trimOutTime);
        break;
    default:
        break;
    }
    // The current time follows the edge being dragged, which for a marker's end is not the item's
    // position.
    const int frame = (m_kind == Marker && m_dragEnd) ? m_endFrame : int(x());
    emit m_slider->currentChanged(d->frameToTimecode(frame));
}

bool Mark::sceneEvent(QEvent *event) { return QGraphicsObject::sceneEvent(event); }

void Mark::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    event->accept();
    if (m_kind == Marker)
        d->setMarkerUnderPointer(m_id);
}

// Shows the resize cursor where a selected marker or entry can be grabbed; an unselected one keeps
// the arrow.
void Mark::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const double px = event->pos().x();
    const double ppf = pixelsPerFrame();
    bool resize = false;
    if (m_kind == Marker && isSelected()) {
        const double end = (m_endFrame - x()) * ppf;
        // The thumbnail hangs to the left of the marker, so its width counts as part of the
        // start's grab area: 32 pixels wide, it reaches from -32 to 10.
        const double w = m_thumbnail.isNull() ? 10 : m_thumbnail.width();
        resize = (hasRange() && qAbs(px - end) <= 10) || (px >= -w && px <= 10);
    } else if (m_kind == SequenceEntry && isSelected()) {
        const double end = (m_endFrame + 1 - x()) * ppf;
        resize = qAbs(px) <= 10 || qAbs(px - end) <= 10;
    }
    setCursor(resize ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void Mark::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::ArrowCursor);
    // Cleared only while this marker is still the one noted, so that a neighbour the pointer has
    // already entered is not wiped out.
    if (m_kind == Marker && d->markerUnderPointer == m_id)
        d->setMarkerUnderPointer(-1);
}

void Mark::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const double markScene = m_slider->mapToScene(QPointF(x(), 0)).x();
    // The distance from the mark to the pointer is kept so that the mark does not jump to the
    // pointer on the first move: pressed at 206 with the mark at 200, a move to 226 places it at
    // 220.
    m_pressOffset = event->scenePos().x() - markScene;
    m_dragAccumX = m_dragAccumY = 0;
    m_dragEnd = false;
    m_startEdgeGrab = false;
    m_moved = false;
    const double px = event->pos().x();
    const double ppf = pixelsPerFrame();
    bool taken = false;
    switch (m_kind) {
    case Marker: {
        emit m_slider->logSelected(m_id);
        emit m_slider->markerSelected(-1);
        const double w = qMax(markerImage().width(), m_thumbnail.isNull() ? 0 : m_thumbnail.width());
        // The start is tested first, so in a range shorter than about 10 pixels a press near both
        // edges takes the start.
        if (px >= -w && px <= 10) {
            taken = true;
        } else if (isSelected() && hasRange() && qAbs(px - (m_endFrame - x()) * ppf) <= 10) {
            taken = true;
            m_dragEnd = true;
            // The offset is measured again from the end, because the frame worked out from it
            // during the drag becomes the end frame.
            m_pressOffset = event->scenePos().x() - m_slider->mapToScene(QPointF(m_endFrame, 0)).x();
        }
        break;
    }
    case PlayHead:
    case TrimIn:
    case TrimOut:
        taken = true;
        break;
    case SequenceEntry:
        if (isSelected()) {
            const double end = (m_endFrame + 1 - x()) * ppf;
            // For entries the end is tested first: one less than 20 pixels wide has places within
            // reach of both edges, and there the end is taken.
            if (qAbs(px - end) <= 10) {
                taken = true;
                m_dragEnd = true;
                m_pressOffset = event->scenePos().x() - m_slider->mapToScene(QPointF(m_endFrame + 1, 0)).x();
            } else if (qAbs(px) <= 10) {
                taken = true;
                m_startEdgeGrab = true;
            }
        }
        break;
    default:
        break;
    }
    if (!taken) {
        // An ignored press goes on to the item beneath, and this mark gets no moves or release for
        // it.
        event->ignore();
        return;
    }
    if (scene())
        scene()->clearSelection();
    setSelected(true);
    // Clearing the selection has also dropped the entry before this one. Those listed in
    // d->selectedEntryIds are selected again, so that a drag of the start can move both sides of
    // the cut.
    if (m_startEdgeGrab) {
        for (Mark *entry : d->marksOfKind(SequenceEntry)) {
            if (d->selectedEntryIds.contains(entry->id()))
                entry->setSelected(true);
        }
    }
    // Connected only from press to release, since all marks share the one timer and only the
    // grabbed one may answer it. A second press before the release adds no second call.
    connect(&d->interactionTimer, &QTimer::timeout, this, &Mark::slotInteractionTimerTimeout, Qt::UniqueConnection);
    event->accept();
}

void Mark::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // A read-only timeline still lets the play head move.
    if (d->readOnly && m_kind != PlayHead)
        return;
    int frame = int(m_slider->mapFromScene(QPointF(event->scenePos().x() - m_pressOffset, 0)).x());
    if ((event->modifiers() & Qt::ShiftModifier) || (event->buttons() & Qt::RightButton))
        frame = d->snapFrame(this, frame);
    switch (m_kind) {
    case Marker:
        if (!m_dragEnd) {
            // The start stays at least one frame before the end, so a range ending at 50 can start
            // no later than 49 and dragging cannot turn it into a point.
            if (hasRange())
                frame = qMin(frame, m_endFrame - 1);
            // Without a change of frame the timer is not restarted, so its delay counts from the
            // last real step.
            if (frame == int(x()))
                return;
            setX(frame);
        } else {
            frame = qMax(frame, int(x()) + 1);
            if (frame == m_endFrame)
                return;
            // The bounding rectangle is worked out from m_endFrame, so the scene must be told
            // before the value changes; setX() does this by itself.
            prepareGeometryChange();
            m_endFrame = frame;
        }
        break;
    case SequenceEntry: {
        if (!m_dragEnd && !m_startEdgeGrab)
            return;
        // Small moves are added up until they make a whole frame: at 4 pixels a frame the first
        // move of 2 pixels gives 0 and the second gives 1.
        m_dragAccumX += event->scenePos().x() - event->lastScenePos().x();
        m_dragAccumY += event->scenePos().y() - event->lastScenePos().y();
        const double ppf = pixelsPerFrame();
        const int delta = int(m_dragAccumX / ppf);
        if (delta == 0)
            return;
        m_dragAccumX = m_dragAccumY = 0;
        d->entryDragActive = true;
        if (!m_dragEnd) {
            // A negative number in breakChanged takes frames out of a handle and a positive one
            // gives them back, so the handle's length is the limit: with 5 frames left, a drag of
            // -8 becomes -5.
            const int dh = qMax(delta, -m_headHandle);
            Mark *before = neighbour(-1);
            if (before && before->isSelected()) {
                // The entry before gets the opposite change. A drag of -3 signals -3 for this head
                // and 3 for that tail, and just one of the two signals carries true for the frame
                // to show.
                const int dt = qMin(delta, before->tailHandle());
                const bool showFrame = dh < 0;
                emit m_slider->breakChanged(dh, 0, m_id, showFrame);
                emit m_slider->breakChanged(0, -dt, before->id(), !showFrame);
            } else {
                emit m_slider->breakChanged(dh, 0, m_id, true);
            }
        } else {
            // Dragging the end to the right uses up the tail handle, so the sign is turned: a
            // delta of 3 becomes -3, limited by the frames the tail still has.
            const int dt = qMax(-delta, -m_tailHandle);
            Mark *after = neighbour(1);
            if (after && after->isSelected()) {
                const int dh = qMin(delta, after->headHandle());
                const bool showFrame = dt > 0;
                emit m_slider->breakChanged(0, dt, m_id, showFrame);
                emit m_slider->breakChanged(-dh, 0, after->id(), !showFrame);
            } else {
                emit m_slider->breakChanged(0, dt, m_id, true);
            }
        }
        event->accept();
        // Entries leave here, having signalled their change already; the timer below is not
        // started for them.
        return;
    }
    case PlayHead:
    case TrimIn:
    case TrimOut: {
        const qint64 last = d->frameCount() - 1;
        // An empty timeline has a last frame of -1; the inner qMax makes the range 0 to 0 instead
        // of one whose upper limit lies below its lower. The limit comes after snapping, so a
        // snapped frame is held to it too.
        frame = int(qBound<qint64>(0, frame, qMax<qint64>(0, last)));
        // A trim point that is set holds the other at least one frame away: with the out at 40 the
        // in stops at 39. A negative position means unset and sets no limit.
        if (m_kind == TrimIn && d->trimOutMark->x() >= 0)
            frame = qMin(frame, int(d->trimOutMark->x()) - 1);
        if (m_kind == TrimOut && d->trimInMark->x() >= 0)
            frame = qMax(frame, int(d->trimInMark->x()) + 1);
        if (frame == int(x()))
            return;
        setX(frame);
        break;
    }
    default:
        return;
    }
    m_moved = true;
    // Each step starts the delay anew, so listeners hear of the place once the pointer has rested
    // for 150 ms rather than at every frame passed.
    d->interactionTimer.start(150);
    event->accept();
    update();
}

void Mark::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    d->entryDragActive = false;
    disconnect(&d->interactionTimer, &QTimer::timeout, this, &Mark::slotInteractionTimerTimeout);
    // A timer still running means the last step is not announced yet; it is told now instead of
    // after the delay.
    if (d->interactionTimer.isActive()) {
        d->interactionTimer.stop();
        slotInteractionTimerTimeout();
    }
    // Cleared only after the call above, which reads m_dragEnd to tell the end from the start.
    m_dragEnd = false;
    m_startEdgeGrab = false;
    event->accept();
}

void Mark::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (!d->readOnly)
        d->openMarkerEditor();
    event->accept();
}
