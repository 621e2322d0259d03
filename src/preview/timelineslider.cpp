/*
 * Draws a zoomable timeline as a graphics item whose local x unit is one frame, so marks, ticks
 * and pointer positions are plain frame offsets from the start of the period. A base transform
 * fits the period to the view, a separate QGraphicsScale adds the zoom, and the item's x position
 * does the scrolling. Layout has to follow any change of period, view size or zoom, because
 * margins and tick steps are derived from the resulting scale. User input mostly leaves as
 * signals: the play head moves when a listener answers currentChanged with setCurrentTimecode.
 * Marks live in one shared list and are told apart by kind, and -1 stands for a position that is
 * not set.
 */
#include "preview/timelineslider.h"

#include "preview/mark.h"
#include "preview/markerpopup.h"
#include "preview/previewresources.h"
#include "preview/timelineslider_p.h"
#include "util/utilities.h"
#include "widgets/kelmsignals.h"
#include "widgets/markercolours.h"
#include "widgets/shortcutactions.h"

#include <QAction>
#include <QDebug>
#include <QEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// Ticks and snapping stop at this many steps a paint: a step is at least a
// pixel wide, so no view needs more.
const int maximumTicks = 20000;

// A label at a drop-frame rate that the count skips (frames 0 and 1 of most
// minutes) moves to the first label that exists.
Media::Timecode labelAt(int hours, int minutes, int seconds, int frames, const Media::FrameRate &rate)
{
    return Media::Timecode(hours, minutes, seconds, frames, rate).existingLabel();
}

} // namespace

// ---------------------------------------------------------------------------
// Private part

TimelineSlider::TimelineSliderPrivate::TimelineSliderPrivate(TimelineSlider *slider) : QObject(), q(slider)
{
    // The resources have to be registered before the first ":/style" pixmap is read, since a
    // pixmap from an unregistered resource loads as null.
    PreviewResources::initPreviewResources();
    trimInHandle = QPixmap(QStringLiteral(":/style/mark-in-handle"));
    trimOutHandle = QPixmap(QStringLiteral(":/style/mark-out-handle"));
    inHandle = QPixmap(QStringLiteral(":/style/in-handle"));
    outHandle = QPixmap(QStringLiteral(":/style/out-handle"));
    markerHandle = QPixmap(QStringLiteral(":/style/marker-handle"));
    markerHandleBig = QPixmap(QStringLiteral(":/style/marker-handle-big"));
    markerHandleBlack = QPixmap(QStringLiteral(":/style/marker-handle-black"));
    markerHandleBlackBig = QPixmap(QStringLiteral(":/style/marker-handle-black-big"));
    interactionTimer.setSingleShot(true);
    interactionTimer.setInterval(150);
    // The helpers are handed this object directly because the slider's own d pointer is not
    // assigned until this constructor has returned.
    startLabel = new TimecodeLabel(Qt::AlignLeft | Qt::AlignBottom, slider, this);
    endLabel = new TimecodeLabel(Qt::AlignRight | Qt::AlignBottom, slider, this);
    // The bar gets no parent item, unlike the labels, so zooming and scrolling the slider does not
    // move it. The slider's constructor puts it into the scene.
    scrollBar = new ScrollBar(slider, this);
    resetMarks();
}

TimelineSlider::TimelineSliderPrivate::~TimelineSliderPrivate() = default;

// Layout and painting work for the first view of the scene. The result is null while there is no
// scene or no view, and callers then skip the work that needs a viewport size.
QGraphicsView *TimelineSlider::TimelineSliderPrivate::view() const
{
    QGraphicsScene *scene = q->scene();
    if (!scene || scene->views().isEmpty())
        return nullptr;
    return scene->views().first();
}

// Counts frames from the start of the period: at 25 fps a time two seconds after the start gives
// 50. A time or period without a frame rate gives -1, and a negative distance is clamped to the
// same -1, so the result can go straight into a mark as "not shown". The upper clamp keeps the
// cast to int from overflowing.
int TimelineSlider::TimelineSliderPrivate::timecodeToFrame(const Media::Timecode &tc) const
{
    if (tc.frameRate().isNull() || period.start().frameRate().isNull())
        return -1;
    const qint64 frames = Media::TimecodePeriod::framesBetween(period.start(), tc);
    return int(qBound<qint64>(-1, frames, std::numeric_limits<int>::max()));
}

// Gives a new period end 30 seconds after the time, or an invalid timecode when the period is to
// stay as it is. Callers test isValid() and pass the end to setPeriod.
Media::Timecode TimelineSlider::TimelineSliderPrivate::extendedEnd(const Media::Timecode &tc) const
{
    if (!tc.isValid() || !autoExtend || !period.isValid() || period.contains(tc)
        || Media::Timecode::compare(period.end(), tc) <= 0)
        return {};
    return tc + Media::Timecode(0, 0, 30, 0, tc.frameRate());
}

// A frame outside the period is logged but still converted, so the result may lie outside the
// period. The check lets frameCount() itself through without a warning, one past the last frame.
Media::Timecode TimelineSlider::TimelineSliderPrivate::frameToTimecode(qint64 frame) const
{
    if (frame < 0)
        qWarning() << "invalid timeline frame" << frame;
    else if (frame > period.frameCount())
        qWarning() << "invalid timeline frame" << frame;
    return Media::Timecode::fromFrames(period.start().frames() + frame, period.start().frameRate());
}

// The distance from the first to the last frame, which is the x of the last frame. The fallback of
// 2000 gives the layout a width to work with before a period is set.
qint64 TimelineSlider::TimelineSliderPrivate::frames() const
{
    return period.isValid() ? period.duration() : 2000;
}

// The number of frames with both ends counted, hence 2001 here against 2000 in frames(). Use this
// one for limits and the other for positions.
qint64 TimelineSlider::TimelineSliderPrivate::frameCount() const
{
    return period.isValid() ? period.frameCount() : 2001;
}

// As one local unit is one frame, the horizontal scale of the scene transform is the pixel width
// of a frame, with the fit to the view and the zoom both included.
double TimelineSlider::TimelineSliderPrivate::pixelsPerFrame() const
{
    return q->sceneTransform().m11();
}

void TimelineSlider::TimelineSliderPrivate::layoutForView(int width, int viewHeight)
{
    // boundingRect() is built from height and margin, which change below, so the scene has to be
    // told first.
    q->prepareGeometryChange();
    height = viewHeight - qRound(q->y());
    handleHeight = qMax(9, qMax(trimInHandle.height(), trimOutHandle.height()));
    handleWidth = qMax(9, qMax(trimInHandle.width(), trimOutHandle.width()));
    rulerHeight = 27;
    // A one-frame period still spans the view.
    const double span = double(qMax<qint64>(1, frames()));
    // Leaves room for one handle at either side. With a view 1018 pixels wide, handles of 9 and a
    // duration of 500, sx is (1018 - 18) / 500 = 2 pixels a frame, and at zoom 1 frame 0 sits at x
    // 9 and frame 500 at x 1009. The lower limit keeps the transform invertible in a view narrower
    // than two handles.
    const double sx = qMax(1e-9, double(width - 2 * handleWidth) / span);
    q->setTransform(QTransform(sx, 0, 0, 1, handleWidth, 0));
    // The handle width turned into frames, 9 / 2 = 4.5 in the example above. It has to come after
    // setTransform, because pixelsPerFrame() reads the new scale.
    margin = handleWidth / qMax(1e-12, pixelsPerFrame());

    // At most one of the three steps ends up non-zero, and painting and snapping pick their unit
    // by that. If all stay zero, a minute is less than a pixel wide and there are no ticks.
    frameStep = secondStep = minuteStep = 0;
    const double left = q->mapFromScene(QPointF(0, 0)).x();
    const double right = q->mapFromScene(QPointF(width, 0)).x();
    const double visible = qMax(1e-9, right - left);
    const double ppf = width / visible;
    const double fps = period.start().frameRate().isValid() ? period.start().frameRate().nominalFps() : 25;
    // The thresholds keep neighbouring ticks at least 4 pixels apart: at 2 pixels a frame the step
    // is 2 frames.
    if (ppf >= 5)
        frameStep = 1;
    else if (ppf >= 2)
        frameStep = 2;
    else if (ppf >= 1)
        frameStep = 5;
    else {
        // The same choice in seconds. At 25 fps and 0.1 pixels a frame a second takes 2.5 pixels,
        // so the step is 2 seconds and ticks stand 5 pixels apart.
        const double pps = width / (visible / fps);
        if (pps >= 5)
            secondStep = 1;
        else if (pps >= 2)
            secondStep = 2;
        else if (pps >= 1)
            secondStep = 5;
        else if (pps >= 0.5)
            secondStep = 10;
        else if (pps >= 0.25)
            secondStep = 20;
        else {
            const double ppm = width / (visible / fps / 60.0);
            if (ppm >= 5)
                minuteStep = 1;
            else if (ppm >= 2)
                minuteStep = 2;
            else if (ppm >= 1)
                minuteStep = 5;
        }
    }
    // Label positions are in frames like everything else on the slider, so they depend on the
    // margin just computed and have to be set again after each change of scale.
    startLabel->setPos(-margin, -1);
    endLabel->setPos(double(frames()) + margin, -1);
    for (Mark *mark : qAsConst(marks))
        mark->refreshGeometry();
    q->update();
}

// Passes the visible frame range to the scroll bar. An edge that reaches the start or end of the
// period is moved one frame beyond it, to -1 or frameCount() + 1, the same limits that setRange
// and moveWindowTo use for a window resting against an end.
void TimelineSlider::TimelineSliderPrivate::updateWindow()
{
    QGraphicsView *v = view();
    if (!v)
        return;
    const int width = v->viewport()->width();
    double left = q->mapFromScene(QPointF(0, 0)).x();
    double right = q->mapFromScene(QPointF(width, 0)).x();
    if (left <= 0)
        left = -1;
    if (right >= frameCount())
        right = frameCount() + 1;
    scrollBar->setRange(left, right);
}

double TimelineSlider::TimelineSliderPrivate::limitedZoom(double factor) const
{
    // At most 20 pixels a frame, and never narrower than the whole period.
    const double p = pixelsPerFrame();
    // p / current is the width of a frame at zoom 1. At zoom 2 with 4 pixels a frame that is 2, so
    // a factor of 15 would give 30 pixels and is cut to 2 * 20 / 4 = 10.
    const double current = scale->xScale();
    if (p > 0 && p / current * factor > 20)
        factor = current * 20 / p;
    // The lower limit is applied last and wins: a very short period that already has more than 20
    // pixels a frame at zoom 1 stays at zoom 1.
    return qMax(1.0, factor);
}

// Zooms so that the anchor frame keeps its place on screen. The factor goes through limitedZoom,
// so callers may pass any target.
void TimelineSlider::TimelineSliderPrivate::zoomAround(double factor, double anchorFrame)
{
    QGraphicsView *v = view();
    factor = limitedZoom(factor);
    double a = qMin(anchorFrame, double(frameCount()));
    if (!(a > 0))
        a = 0;
    // The anchor's scene position is taken before and after the scale changes, and the item is
    // shifted by the difference. Reading it after setXScale alone would lose the place to return
    // to.
    const double anchorScene = q->mapToScene(QPointF(a, 0)).x();
    scale->setXScale(factor);
    const double moved = q->mapToScene(QPointF(a, 0)).x();
    double x = q->x() + anchorScene - moved;
    // A positive x would open a gap before the first frame, and at zoom 1 the whole period fits,
    // so both cases go back to 0.
    if (x > 0 || qFuzzyCompare(factor, 1.0))
        x = 0;
    q->setX(x);
    // Comes after the zoom and the shift, because margins and tick steps are read from the final
    // transform. The scroll bar is updated last for the same reason.
    if (v)
        layoutForView(v->viewport()->width(), v->viewport()->height());
    updateWindow();
}

// Shifts the item so that the given frame lands on scene x 0. A negative frame means the very
// start including the left margin, which is what setZoom and moveWindowTo ask for with -1.
void TimelineSlider::TimelineSliderPrivate::scrollToFrame(double leftFrame)
{
    if (leftFrame < 0) {
        q->setX(0);
        return;
    }
    const double sceneX = q->mapToScene(QPointF(leftFrame, 0)).x();
    q->setX(q->x() - sceneX);
}

void TimelineSlider::TimelineSliderPrivate::zoomFromLeft(double factor, double leftFrame)
{
    QGraphicsView *v = view();
    factor = limitedZoom(factor);
    scale->setXScale(factor);
    // Has to follow setXScale, since scrollToFrame measures the frame's position at the current
    // zoom.
    scrollToFrame(leftFrame);
    if (v)
        layoutForView(v->viewport()->width(), v->viewport()->height());
    updateWindow();
}

void TimelineSlider::TimelineSliderPrivate::applyViewGeometry(int width, int viewHeight)
{
    QGraphicsView *v = view();
    // With a scene rectangle as large as the viewport the view has nothing to scroll itself, and
    // scene x equals view x, which frameAtViewX and viewXOfFrame rely on.
    if (v && v->scene())
        v->scene()->setSceneRect(0, 0, width, viewHeight);
    const double span = double(qMax<qint64>(1, frames()));
    // The bar's own x unit becomes a frame too, but of the whole period across the full width and
    // without the zoom. A view of 1000 pixels and a duration of 500 gives 2 pixels a frame.
    scrollBar->setTransform(QTransform::fromScale(width / span, 1));
    scrollBar->setPos(0, viewHeight - 5);
}

// Rounds a frame down to the tick before it, using the steps last chosen by layoutForView. The
// frame comes back unchanged when there are no ticks or no frame rate.
int TimelineSlider::TimelineSliderPrivate::snapFrame(const Mark *mark, int frame) const
{
    if (!frameStep && !secondStep && !minuteStep)
        return frame;
    const Media::FrameRate rate = period.start().frameRate();
    if (rate.isNull())
        return frame;
    // Rounding is done on the time label, not on the offset, so that snapping meets the drawn
    // ticks. With a period from 00:00:00:00 at 25 fps, frame 137 is 00:00:05:12; a 2 second step
    // makes it 00:00:04:00, frame 100.
    Media::Timecode t = frameToTimecode(qMax(0, frame));
    if (frameStep)
        t = labelAt(t.hours(), t.minutes(), t.seconds(), t.frame() - t.frame() % frameStep, rate);
    else if (secondStep)
        t = labelAt(t.hours(), t.minutes(), t.seconds() - t.seconds() % secondStep, 0, rate);
    else
        t = labelAt(t.hours(), t.minutes() - t.minutes() % minuteStep, 0, 0, rate);
    // A trim-out point on a second or minute tick goes one step back from it, so the range ends
    // just before the tick and not on its first frame.
    if (mark == trimOutMark && (secondStep || minuteStep))
        t = t - 1;
    if (period.contains(t))
        return int(Media::TimecodePeriod::framesBetween(period.start(), t));
    // Before the start of the period snaps to its first frame, past it to its end.
    const qint64 before = Media::TimecodePeriod::framesBetween(t, period.start());
    const qint64 after = Media::TimecodePeriod::framesBetween(period.end(), t);
    return before <= after ? 0 : int(qMin<qint64>(frameCount(), std::numeric_limits<int>::max()));
}

// Moves a mark by a number of frames and reports the new time. Arrow keys use it for the selected
// mark and the wheel for the play head.
void TimelineSlider::TimelineSliderPrivate::moveMark(Mark *mark, int delta)
{
    if (!mark)
        return;
    const int target = int(mark->x() + delta);
    if (target == int(mark->x()))
        return;
    // A read-only timeline can still be played through, so the play head is exempt.
    if (readOnly && mark != playHead)
        return;
    switch (mark->kind()) {
    case Mark::Marker:
        mark->setX(target);
        // The end has to stay behind the start. A marker from 100 to 101 moved by 12 starts at
        // 112, so its end is pushed to 113 and reported at once.
        if (mark->endFrame() <= target) {
            mark->setEndFrame(target + 1);
            emit q->outChanged(frameToTimecode(target + 1), mark->id());
        }
        // The new in point is not reported here. setCurrentTimecode emits inChanged for this
        // marker once the play head has moved in answer to the currentChanged below.
        pendingInMarker = mark;
        break;
    case Mark::TrimIn:
        mark->setX(target);
        trimInTime = frameToTimecode(target);
        emit q->trimInChanged(trimInTime);
        break;
    case Mark::TrimOut:
        mark->setX(target);
        trimOutTime = frameToTimecode(target);
        emit q->trimOutChanged(trimOutTime);
        break;
    // The play head is not moved here: it follows when a listener passes the time to
    // setCurrentTimecode.
    case Mark::PlayHead:
        break;
    default:
        return;
    }
    emit q->currentChanged(frameToTimecode(target));
    q->update();
}

// Creates the three marks that stay for the life of the slider. The play head starts at frame 0,
// and the trim marks at -1, meaning not set.
void TimelineSlider::TimelineSliderPrivate::resetMarks()
{
    playHead = new Mark(q, this, Mark::PlayHead, 0, -1);
    trimInMark = new Mark(q, this, Mark::TrimIn, -1, -1);
    trimOutMark = new Mark(q, this, Mark::TrimOut, -1, -1);
    trimInMark->setVisible(trimVisible);
    trimOutMark->setVisible(trimVisible);
    // The play head goes in first and later marks are appended, so firstSelectedMark() finds a
    // selected play head before any other selected mark.
    marks << playHead << trimInMark << trimOutMark;
}

// Deletes the marks of the given kinds. Do not pass the play head or trim kinds: playHead,
// trimInMark and trimOutMark would be left pointing at deleted items.
void TimelineSlider::TimelineSliderPrivate::removeMarks(const QList<int> &kinds)
{
    for (auto it = marks.begin(); it != marks.end();) {
        Mark *mark = *it;
        if (kinds.contains(mark->kind())) {
            // setCurrentTimecode would otherwise read the id of a deleted mark at the next move of
            // the play head.
            if (pendingInMarker == mark)
                pendingInMarker = nullptr;
            dropMarkerUnderPointer(mark);
            it = marks.erase(it);
            delete mark;
        } else {
            ++it;
        }
    }
    q->update();
}

// Announces the marker under the pointer, or -1 for none. Repeats are dropped, so listeners hear
// changes only.
void TimelineSlider::TimelineSliderPrivate::setMarkerUnderPointer(int id)
{
    if (id == markerUnderPointer)
        return;
    markerUnderPointer = id;
    emit KelmSignals::instance()->signalMarkerInProximity(id);
}

void TimelineSlider::TimelineSliderPrivate::dropMarkerUnderPointer(const Mark *mark)
{
    // A deleted item hears no hover leave.
    if (mark->kind() == Mark::Marker && mark->id() == markerUnderPointer)
        setMarkerUnderPointer(-1);
}

// The kind has to be compared as well as the id, because sequence entries keep their own ids in
// the same list and the numbers may coincide.
Mark *TimelineSlider::TimelineSliderPrivate::markerById(int id) const
{
    for (Mark *mark : marks) {
        if (mark->kind() == Mark::Marker && mark->id() == id)
            return mark;
    }
    return nullptr;
}

Mark *TimelineSlider::TimelineSliderPrivate::firstSelectedMark() const
{
    for (Mark *mark : marks) {
        if (mark->isSelected())
            return mark;
    }
    return nullptr;
}

QList<Mark *> TimelineSlider::TimelineSliderPrivate::marksOfKind(int kind) const
{
    QList<Mark *> found;
    for (Mark *mark : marks) {
        if (mark->kind() == kind)
            found.append(mark);
    }
    return found;
}

QPixmap TimelineSlider::TimelineSliderPrivate::markerPixmap(const QColor &colour, bool big)
{
    // Black and missing colours use the ready-made black handles and never reach the cache.
    if (!colour.isValid() || colour == QColor(Qt::black))
        return big ? markerHandleBlackBig : markerHandleBlack;
    // The low 24 bits hold red, green and blue, and the bit above them the size: pure red gives
    // 0xff0000 for the small handle and 0x1ff0000 for the big one. Alpha is masked out, as it
    // would overlap the size bit.
    const uint key = (colour.rgba() & 0xffffffu) | (big ? 0x1000000u : 0u);
    auto it = markerCache.constFind(key);
    if (it != markerCache.constEnd())
        return *it;
    const QPixmap tinted = Util::tintPixmap(big ? markerHandleBig : markerHandle, colour, 1.0);
    markerCache.insert(key, tinted);
    return tinted;
}

// Tints a handle once per colour. The key is the colour alone, so each handle needs a cache of its
// own, and that cache has to be emptied when the handle changes.
QPixmap TimelineSlider::TimelineSliderPrivate::tinted(QHash<uint, QPixmap> &cache, const QPixmap &handle,
                                                     const QColor &colour)
{
    if (!colour.isValid() || colour == QColor(Qt::black))
        return handle;
    const uint key = colour.rgba();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QPixmap result = Util::tintPixmap(handle, colour, 1.0);
    cache.insert(key, result);
    return result;
}

// The pixmap is the same whether the mark is selected or not.
QPixmap TimelineSlider::TimelineSliderPrivate::inPixmap(const QColor &colour, bool)
{
    return tinted(inCache, inHandle, colour);
}

QPixmap TimelineSlider::TimelineSliderPrivate::outPixmap(const QColor &colour, bool)
{
    return tinted(outCache, outHandle, colour);
}

// Replaces the in or out handle; a null pixmap keeps the present one. The cached tints were made
// from the old handle and have to go, and the new layout makes the marks refresh their geometry.
void TimelineSlider::TimelineSliderPrivate::setRangeHandle(QPixmap &handle, QHash<uint, QPixmap> &cache,
                                                          const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    handle = pixmap;
    cache.clear();
    if (QGraphicsView *v = view())
        layoutForView(v->viewport()->width(), v->viewport()->height());
}

void TimelineSlider::TimelineSliderPrivate::openMarkerEditor()
{
    Mark *mark = firstSelectedMark();
    if (!mark)
        return;
    auto *popup = new MarkerPopup(nullptr, q, mark->id(), mark->colour(), mark->comment());
    connect(popup, &QObject::destroyed, this, &TimelineSliderPrivate::onMarkerEditorClosed);
    QPoint global;
    if (QGraphicsView *v = view()) {
        // The mark's frame goes through scene and view coordinates to the screen. The popup is
        // then raised by its own height, so that its lower edge meets the top of the view at the
        // mark's x.
        const QPointF scenePoint = q->mapToScene(QPointF(mark->x(), 0));
        const QPoint viewPoint = v->mapFromScene(scenePoint);
        global = v->mapToGlobal(QPoint(viewPoint.x(), 0));
    }
    popup->move(global.x(), global.y() - popup->height());
    popup->show();
}

void TimelineSlider::TimelineSliderPrivate::onMarkerEditorClosed() {}

void TimelineSlider::TimelineSliderPrivate::cycleMarkerColour(Mark *mark)
{
    if (!mark || mark->kind() != Mark::Marker)
        return;
    const QList<QColor> colours = NLE::markerColours();
    const int index = colours.indexOf(mark->colour());
    // A colour outside the list leaves the marker as it is. This also covers an empty list, which
    // would otherwise make the modulo below divide by zero.
    if (index < 0)
        return;
    // Wraps after the last colour: with five colours, index 4 goes to 5 % 5 = 0.
    const QColor next = colours.at((index + 1) % colours.size());
    mark->setColour(next);
    mark->update();
    emit q->markerColorChanged(next, mark->id());
}

// Runs the zoom from its present value to the target in 250 ms. The target is an absolute zoom,
// not a factor on the present one. The frame range travels with the animation for
// onResizeAnimValueChanged, and the animation deletes itself when it stops.
void TimelineSlider::TimelineSliderPrivate::startResizeAnimation(int firstFrame, int lastFrame, double target)
{
    auto *animation = new TimelineResizeAnimation(firstFrame, lastFrame, this);
    animation->setStartValue(scale->xScale());
    animation->setEndValue(target);
    animation->setDuration(250);
    connect(animation, &QVariantAnimation::valueChanged, this, &TimelineSliderPrivate::onResizeAnimValueChanged);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Turns one step of the animation into a zoom around a fixed frame, chosen so that the wanted
// range fills the view at the end.
void TimelineSlider::TimelineSliderPrivate::onResizeAnimValueChanged(const QVariant &value)
{
    auto *animation = qobject_cast<TimelineResizeAnimation *>(sender());
    QGraphicsView *v = view();
    if (!animation || !v)
        return;
    const int width = v->viewport()->width();
    const double left = q->mapFromScene(QPointF(0, 0)).x();
    const double span = q->mapFromScene(QPointF(width, 0)).x() - left + 1;
    const double a = animation->x0 - left;
    const double b = animation->x1 - left;
    // The anchor is the point that divides the range and the window in the same ratio. For a
    // window of 0 to 1000 and a range of 200 to 400 it is 200 * 1000 / (200 + 1000 - 400) = 250, a
    // quarter of the way into both. A range as wide as the window has no such point, and x0 is
    // taken instead.
    const double denominator = a + span - b;
    const double anchor = qFuzzyIsNull(denominator) ? animation->x0 : a * span / denominator + left;
    zoomAround(value.toDouble(), int(anchor));
}

// ---------------------------------------------------------------------------
// Scroll bar

ScrollBar::ScrollBar(TimelineSlider *slider, TimelineSlider::TimelineSliderPrivate *d) : m_slider(slider), d(d)
{
    // Keeps the bar above items with a lower z value, such as the slider it overlaps at the bottom
    // of the view.
    setZValue(100);
    setOpacity(0.5);
    setFlag(ItemIsFocusable);
    setAcceptHoverEvents(true);
}

// The scene may delete the bar before the slider (when it is cleared): the
// slider must not delete it again.
ScrollBar::~ScrollBar()
{
    if (d->scrollBar == this)
        d->scrollBar = nullptr;
}

// Sets the visible window in frames. Both ends are held between -1 and frameCount() + 1, and the
// end never falls before the start.
void ScrollBar::setRange(double start, double end)
{
    const double limit = double(d->frameCount() + 1);
    start = qMax(qMin(start, limit), -1.0);
    end = qMax(qMin(end, limit), start);
    prepareGeometryChange();
    m_start = start;
    m_end = end;
    // The bar disappears when the rounded window covers all frames. With 501 frames a window of
    // 500.4 rounds to 500 and shows the bar, while 500.6 rounds to 501 and hides it.
    setVisible(int(end - start + 0.5) < d->frameCount());
    update();
}

QRectF ScrollBar::boundingRect() const
{
    const double width = double(d->frameCount());
    if (m_hovered)
        return QRectF(0, -5, width, 19);
    return QRectF(0, 0, width, 2);
}

void ScrollBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(Qt::NoPen);
    const double trackHeight = m_hovered ? 14 : 2;
    painter->setBrush(QColor(128, 128, 128));
    painter->drawRect(QRectF(0, 0, double(d->frameCount()), trackHeight));
    painter->setBrush(QColor(255, 255, 0));
    // The window may start at -1, which lies outside the bounding rectangle, so the thumb is drawn
    // from 0.
    if (m_hovered)
        painter->drawRect(QRectF(qMax(0.0, m_start), -5, m_end - qMax(0.0, m_start), 19));
    else
        painter->drawRect(QRectF(qMax(0.0, m_start), 0, m_end - qMax(0.0, m_start), 2));
}

void ScrollBar::focusInEvent(QFocusEvent *) {}

void ScrollBar::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    // The bounding rectangle depends on m_hovered, so the scene must be told before the flag
    // changes, here and when the pointer leaves.
    prepareGeometryChange();
    m_hovered = true;
    update();
}

void ScrollBar::hoverMoveEvent(QGraphicsSceneHoverEvent *) {}

void ScrollBar::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    prepareGeometryChange();
    m_hovered = false;
    update();
}

void ScrollBar::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const double x = event->pos().x();
    // A press beside the thumb is a jump: mouseMoveEvent then ignores dragging, and the move
    // happens on release.
    m_pageJump = x < m_start || x > m_end;
    // A third of the distance from the thumb's centre to the pointer. With a window of 100 to 200,
    // a press at 300 gives (300 - 150) / 3 = 50, and the release moves the window's start to 150.
    // The right button gets 0, as its release zooms out instead.
    m_velocity = event->button() == Qt::RightButton ? 0.0 : (x - (m_start + m_end) / 2) / 3;
    event->accept();
}

// Moves the window without changing its length and scrolls the slider to match. With 501 frames
// and a length of 100, a start of 0 becomes -1 to 99, and a start of 450 becomes 402 to 502.
void ScrollBar::moveWindowTo(double start)
{
    const double length = m_end - m_start;
    double end = start + length;
    if (start <= 0) {
        // At -1 scrollToFrame puts the slider back to x 0, so the left margin shows too.
        start = -1;
        end = length - 1;
    }
    if (end > d->frameCount() + 1) {
        end = d->frameCount() + 1;
        start = end - length;
    }
    m_start = start;
    m_end = end;
    d->scrollToFrame(start);
    update();
    m_slider->update();
}

void ScrollBar::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_pageJump)
        return;
    // The bar stays in place while its window moves, so the difference of the two local positions
    // is the drag in frames, and the thumb keeps up with the pointer.
    const double dx = event->pos().x() - event->lastPos().x();
    moveWindowTo(m_start + dx);
    event->accept();
}

void ScrollBar::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (qAbs(m_velocity) > 0.1) {
        const double length = m_end - m_start;
        double start = qMax(0.0, m_start) + m_velocity;
        // The upper limit is itself kept at 0 or above, since qBound needs its minimum not to
        // exceed its maximum.
        start = qBound(0.0, start, qMax(0.0, double(d->frameCount()) - length));
        moveWindowTo(start);
    }
    if (event->button() == Qt::RightButton)
        d->startResizeAnimation(0, int(d->frameCount()), 1.0);
    m_velocity = 0;
    event->accept();
}

void ScrollBar::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    // One wheel notch is a delta of 120, so the exponent is 120 * 24 / 2880 = 1 and the zoom
    // changes by 1.2; a notch the other way divides by 1.2. Smaller deltas give a matching
    // fraction.
    const double factor = d->scale->xScale() * std::pow(1.2, event->delta() * 24.0 / 2880.0);
    // The anchor is mapped to the slider and not to the bar, so the frame shown at the pointer's x
    // stays there.
    const double anchor = m_slider->mapFromScene(event->scenePos()).x();
    d->zoomAround(factor, anchor);
    event->accept();
}

// ---------------------------------------------------------------------------
// Timecode labels

TimecodeLabel::TimecodeLabel(Qt::Alignment alignment, TimelineSlider *slider,
                             TimelineSlider::TimelineSliderPrivate *d)
    : QGraphicsItem(slider), m_alignment(alignment), m_slider(slider), d(d)
{
    // Without this the text would be stretched by the scale from frames to pixels. The label's
    // position still follows the slider's transform.
    setFlag(ItemIgnoresTransformations);
}

void TimecodeLabel::setTimecode(const Media::Timecode &tc)
{
    // The width of the bounding rectangle comes from the text, so the scene has to know before the
    // time changes.
    prepareGeometryChange();
    m_timecode = tc;
    update();
}

QString TimecodeLabel::text() const { return m_timecode.toString(Media::Timecode::FormatSmpte); }

QRectF TimecodeLabel::boundingRect() const
{
    const QFont font = scene() ? scene()->font() : QFont();
    // The advance, not the ink's tight box: the painted text is as wide as its
    // advance, and only the bounding rectangle is repainted.
    const QFontMetricsF metrics(font);
    QRectF r(0, 0, metrics.horizontalAdvance(text()) + 2, metrics.height());
    r.moveTop(d->rulerHeight + 5);
    // A right-aligned label extends to the left of its position, so the end label finishes at the
    // right margin instead of running out of the view.
    r.moveLeft(m_alignment & Qt::AlignRight ? -r.width() : 0);
    return r;
}

void TimecodeLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(QColor(168, 168, 168));
    if (scene())
        painter->setFont(scene()->font());
    painter->drawText(boundingRect(), int(m_alignment), text());
}

// An ignored press passes on to the item below, so a click on a label acts as a click on the
// slider.
void TimecodeLabel::mousePressEvent(QGraphicsSceneMouseEvent *event) { event->ignore(); }

// ---------------------------------------------------------------------------
// Slider

TimelineSlider::TimelineSlider(QGraphicsScene *scene, QGraphicsItem *parent)
    : AbstractTimelineInterface(parent), d(new TimelineSliderPrivate(this))
{
    // As a QObject child the private part is deleted by the QObject base, so it is still there
    // while the slider's destructor body runs.
    d->setParent(this);
    setAcceptHoverEvents(false);
    setFlag(ItemIsFocusable);
    // The zoom is kept apart from the item's base transform, so layoutForView can fit the period
    // anew without losing it.
    d->scale = new QGraphicsScale;
    setTransformations({d->scale});
    if (scene) {
        // The view has to be attached to the scene before the slider is built: this is where the
        // filter that follows its resizing is installed.
        if (!scene->views().isEmpty()) {
            d->filteredView = scene->views().first();
            d->filteredView->installEventFilter(this);
            // The view's own resize comes before its viewport's: only the
            // viewport's tells the width the slider is drawn in.
            d->filteredView->viewport()->installEventFilter(this);
        }
        scene->addItem(d->scrollBar);
        // Stays hidden until setRange finds a window smaller than the period.
        d->scrollBar->hide();
    }
}

// Takes the filters off while the view is known, then removes the bar. If the scene has deleted
// the bar already, its destructor has set the pointer to null and the delete does nothing.
TimelineSlider::~TimelineSlider()
{
    if (d->filteredView) {
        d->filteredView->removeEventFilter(this);
        d->filteredView->viewport()->removeEventFilter(this);
    }
    // The scroll bar belongs to the scene but knows only this slider.
    delete d->scrollBar;
}

QPixmap TimelineSlider::inHandle() const { return d->inHandle; }

void TimelineSlider::setInHandle(const QPixmap &pixmap) { d->setRangeHandle(d->inHandle, d->inCache, pixmap); }

QPixmap TimelineSlider::outHandle() const { return d->outHandle; }

void TimelineSlider::setOutHandle(const QPixmap &pixmap) { d->setRangeHandle(d->outHandle, d->outCache, pixmap); }

QPixmap TimelineSlider::markerHandle() const { return d->markerHandle; }

// Replaces the small coloured handle alone; the big one and the two black ones stay. Tints made
// from the old pixmap are dropped, and a null pixmap is ignored.
void TimelineSlider::setMarkerHandle(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    d->markerHandle = pixmap;
    d->markerCache.clear();
}

// Follows the viewport's size. It returns false throughout, so the view still handles its own
// events.
bool TimelineSlider::eventFilter(QObject *watched, QEvent *event)
{
    QGraphicsView *v = d->filteredView;
    if (!v || (watched != v && watched != v->viewport()))
        return false;
    if (event->type() == QEvent::Resize && watched == v->viewport()) {
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        const int width = size.width();
        const int height = size.height();
        if (qAbs(d->scale->xScale() - 1.0) < 0.0001) {
            d->layoutForView(width, height);
        } else {
            d->layoutForView(width, height);
            const double zoomedWidth = mapToScene(QPointF(double(d->frames()), 0)).x() - mapToScene(QPointF(0, 0)).x();
            // A zoomed period that now fits the view falls back to zoom 1. With 1000 pixels for
            // the period at zoom 1 in a view of 1018, a zoom of 1.01 gives 1010 and is reset.
            if (zoomedWidth <= width) {
                d->scale->setXScale(1.0);
                setX(0);
                d->layoutForView(width, height);
            } else {
                // If the widened view would show empty space after the last frame, the slider
                // moves right until the end and its handle touch the edge: an end at 900 in a
                // width of 1000 adds 100 to x.
                const double endX = mapToScene(QPointF(double(d->frames()), 0)).x() + d->handleWidth;
                if (endX < width)
                    setX(x() + (width - endX));
            }
            d->updateWindow();
        }
        d->applyViewGeometry(width, height);
    } else if (event->type() == QEvent::Close && watched == v) {
        // A closing view may be gone before the slider, so the filters are removed now and the
        // destructor finds no view to touch.
        v->removeEventFilter(this);
        v->viewport()->removeEventFilter(this);
        d->filteredView = nullptr;
    }
    return false;
}

double TimelineSlider::zoom() const { return d->scale->xScale(); }

// The -1 makes the view return to the start of the period whatever part was visible before.
void TimelineSlider::setZoom(double factor) { d->zoomFromLeft(factor, -1); }

bool TimelineSlider::autoExtend() const { return d->autoExtend; }

void TimelineSlider::setAutoExtend(bool on) { d->autoExtend = on; }

Media::TimecodePeriod TimelineSlider::period() const { return d->period; }

// Gives -1 while the play head shows no time.
int TimelineSlider::currentFrame() const { return int(d->playHead->x()); }

// The result is fractional and may lie outside the period, for instance below 0 in the left
// margin. Callers clamp it where they need a real frame.
double TimelineSlider::frameAtViewX(double x) const { return mapFromScene(QPointF(x, 0)).x(); }

double TimelineSlider::viewXOfFrame(double frame) const { return mapToScene(QPointF(frame, 0)).x(); }

int TimelineSlider::frameStep() const { return d->frameStep; }
int TimelineSlider::secondStep() const { return d->secondStep; }
int TimelineSlider::minuteStep() const { return d->minuteStep; }
double TimelineSlider::margin() const { return d->margin; }

// The ends may lie one frame outside the period at either side; see updateWindow.
QPair<double, double> TimelineSlider::visibleWindow() const { return {d->scrollBar->start(), d->scrollBar->end()}; }

bool TimelineSlider::scrollBarVisible() const { return d->scrollBar->isVisible(); }

int TimelineSlider::frameOf(const Media::Timecode &tc) const { return d->timecodeToFrame(tc); }

// Binds a new period; a start without a valid end gets 30 seconds. Marks hold frame offsets and
// not times, and this method does not recompute them, so after a change of start the caller has to
// place markers, trim points and regions again.
void TimelineSlider::setPeriod(Media::TimecodePeriod p)
{
    Media::Timecode start = p.start();
    Media::Timecode end = p.end();
    if (start.isValid() && !end.isValid())
        end = start + Media::Timecode(0, 0, 30, 0, start.frameRate());
    const int head = int(d->playHead->x());
    // Precedes the new period because the bounding rectangle is as wide as the period.
    prepareGeometryChange();
    d->period = Media::TimecodePeriod(start, end);
    d->startLabel->setTimecode(start);
    d->endLabel->setTimecode(end);
    // A play head that shows no time stays so; one that does keeps its offset.
    setCurrentTimecode(head < 0 ? Media::Timecode() : d->frameToTimecode(head));
    if (QGraphicsView *v = d->view()) {
        const int width = v->viewport()->width();
        const int height = v->viewport()->height();
        d->layoutForView(width, height);
        d->applyViewGeometry(width, height);
        const double left = frameAtViewX(0);
        const double right = qMin(frameAtViewX(width), double(d->frameCount()));
        d->scrollBar->setRange(left, right);
    }
    update();
}

// Shows a time at the play head, and is the answer the slider expects to its currentChanged
// signal. An invalid time sets the play head to -1, and a time at another frame rate than the
// period's is ignored.
void TimelineSlider::setCurrentTimecode(Media::Timecode tc)
{
    if (d->period.isNull())
        qWarning() << "setCurrentTimecode - no period set up";
    if (tc.isValid() && !d->period.isNull() && !(tc.frameRate() == d->period.start().frameRate())) {
        qWarning() << "setCurrentTimecode - timecode doesn't match period framerate";
        return;
    }
    if (tc.isValid() && d->period.isNull()) {
        // Without a period a provisional one from zero to 1 minute 10 seconds is set up, so that
        // the time has something to be measured against.
        setPeriod(Media::TimecodePeriod(Media::Timecode(0, 0, 0, 0, tc.frameRate()),
                                        Media::Timecode(0, 1, 10, 0, tc.frameRate())));
    }
    if (const Media::Timecode end = d->extendedEnd(tc); end.isValid()) {
        setPeriod(Media::TimecodePeriod(d->period.start(), end));
        return;
    }
    const int old = int(d->playHead->x());
    const int now = tc.isValid() ? d->timecodeToFrame(tc) : -1;
    if (!tc.isValid()) {
        d->playHead->setX(-1);
        if (old == -1)
            return;
        update();
        return;
    }
    // Returning here ends the loop between slider and listener when the same time comes back, and
    // it also means a pending marker waits for a real move.
    if (now == old)
        return;
    d->playHead->setX(now);
    if (d->pendingInMarker) {
        Mark *marker = d->pendingInMarker;
        // Cleared before the signal, since a listener may call back into this method and would
        // report the marker a second time.
        d->pendingInMarker = nullptr;
        emit inChanged(tc, marker->id());
    }
    // The entry selection follows the play head, except during an entry drag. Here the ids are
    // updated and announced; the marks themselves change when setSelectedSequenceEntries is
    // called.
    if (!d->entryDragActive) {
        const QList<Mark *> entries = d->marksOfKind(Mark::SequenceEntry);
        if (!entries.isEmpty()) {
            bool unchanged = false;
            if (!d->additiveSelection) {
                for (Mark *entry : entries) {
                    // Both end frames belong to the entry. The first entry that holds the frame
                    // becomes the sole selection, and nothing is announced if it already was.
                    if (entry->x() <= now && now <= entry->endFrame()) {
                        if (entry->isSelected() && d->selectedEntryIds == QList<int>{entry->id()})
                            unchanged = true;
                        else
                            d->selectedEntryIds = {entry->id()};
                        break;
                    }
                }
            } else {
                for (Mark *entry : entries) {
                    if (entry->x() <= now && now <= entry->endFrame()) {
                        // With the additive flag the entry under the play head is toggled: from a
                        // selection of 3 and 5, entry 5 leaves 3, and entry 7 gives 3, 5 and 7.
                        if (d->selectedEntryIds.contains(entry->id()))
                            d->selectedEntryIds.removeAll(entry->id());
                        else
                            d->selectedEntryIds.append(entry->id());
                    }
                }
            }
            // The flag counts for a single move; the next one selects normally unless Ctrl is held
            // again.
            d->additiveSelection = false;
            if (!unchanged)
                emit KelmSignals::instance()->signalSequenceSelectionChanged(d->selectedEntryIds);
        }
    }
    update();
}

void TimelineSlider::extendToCover(const Media::Timecode &in, const Media::Timecode &out)
{
    // Out is tried first and one extension ends the loop, because an end 30 seconds after out also
    // lies after an in point that precedes it.
    for (const Media::Timecode &tc : { out, in }) {
        if (const Media::Timecode end = d->extendedEnd(tc); end.isValid()) {
            setPeriod(Media::TimecodePeriod(d->period.start(), end));
            return;
        }
    }
}

void TimelineSlider::addMarker(int id, Media::Timecode in, Media::Timecode out, QImage thumbnail, QString comment,
                               QColor colour)
{
    // An entry logged past the end of a growing period shows there.
    extendToCover(in, out);
    auto *mark = new Mark(this, d, Mark::Marker, d->timecodeToFrame(in), d->timecodeToFrame(out));
    mark->setColour(colour);
    mark->setComment(comment);
    mark->setId(id);
    if (!thumbnail.isNull())
        mark->setThumbnail(QPixmap::fromImage(thumbnail.scaledToWidth(32, Qt::SmoothTransformation)));
    // A marker shows while both switches are on. The two setters below apply the same rule, so
    // neither can bring back what the other hides.
    mark->setVisible(d->markersEnabled && d->markersShown);
    d->marks.append(mark);
    update();
    if (scene())
        scene()->clearSelection();
}

void TimelineSlider::removeMarker(int id)
{
    Mark *mark = d->markerById(id);
    if (!mark)
        return;
    // The mark leaves the list and the two places that remember it before it is deleted, so
    // nothing called on the way can reach a deleted item.
    d->marks.removeAll(mark);
    if (d->pendingInMarker == mark)
        d->pendingInMarker = nullptr;
    d->dropMarkerUnderPointer(mark);
    mark->setSelected(false);
    delete mark;
    update();
}

void TimelineSlider::updateMarker(int id, QString comment, QColor colour)
{
    Mark *mark = d->markerById(id);
    if (!mark)
        return;
    // An invalid colour keeps the present one here, whereas the longer overload below sets
    // whatever it is given.
    if (colour.isValid())
        mark->setColour(colour);
    mark->setComment(comment);
    mark->update();
    update();
}

// Replaces everything shown for a marker, including a null thumbnail, which removes the picture.
// The marker ends up selected; other selected marks are left alone.
void TimelineSlider::updateMarker(int id, Media::Timecode in, Media::Timecode out, QImage thumbnail, QString comment,
                                  QColor colour)
{
    Mark *mark = d->markerById(id);
    if (!mark)
        return;
    extendToCover(in, out);
    const int frame = d->timecodeToFrame(in);
    if (frame != int(mark->x()))
        mark->setX(frame);
    mark->refreshGeometry();
    mark->setEndFrame(d->timecodeToFrame(out));
    mark->setColour(colour);
    mark->setComment(comment);
    mark->setThumbnail(thumbnail.isNull() ? QPixmap()
                                          : QPixmap::fromImage(thumbnail.scaledToWidth(32, Qt::SmoothTransformation)));
    mark->setSelected(true);
    update();
}

void TimelineSlider::setMarkersEnabled(bool on)
{
    for (Mark *mark : d->marksOfKind(Mark::Marker))
        mark->setVisible(on && d->markersShown);
    d->markersEnabled = on;
}

bool TimelineSlider::markersShown() const { return d->markersShown; }

void TimelineSlider::setMarkersShown(bool on)
{
    for (Mark *mark : d->marksOfKind(Mark::Marker))
        mark->setVisible(on && d->markersEnabled);
    d->markersShown = on;
}

void TimelineSlider::clearMarkers() { d->removeMarks({Mark::Marker}); }

// Selects one marker and brings it to the front. An unknown id simply clears the selection, which
// makes -1 usable for "none".
void TimelineSlider::selectMarker(int id)
{
    if (scene())
        scene()->clearSelection();
    Mark *mark = d->markerById(id);
    if (!mark)
        return;
    // Looks for the topmost of the markers that lie level with or above this one; among equals the
    // later in the list wins.
    Mark *highest = nullptr;
    for (Mark *other : d->marksOfKind(Mark::Marker)) {
        if (other == mark || other->zValue() < mark->zValue())
            continue;
        if (!highest || other->zValue() >= highest->zValue())
            highest = other;
    }
    if (highest) {
        const double mine = mark->zValue();
        const double theirs = highest->zValue();
        // The two swap their z values, so the numbers do not grow with each selection. A marker at
        // 0 and a topmost one at 3 become 3 and 0. If both are at 0 a swap would change nothing,
        // so the selected one gets 1.
        highest->setZValue(mine);
        mark->setZValue(qAbs(theirs - mine) < 0.0001 ? theirs + 1 : theirs);
    }
    mark->setSelected(true);
    update();
}

// Gives -1 also when the first selected mark is of another kind, such as the play head after a
// click on the timeline.
int TimelineSlider::selectedMarker() const
{
    Mark *mark = d->firstSelectedMark();
    return mark && mark->kind() == Mark::Marker ? mark->id() : -1;
}

// The read-only check sits here and in setTrimOut, not in setTrim, so a caller can still display
// stored trim points on a read-only timeline.
void TimelineSlider::setTrimIn(Media::Timecode tc)
{
    if (!d->readOnly)
        setTrim(tc, d->trimOutTime);
}

// Reads the mark and not trimInTime, so a time before the period, which timecodeToFrame turns into
// -1, counts as no trim point.
Media::Timecode TimelineSlider::trimIn() const
{
    if (d->trimInMark->x() < 0)
        return Media::Timecode();
    return d->frameToTimecode(int(d->trimInMark->x()));
}

void TimelineSlider::setTrimOut(Media::Timecode tc)
{
    if (!d->readOnly)
        setTrim(d->trimInTime, tc);
}

Media::Timecode TimelineSlider::trimOut() const
{
    // An unset trim-out point reads as no time, whatever the trim-in point is.
    if (d->trimOutMark->x() < 0)
        return Media::Timecode();
    return d->frameToTimecode(int(d->trimOutMark->x()));
}

// Sets both points together; an invalid time removes its mark by moving it to -1. No signal is
// sent, so a listener of trimInChanged or trimOutChanged can call this without starting a loop.
void TimelineSlider::setTrim(Media::Timecode in, Media::Timecode out)
{
    d->trimInTime = in;
    d->trimOutTime = out;
    d->trimInMark->setX(in.isValid() ? d->timecodeToFrame(in) : -1);
    d->trimOutMark->setX(out.isValid() ? d->timecodeToFrame(out) : -1);
    update();
}

void TimelineSlider::setTrimVisible(bool visible)
{
    d->trimInMark->setVisible(visible);
    d->trimOutMark->setVisible(visible);
    d->trimVisible = visible;
}

void TimelineSlider::setRegionsVisible(bool visible)
{
    d->regionsVisible = visible;
    for (Mark *mark : qAsConst(d->marks)) {
        if (mark->kind() == Mark::PrimaryRegion || mark->kind() == Mark::SecondaryRegion) {
            mark->refreshGeometry();
            mark->update();
        }
    }
    update();
}

// Lays the entries end to end in list order. A full call also deletes the log markers, so the
// caller has to add them again afterwards; an update keeps the marks and finds them by entry id.
void TimelineSlider::setSequenceEntries(const QList<SequenceEntrySpan *> &spans, const QList<QImage> &thumbnails,
                                        bool updateOnly)
{
    if (!updateOnly)
        d->removeMarks({Mark::SequenceEntry, Mark::Marker});
    qint64 last = -1;
    for (int i = 0; i < spans.size(); ++i) {
        const SequenceEntrySpan *span = spans.at(i);
        if (!span)
            continue;
        // Duration is one less than the frame count, so the next entry starts one frame after the
        // last. Durations of 49 and 24 give frames 0 to 49 and 50 to 74. A null span takes up no
        // room.
        const qint64 first = last + 1;
        last = first + span->used.duration();
        const int firstFrame = int(qMin<qint64>(first, std::numeric_limits<int>::max()));
        const int lastFrame = int(qMin<qint64>(last, std::numeric_limits<int>::max()));
        Mark *mark = nullptr;
        if (!updateOnly) {
            mark = new Mark(this, d, Mark::SequenceEntry, firstFrame, lastFrame);
            d->marks.append(mark);
        } else {
            for (Mark *entry : d->marksOfKind(Mark::SequenceEntry)) {
                if (entry->id() == span->id) {
                    mark = entry;
                    break;
                }
            }
            // An entry without a mark is passed over, but its length has been counted already, so
            // those after it still land in the right place.
            if (!mark)
                continue;
            mark->refreshGeometry();
            mark->setEndFrame(lastFrame);
            mark->setX(firstFrame);
        }
        mark->setId(span->id);
        // The handles are the source frames left over on either side of the used part. A source of
        // 0 to 100 used from 10 to 79 has a head of 10 and a tail of 21. Negative values become 0.
        const qint64 head = Media::TimecodePeriod::framesBetween(span->source.start(), span->used.start());
        const qint64 tail = Media::TimecodePeriod::framesBetween(span->used.end(), span->source.end());
        mark->setHandles(int(qBound<qint64>(0, head, std::numeric_limits<int>::max())),
                         int(qBound<qint64>(0, tail, std::numeric_limits<int>::max())));
        // Thumbnails are matched by index and the list may be shorter than the spans. A missing or
        // null picture leaves the mark's present one.
        if (i < thumbnails.size() && !thumbnails.at(i).isNull()) {
            const QPixmap thumbnail = QPixmap::fromImage(thumbnails.at(i).scaledToWidth(32, Qt::SmoothTransformation));
            if (!thumbnail.isNull())
                mark->setThumbnail(thumbnail);
        }
        mark->update();
    }
    update();
}

// Shows a selection and remembers it without announcing it, so it can answer
// signalSequenceSelectionChanged without a loop. Ids that have no mark are kept in the list.
void TimelineSlider::setSelectedSequenceEntries(const QList<int> &ids)
{
    for (Mark *mark : d->marksOfKind(Mark::SequenceEntry)) {
        mark->refreshGeometry();
        mark->setSelected(ids.contains(mark->id()));
    }
    d->selectedEntryIds = ids;
}

QList<int> TimelineSlider::selectedSequenceEntries() const
{
    QList<int> ids;
    for (Mark *mark : d->marksOfKind(Mark::SequenceEntry)) {
        if (mark->isSelected())
            ids.append(mark->id());
    }
    return ids;
}

void TimelineSlider::setRegions(const QList<Media::TimecodePeriod> &primary,
                                const QList<Media::TimecodePeriod> &secondary)
{
    // Both kinds are replaced as a whole, so an empty list removes its regions.
    d->removeMarks({Mark::PrimaryRegion, Mark::SecondaryRegion});
    for (const auto &region : primary)
        d->marks.append(new Mark(this, d, Mark::PrimaryRegion, d->timecodeToFrame(region.start()),
                                 d->timecodeToFrame(region.end())));
    for (const auto &region : secondary)
        d->marks.append(new Mark(this, d, Mark::SecondaryRegion, d->timecodeToFrame(region.start()),
                                 d->timecodeToFrame(region.end())));
    update();
}

// Blocks the trim setters, the marker editor and the moving of marks other than the play head.
// Methods that display data go on working.
void TimelineSlider::setReadOnly(bool readOnly) { d->readOnly = readOnly; }

// Horizontal values are frames and vertical ones pixels. Whoever changes the period, the margin or
// the height has to call prepareGeometryChange first.
QRectF TimelineSlider::boundingRect() const
{
    return QRectF(-d->margin, 0, 2 * d->margin + double(d->frames()), d->height);
}

void TimelineSlider::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (painter->transform().m11() < 1)
        painter->setRenderHint(QPainter::Qt4CompatiblePainting);
    const double frames = double(d->frames());
    QPen ruler(QColor(34, 34, 34));
    // A cosmetic pen keeps its width in pixels; otherwise the horizontal scale from frames to
    // pixels would distort the lines.
    ruler.setCosmetic(true);
    painter->setPen(ruler);
    painter->drawLine(QPointF(-d->margin, d->rulerHeight), QPointF(2 * d->margin + frames, d->rulerHeight));

    QLinearGradient band(0, d->rulerHeight + 1, 0, d->rulerHeight + 15);
    band.setColorAt(0, QColor(25, 25, 25));
    band.setColorAt(1, Qt::black);
    painter->fillRect(QRectF(-d->margin, d->rulerHeight + 1, 2 * d->margin + frames, 14), band);

    const Media::FrameRate rate = d->period.start().frameRate();
    QGraphicsView *v = d->view();
    if (d->period.isValid() && v && (d->frameStep || d->secondStep || d->minuteStep)) {
        QPen tickPen(QColor(95, 105, 96));
        tickPen.setCosmetic(true);
        painter->setPen(tickPen);
        const double rightEdge = frameAtViewX(v->viewport()->width());
        const double leftEdge = qMax(0.0, frameAtViewX(0));
        // Ticks start at the left edge of the view, not of the period, so a long zoomed timeline
        // costs no more than its visible part. The rounding is the same as in snapFrame, which
        // keeps ticks and snapping together.
        Media::Timecode t = d->frameToTimecode(qint64(qMin(leftEdge, frames)));
        if (d->frameStep)
            t = labelAt(t.hours(), t.minutes(), t.seconds(), t.frame() - t.frame() % d->frameStep, rate);
        else if (d->secondStep)
            t = labelAt(t.hours(), t.minutes(), t.seconds() - t.seconds() % d->secondStep, 0, rate);
        else
            t = labelAt(t.hours(), t.minutes() - t.minutes() % d->minuteStep, 0, 0, rate);
        const Media::Timecode step(0, d->minuteStep, d->secondStep, d->frameStep, rate);
        for (int n = 0; n < maximumTicks; ++n) {
            // The -2 marks a label outside the period. Rounding down can put the first label
            // there: from 00:00:01:00 at 25 fps with a 10 second step it is 00:00:00:00, which is
            // skipped, and the next, 00:00:10:00, is drawn at frame 225.
            const qint64 frame = d->period.contains(t) ? Media::TimecodePeriod::framesBetween(d->period.start(), t) : -2;
            if (frame > rightEdge)
                break;
            if (frame >= 0) {
                // Ticks are 2, 5 or 9 long. The longest mark a full larger unit, such as second 0
                // of a minute, and the middle ones its tens.
                int length = 2;
                if (d->frameStep) {
                    if (t.frame() == 0)
                        length = 9;
                    else if (t.frame() % 10 == 0)
                        length = 5;
                } else if (d->secondStep && d->secondStep <= 10) {
                    if (t.seconds() == 0)
                        length = 9;
                    else if (t.seconds() % 10 == 0)
                        length = 5;
                } else if (d->secondStep) {
                    if (t.seconds() == 0 && t.minutes() % 10 == 0)
                        length = 9;
                    else if (t.seconds() == 0)
                        length = 5;
                } else {
                    if (t.minutes() == 0)
                        length = 9;
                    else if (t.minutes() % 10 == 0)
                        length = 5;
                }
                painter->drawLine(QPointF(frame, d->rulerHeight), QPointF(frame, d->rulerHeight + 1 + length));
            } else if (n > 0 && !d->period.contains(t)) {
                // Past the period's end (or round midnight): nothing more to draw.
                break;
            }
            const Media::Timecode next = t + step;
            // A step that leads nowhere would draw the same tick until the limit is reached.
            if (next == t)
                break;
            t = next;
        }
    }
    if (d->regionsVisible) {
        QPen bar(Qt::darkRed, 2);
        bar.setCosmetic(true);
        painter->setPen(bar);
        painter->drawLine(QPointF(1, d->rulerHeight - 2), QPointF(double(d->frameCount()) - 2, d->rulerHeight - 2));
    }
}

bool TimelineSlider::sceneEvent(QEvent *event)
{
    // Qt asks with this event before it runs a shortcut. Accepting it makes Left and Right arrive
    // as ordinary key presses, so they move the selected mark instead of triggering an action
    // bound to them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && d->firstSelectedMark()) {
            event->accept();
            return true;
        }
    }
    return AbstractTimelineInterface::sceneEvent(event);
}

void TimelineSlider::contextMenuEvent(QGraphicsSceneContextMenuEvent *event) { event->accept(); }

void TimelineSlider::focusInEvent(QFocusEvent *event) { event->accept(); }

void TimelineSlider::focusOutEvent(QFocusEvent *event)
{
    event->accept();
    update();
}

void TimelineSlider::hoverEnterEvent(QGraphicsSceneHoverEvent *event) { event->ignore(); }
void TimelineSlider::hoverMoveEvent(QGraphicsSceneHoverEvent *event) { event->ignore(); }
void TimelineSlider::hoverLeaveEvent(QGraphicsSceneHoverEvent *event) { event->ignore(); }

void TimelineSlider::keyPressEvent(QKeyEvent *event)
{
    Mark *selected = d->marks.isEmpty() ? nullptr : d->firstSelectedMark();
    if (!selected) {
        AbstractTimelineInterface::keyPressEvent(event);
        return;
    }
    // The keypad flag is removed so that arrow keys match their shortcuts, since some platforms
    // report them as keypad keys.
    const QKeySequence pressed(int(event->modifiers() & ~Qt::KeypadModifier) | event->key());
    static const struct
    {
        const char *key;
        int delta;
    } steps[] = {{"playback/step_forwd", 1},
                 {"playback/step_backwd", -1},
                 {"playback/step_forwd_x12", 12},
                 {"playback/step_backwd_x12", -12}};
    // The step keys come from the configured shortcuts and not from fixed keys. A missing action
    // is skipped, and a match is consumed even if moveMark refuses the move on a read-only
    // timeline.
    for (const auto &step : steps) {
        ShortCutActions *actions = ShortCutActions::instance();
        QAction *action = actions ? actions->action(QString::fromLatin1(step.key)) : nullptr;
        if (!action)
            continue;
        for (const QKeySequence &sequence : action->shortcuts()) {
            const QKeySequence::SequenceMatch match = pressed.matches(sequence);
            if (match == QKeySequence::ExactMatch || match == QKeySequence::PartialMatch
                || sequence.matches(pressed) != QKeySequence::NoMatch) {
                d->moveMark(selected, step.delta);
                event->accept();
                return;
            }
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (!d->readOnly)
            QTimer::singleShot(0, d, &TimelineSliderPrivate::openMarkerEditor);
        event->accept();
        return;
    }
    AbstractTimelineInterface::keyPressEvent(event);
}

void TimelineSlider::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF pos = event->pos();
    // A left press in the upper part of the ruler starts a zoom band and neither seeks nor changes
    // the selection. A band left from an earlier press is removed first.
    if (event->button() == Qt::LeftButton && pos.y() < d->rulerHeight - 5) {
        delete d->rubberBand;
        d->rubberBand = new QGraphicsRectItem(QRectF(pos, QSizeF(0, 0)), this);
        d->rubberBand->setPen(Qt::NoPen);
        d->rubberBand->setBrush(Qt::yellow);
        d->rubberBand->setOpacity(0.5);
        event->accept();
        return;
    }
    if (!d->period.isValid() || d->period.frameCount() < 1)
        return;
    // A press with the right button seeks but keeps the selection.
    if (event->button() != Qt::RightButton) {
        if (scene())
            scene()->clearSelection();
        // Selecting the play head makes the step keys act on it after a click. The two signals
        // with -1 tell listeners that no marker or log entry is selected.
        d->playHead->setSelected(true);
        emit markerSelected(-1);
        emit logSelected(-1);
        if (event->modifiers() & Qt::ControlModifier)
            d->additiveSelection = true;
    }
    // A click in the margins asks for the first or last frame, not a time outside the clip.
    emit currentChanged(d->frameToTimecode(qBound<qint64>(0, qint64(pos.x()), d->frameCount() - 1)));
    event->accept();
}

void TimelineSlider::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (d->rubberBand) {
        QRectF r = d->rubberBand->rect();
        r.setBottomRight(event->pos());
        d->rubberBand->setRect(r);
        return;
    }
    if (!d->period.isValid())
        return;
    int frame = int(qBound<qint64>(0, qint64(event->pos().x()), d->frameCount() - 1));
    // Shift or the right button snaps to the ticks. The play head is passed as the mark, so the
    // one-step correction for trim-out points does not apply.
    if ((event->modifiers() & Qt::ShiftModifier) || (event->buttons() & Qt::RightButton))
        frame = d->snapFrame(d->playHead, frame);
    emit currentChanged(d->frameToTimecode(frame));
}

void TimelineSlider::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!d->rubberBand) {
        event->accept();
        return;
    }
    // A band drawn from right to left has a negative width, and normalizing swaps its edges. Both
    // are then limited to the period.
    const QRectF r = d->rubberBand->rect().normalized();
    const double count = double(d->frameCount());
    const double l = qBound(0.0, r.left(), count);
    const double right = qBound(0.0, r.right(), count);
    // The zoom starts if the button is released below the ruler line and the band is at least a
    // frame wide; otherwise the band just vanishes. With 1000 frames a band from 200 to 400 asks
    // for a zoom of 1000 / 200 = 5, which limitedZoom may still lower.
    if (event->pos().y() >= d->rulerHeight && right - l >= 1)
        d->startResizeAnimation(int(l), int(right), count / (right - l));
    delete d->rubberBand;
    d->rubberBand = nullptr;
}

void TimelineSlider::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    AbstractTimelineInterface::mouseDoubleClickEvent(event);
}

// Moves one frame per wheel event whatever the size of the delta. Zooming with the wheel belongs
// to the scroll bar.
void TimelineSlider::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    d->moveMark(d->playHead, event->delta() > 0 ? 1 : -1);
    event->accept();
}
