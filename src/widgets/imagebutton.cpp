/*
 * Draws a push button from pictures and sizes it to fit them. The setters store pixmaps in the
 * private object, which recomputes the fixed size and runs the animation timer; paintEvent() then
 * picks a background and a foreground from the button's state. Both animation strips share one
 * frame count and one current frame. Frames are counted by the width of the normal image, so
 * setImage() has to come before the strip setters.
 */
#include "widgets/imagebutton.h"

#include <QPainter>
#include <QTimer>
#include <QtDebug>

class ImageButton::ImageButtonPrivate : public QObject
{
public:
    // Being a QObject child of the button, this object is deleted along with it.
    explicit ImageButtonPrivate(ImageButton *q) : QObject(q), q(q)
    {
        connect(&timer, &QTimer::timeout, this, [this] { onTimeout(); });
    }

    // A background alone decides the size; without one the button is large enough for both the
    // normal and the pressed image. Fractions are dropped: 101x41 at scale 0.5 gives 50x20.
    void updateSize()
    {
        QSize s = background.isNull()
                      ? QSize(qMax(image.width(), pressed.width()), qMax(image.height(), pressed.height()))
                      : background.size();
        s = QSize(int(s.width() * scale), int(s.height() * scale));
        size = s;
        q->setFixedSize(s);
        q->setMaximumSize(s);
        q->updateGeometry();
    }

    // Stores a strip and restarts its animation at frame 0. A strip 400 wide with an image 40 wide
    // has 10 frames, shown for 100 ms each, so a full cycle takes about a second whatever the
    // number of frames.
    void setStrip(QPixmap &target, const QPixmap &strip)
    {
        target = strip;
        if (image.isNull() || strip.isNull()) {
            timer.stop();
            q->update();
            return;
        }
        frameCount = strip.width() / image.width();
        if (frameCount * image.width() != strip.width())
            qWarning() << "ImageButton::setAnimateImage - size mismatch:" << image.width() << "into" << strip.width()
                       << "is non-integer";
        currentFrame = 0;
        if (frameCount > 1) {
            const int interval = 1000 / frameCount;
            // A timer already running at the right pace is not restarted, so its current tick is
            // not cut short.
            if (!timer.isActive() || timer.interval() != interval)
                timer.start(interval);
        }
        q->update();
    }

    // The timer also ticks while the button is inactive; the frame then stands still and goes on
    // from there later. A strip narrower than the image yields a count of 0, which must not reach
    // the modulo.
    void onTimeout()
    {
        if (!active || frameCount == 0)
            return;
        currentFrame = (currentFrame + 1) % frameCount;
        q->update();
    }

    ImageButton *q;
    QPixmap image, hover, pressedHover, pressed, background, pressedBackground, animate, animateHover, overlay,
        disabled;
    bool active = false;
    bool hovered = false;
    int frameCount = 0;
    int currentFrame = 0;
    // The scaled size from the last updateSize(), handed out by sizeHint().
    QSize size;
    double scale = 1.0;
    QTimer timer;
};

ImageButton::ImageButton(QWidget *parent)
    : QPushButton(parent)
    , d(new ImageButtonPrivate(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ImageButton::~ImageButton() = default;

QPixmap ImageButton::pressedImage() const { return d->pressed; }
QPixmap ImageButton::image() const { return d->image; }
QPixmap ImageButton::backgroundImage() const { return d->background; }
QPixmap ImageButton::pressedBackgroundImage() const { return d->pressedBackground; }
QPixmap ImageButton::hoverImage() const { return d->hover; }
QPixmap ImageButton::pressedHoverImage() const { return d->pressedHover; }
QPixmap ImageButton::animateImage() const { return d->animate; }
QPixmap ImageButton::animateHoverImage() const { return d->animateHover; }
QPixmap ImageButton::overlayImage() const { return d->overlay; }
QPixmap ImageButton::disabledImage() const { return d->disabled; }
double ImageButton::scale() const { return d->scale; }
bool ImageButton::isActive() const { return d->active; }
int ImageButton::frameCount() const { return d->frameCount; }
int ImageButton::currentFrame() const { return d->currentFrame; }
int ImageButton::animationInterval() const { return d->timer.isActive() ? d->timer.interval() : 0; }

void ImageButton::setPressedImage(const QPixmap &pixmap)
{
    d->pressed = pixmap;
    d->updateSize();
    update();
}

void ImageButton::setImage(const QPixmap &pixmap)
{
    d->image = pixmap;
    d->updateSize();
    update();
}

void ImageButton::setBackgroundImage(const QPixmap &pixmap)
{
    d->background = pixmap;
    d->updateSize();
    update();
}

void ImageButton::setPressedBackgroundImage(const QPixmap &pixmap)
{
    d->pressedBackground = pixmap;
    d->updateSize();
    update();
}

void ImageButton::setHoverImage(const QPixmap &pixmap)
{
    d->hover = pixmap;
    // Without tracking, Qt sends move events only while a mouse button is held.
    setMouseTracking(!pixmap.isNull());
    update();
}

void ImageButton::setPressedHoverImage(const QPixmap &pixmap)
{
    d->pressedHover = pixmap;
    update();
}

void ImageButton::setAnimateImage(const QPixmap &pixmap)
{
    d->setStrip(d->animate, pixmap);
}

void ImageButton::setAnimateHoverImage(const QPixmap &pixmap)
{
    d->setStrip(d->animateHover, pixmap);
}

void ImageButton::setOverlayImage(const QPixmap &pixmap)
{
    d->overlay = pixmap;
    update();
}

void ImageButton::setDisabledImage(const QPixmap &pixmap)
{
    d->disabled = pixmap;
    update();
}

void ImageButton::setScale(double scale)
{
    if (scale == d->scale)
        return;
    d->scale = scale;
    d->updateSize();
    update();
}

void ImageButton::setActive(bool active)
{
    if (active == d->active)
        return;
    d->active = active;
    update();
}

void ImageButton::advanceFrame()
{
    d->onTimeout();
}

QSize ImageButton::sizeHint() const
{
    return d->size;
}

// The order of the tests sets the priority: active, pressed or checked, disabled, hovered, normal.
// A checked button therefore keeps its pressed look even when disabled.
void ImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool down = isDown();
    const bool checked = isChecked();
    QPixmap background = d->background;
    if (isEnabled() && (down || checked || d->active) && !d->pressedBackground.isNull())
        background = d->pressedBackground;

    QPixmap foreground;
    bool veil = false;
    if (d->active) {
        foreground = d->pressed.isNull() ? d->image : d->pressed;
    } else if ((down && !isCheckable()) || checked) {
        foreground = d->pressed;
        if (d->hovered && !d->pressedHover.isNull())
            foreground = d->pressedHover;
        // With no pressed picture, a checked button shows the normal one under a half-transparent
        // white veil, so that it still differs from an unchecked one.
        if (foreground.isNull()) {
            foreground = d->image;
            veil = checked;
        }
    } else if (!isEnabled()) {
        foreground = d->disabled.isNull() ? d->image : d->disabled;
    } else if (d->hovered) {
        foreground = d->hover.isNull() ? d->image : d->hover;
        // Reached by a checkable button that is held down but not yet checked, as the branch above
        // leaves that case out.
        if (!d->pressedHover.isNull() && (down || checked))
            foreground = d->pressedHover;
    } else {
        foreground = d->image;
    }

    // From here on coordinates are in unscaled picture pixels; the painter applies the scale.
    if (d->scale != 1.0)
        painter.scale(d->scale, d->scale);
    QPointF offset;
    if (!background.isNull()) {
        // The normal background sets the area, so a pressed one of another size is stretched to
        // it. The foreground is centred: 30x20 on 100x40 lands at (35, 10).
        const QSize unscaled = d->background.size();
        painter.drawPixmap(QRect(QPoint(0, 0), unscaled), background);
        offset = QPointF((unscaled.width() - foreground.width()) * 0.5, (unscaled.height() - foreground.height()) * 0.5);
    }
    // Frame 3 of a 40-wide foreground starts at x = 120. The step is the foreground's width while
    // setStrip() counted by the normal image, so the two line up when a pressed picture is equally
    // wide.
    const QRect frame(foreground.width() * d->currentFrame, 0, foreground.width(), foreground.height());
    if (d->active && d->hovered && !d->animateHover.isNull())
        painter.drawPixmap(offset, d->animateHover, frame);
    else if (d->active && !d->animate.isNull())
        painter.drawPixmap(offset, d->animate, frame);
    else
        painter.drawPixmap(offset, foreground);
    if (veil) {
        painter.setBrush(QColor(255, 255, 255, 128));
        painter.drawRect(QRect(0, 0, foreground.width(), foreground.height()));
    }
}

void ImageButton::enterEvent(QEvent *event)
{
    d->hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent *event)
{
    d->hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void ImageButton::mouseMoveEvent(QMouseEvent *event)
{
    const bool hovered = testAttribute(Qt::WA_Hover);
    if (hovered != d->hovered) {
        d->hovered = hovered;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}
