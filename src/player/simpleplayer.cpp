/*
 * Shows a picture by scaling it once when something changes and only copying it to the screen on
 * paint. Pictures, ratio changes, the fit switch and resizes go through takeSource(), which keeps
 * the unscaled source and derives the shown image from it. Alongside, m_pending is told when a
 * picture is taken, when one is drawn and when the view is hidden.
 */
#include "player/simpleplayer.h"

#include "player/picturelayout.h"

#include <QHideEvent>
#include <QPainter>

SimplePlayer::SimplePlayer(QWidget *parent) : QWidget(parent)
{
    // Qt then leaves the background unerased, so paintEvent() must cover the whole widget, which
    // its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

SimplePlayer::~SimplePlayer() = default;

void SimplePlayer::setImage(const QImage &image)
{
    m_pending.taken(false);
    takeSource(image, Media::AspectRatio(), Qt::SmoothTransformation);
}

void SimplePlayer::setPicture(const Media::Picture &picture)
{
    m_pending.taken(!picture.isNull(), isVisible());
    // A null picture clears the view, as in the OpenGL view.
    if (picture.isNull()) {
        takeSource(QImage(), Media::AspectRatio(), Qt::FastTransformation);
        return;
    }
    takeSource(picture.toQImage(), picture.aspectRatio(), Qt::FastTransformation);
}

void SimplePlayer::setAspectRatio(const Media::AspectRatio &ratio)
{
    if (ratio == m_aspectRatio)
        return;
    m_aspectRatio = ratio;
    // Starts again from the kept source, not from m_shown, so that repeated changes do not add up
    // scaling losses.
    takeSource(m_source, m_sourceRatio, m_mode);
}

QImage SimplePlayer::image() const
{
    return m_shown;
}

void SimplePlayer::setScaleToFit(bool scale)
{
    if (scale == m_scaleToFit)
        return;
    m_scaleToFit = scale;
    takeSource(m_source, m_sourceRatio, m_mode);
}

QPointF SimplePlayer::mapToPicture(const QPoint &point) const
{
    // Uses the scaled size, since that is what the widget shows under the point.
    return PictureLayout::mapToPicture(point, m_shown.size(), size());
}

void SimplePlayer::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    update();
}

void SimplePlayer::setPictureCounts(PictureCounts *counts)
{
    m_pending.setCounts(counts);
}

void SimplePlayer::takeSource(const QImage &image, const Media::AspectRatio &own, Qt::TransformationMode mode)
{
    m_source = image;
    m_sourceRatio = own;
    m_mode = mode;
    if (image.isNull()) {
        m_shown = QImage();
    } else {
        // The ratio goes into the width alone; the height stays that of the image. The later
        // scaling can therefore ignore the image's own proportions.
        const QSize display(PictureLayout::displayWidth(image.width(), image.height(), m_aspectRatio, own),
                            image.height());
        const QSize shown = PictureLayout::fitted(display, size(), m_scaleToFit);
        // An invalid or empty target, as a widget without area may give, leaves the image
        // unscaled; an equal size skips the scaling.
        m_shown = shown.isValid() && !shown.isEmpty() && shown != image.size()
                      ? image.scaled(shown, Qt::IgnoreAspectRatio, mode)
                      : image;
    }
    update();
}

void SimplePlayer::hideEvent(QHideEvent *event)
{
    // A hidden view paints nothing until it is shown again.
    m_pending.paintsHeld();
    QWidget::hideEvent(event);
}

void SimplePlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_shown.isNull())
        return;
    m_pending.drawn();
    // Negative when the image is wider than the widget: 1000 in 800 gives -100, which crops both
    // sides alike.
    const int x = (width() - m_shown.width()) / 2;
    const int y = (height() - m_shown.height()) / 2;
    painter.drawImage(x, y, m_shown);
    if (!m_borderColor.isValid())
        return;
    painter.setPen(m_borderColor);
    const int w = m_shown.width(), h = m_shown.height();
    painter.drawLine(x, y, x + w, y);
    painter.drawLine(x, y + h - 1, x + w, y + h - 1);
    painter.drawLine(x, y, x, y + h - 1);
    painter.drawLine(x + w, y, x + w, y + h - 1);
}

void SimplePlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fitted size depends on the widget's size, so the image is derived anew with the
    // transformation mode it came with.
    takeSource(m_source, m_sourceRatio, m_mode);
}
