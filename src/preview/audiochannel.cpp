/*
 * Draws a level bar by painting the background pixmap over the whole bar and then the part of the
 * lit pixmap that the level reaches. setLevel() stores a clamped linear value, and litFraction()
 * turns it into a share of the bar only when painting. resizeEvent() works out the bar's size and
 * offset, which paintEvent() relies on.
 */
#include "preview/audiochannel.h"

#include "preview/previewresources.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <cmath>

// A QObject child of the widget, so Qt's parent ownership deletes it and the widget's destructor
// has nothing to free.
class AudioChannel::AudioChannelPrivate : public QObject
{
public:
    explicit AudioChannelPrivate(QObject *parent) : QObject(parent) {}

    double level = 0.0;
    Qt::Orientation orientation = Qt::Vertical;
    QPixmap lit;
    QPixmap background;
    QSize drawSize;
    int offsetX = 0;
    int offsetY = 0;
};

AudioChannel::AudioChannel(QWidget *parent) : QWidget(parent), d(new AudioChannelPrivate(this))
{
    // The ":/" paths below name Qt resources, so the resources are set up before the pixmaps load.
    PreviewResources::initPreviewResources();
    d->lit = QPixmap(QStringLiteral(":/style/volume-display-enabled"));
    d->background = QPixmap(QStringLiteral(":/style/volume-display-disabled"));
}

AudioChannel::~AudioChannel() = default;

void AudioChannel::setLevel(double level)
{
    // NaN compares false with everything: treat it as silence.
    if (!(level > 0.0))
        level = 0.0;
    level = qMin(level, 1.0);
    // An unchanged level, such as continued silence, causes no repaint.
    if (level == d->level)
        return;
    d->level = level;
    update();
}

double AudioChannel::level() const { return d->level; }

void AudioChannel::setOrientation(Qt::Orientation orientation)
{
    d->orientation = orientation;
    update();
}

Qt::Orientation AudioChannel::orientation() const { return d->orientation; }

void AudioChannel::setPixmaps(const QPixmap &lit, const QPixmap &background)
{
    d->lit = lit;
    d->background = background;
    update();
}

double AudioChannel::litFraction(double level)
{
    const double v = qMin(level, 1.0);
    // Zero has no logarithm, so it goes straight to the bottom of the scale. A level of 0.1 is -20
    // dB and lights half the bar; 0.01 is -40 dB and lights nothing.
    double db = v > 0.0 ? 20.0 * std::log10(v) : -40.0;
    if (db < -40.0)
        db = -40.0;
    return (db + 40.0) / 40.0;
}

QSize AudioChannel::sizeHint() const
{
    QSize size = d->lit.size();
    if (d->orientation == Qt::Horizontal)
        size.setWidth(size.width() / 2);
    return size;
}

void AudioChannel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->offsetX = 0;
    d->offsetY = 0;
    // Along its length the bar fills the widget; across it, it keeps the background pixmap's own
    // size. A horizontal bar 10 high in a widget 30 high starts at y = 10.
    d->drawSize = size();
    if (d->orientation == Qt::Vertical) {
        d->drawSize.setWidth(d->background.width());
    } else {
        d->drawSize.setHeight(d->background.height());
        if (d->background.height() < height())
            d->offsetY = (height() - d->background.height()) / 2;
    }
}

void AudioChannel::paintEvent(QPaintEvent *)
{
    // A default QSize is invalid, so nothing is drawn before the first resize event.
    if (!d->drawSize.isValid() || d->drawSize.isEmpty())
        return;
    QPainter painter(this);
    painter.drawPixmap(d->offsetX, d->offsetY,
                       d->background.scaled(d->drawSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    const double fraction = litFraction(d->level);
    if (fraction <= 0.0)
        return;
    const QPixmap lit = d->lit.scaled(d->drawSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (d->orientation == Qt::Vertical) {
        // The bar fills from the bottom: with a height of 200 and a fraction of 0.25, top is 150
        // and the lowest 50 rows are lit. Source and target share the same top, which keeps the
        // lit image aligned with the background.
        const int top = int((1.0 - fraction) * d->drawSize.height());
        painter.drawPixmap(QPoint(0, top), lit, QRect(0, top, lit.width(), lit.height() - top));
    } else {
        const int width = int(fraction * d->drawSize.width());
        painter.drawPixmap(QPoint(d->offsetX, d->offsetY), lit, QRect(0, 0, width, lit.height()));
    }
}
