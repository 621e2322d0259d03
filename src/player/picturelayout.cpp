/*
 * Computes where a picture goes in a widget, in three pure steps: the width its aspect ratio asks
 * for, the size that fits the widget, and the mapping of a point back into the picture. The height
 * is the fixed side in the first step; only the width is stretched.
 */
#include "player/picturelayout.h"

namespace PictureLayout {

namespace {

bool forces(const Media::AspectRatio &ratio)
{
    // A display ratio of 1:1 means nothing is forced, but a pixel ratio of 1:1 does force square
    // pixels over the picture's own ratio.
    return ratio.isValid() && !(ratio.numerator() == ratio.denominator() && ratio.kind() == Media::AspectRatio::DisplayAspectRatio);
}

int widthFor(int width, int height, const Media::AspectRatio &ratio)
{
    const double value = double(ratio.numerator()) / double(ratio.denominator());
    // For 720x576, a pixel ratio of 16:15 gives 720 * 16 / 15 = 768, and a display ratio of 16:9
    // gives 576 * 16 / 9 = 1024.
    const double shown = ratio.kind() == Media::AspectRatio::PixelAspectRatio ? width * value : height * value;
    // A ratio from a file may be absurd: the view never grows past what a
    // picture can be.
    return int(qBound(1.0, shown, 32767.0));
}

} // namespace

int displayWidth(int width, int height, const Media::AspectRatio &forced, const Media::AspectRatio &own)
{
    if (width < 1 || height < 1)
        return width;
    if (forces(forced))
        return widthFor(width, height, forced);
    if (own.isValid())
        return widthFor(width, height, own);
    return width;
}

QSize fitted(const QSize &display, const QSize &widget, bool scaleToFit)
{
    if (!display.isValid() || display.isEmpty())
        return display;
    // With scaling off a picture is still shrunk when either side is too large: 1024x576 in an
    // 800x600 widget becomes 800x450.
    if (!scaleToFit && widget.width() >= display.width() && widget.height() >= display.height())
        return display;
    return display.scaled(widget, Qt::KeepAspectRatio);
}

QPointF mapToPicture(const QPoint &point, const QSize &picture, const QSize &widget)
{
    if (picture.width() < 1 || picture.height() < 1)
        return QPointF(0, 0);
    const QPoint offset((widget.width() - picture.width()) / 2, (widget.height() - picture.height()) / 2);
    const QPoint q = point - offset;
    // The far edges count as inside, so a result can be exactly 1.0. For 800x450 in 800x600 the
    // offset is (0, 75), and the point (400, 300) maps to (0.5, 0.5).
    if (q.x() < 0 || q.y() < 0 || q.x() > picture.width() || q.y() > picture.height())
        return QPointF(0, 0);
    return QPointF(double(q.x()) / picture.width(), double(q.y()) / picture.height());
}

} // namespace PictureLayout
