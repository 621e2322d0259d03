/*
 * Paints a slider by hand in place of the style's drawing, while range, value and input handling
 * stay with QSlider. Each paint draws the groove, then the ticks, then the handle on top, at the
 * place handleLeft() works out. Pen, brush and handle pixmap are shared by all sliders.
 */
#include "preview/thumbnailslider.h"

#include "preview/previewresources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

class ThumbnailSlider::ThumbnailSliderImpl : public QObject
{
};

namespace {

struct SliderResources
{
    QPen groovePen{QColor(63, 63, 64)};
    QBrush grooveBrush{Qt::black};
    QPixmap handle;
};

// Built on the first paint and not at static initialisation, since a QPixmap needs the application
// object to exist. The resources are registered before the handle is loaded from them.
const SliderResources &resources()
{
    static const SliderResources shared = [] {
        PreviewResources::initPreviewResources();
        SliderResources r;
        r.handle = QPixmap(QStringLiteral(":/style/thumbnail-thumb"));
        return r;
    }();
    return shared;
}

const QColor tickOuter(80, 80, 80);
const QColor tickInner(53, 53, 53);

} // namespace

ThumbnailSlider::ThumbnailSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent), d(new ThumbnailSliderImpl)
{
}

ThumbnailSlider::~ThumbnailSlider() { delete d; }

int ThumbnailSlider::handleLeft(int handleWidth) const
{
    const qint64 span = qint64(maximum()) - minimum();
    // An empty range has one position: the handle stays at the left.
    if (span <= 0)
        return 0;
    // The product is taken in 64 bits so that wide ranges cannot overflow. Range 0 to 100, value
    // 50, width 120 and handle 20 give 50 * 100 / 100 = 50.
    return int((qint64(value()) - minimum()) * (width() - handleWidth) / span);
}

void ThumbnailSlider::paintEvent(QPaintEvent *)
{
    const SliderResources &res = resources();
    const QPixmap &p = res.handle;
    const QRect r = rect();
    const int w = width(), h = height();

    QPainter painter(this);
    const QRect groove(8, h / 2 - 2, w - p.width(), 4);
    painter.setPen(res.groovePen);
    painter.setBrush(res.grooveBrush);
    painter.drawRect(groove);

    // Five ticks at the quarters of the groove, its two ends included.
    for (int i = 0; i <= 4; ++i) {
        const int x = groove.left() + (groove.width() * i) / 4;
        QLinearGradient top(x, r.top(), x, r.top() + 3);
        top.setColorAt(0, tickOuter);
        top.setColorAt(1, tickInner);
        painter.setPen(QPen(QBrush(top), 1));
        painter.drawLine(x, r.top(), x, r.top() + 3);
        QLinearGradient bottom(x, r.bottom(), x, r.bottom() - 3);
        bottom.setColorAt(0, tickOuter);
        bottom.setColorAt(1, tickInner);
        painter.setPen(QPen(QBrush(bottom), 1));
        painter.drawLine(x, r.bottom(), x, r.bottom() - 3);
    }

    painter.drawPixmap(handleLeft(p.width()), r.top() + h / 2 - p.height() / 2, p);
}
