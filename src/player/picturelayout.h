#pragma once

#include "media/aspectratio.h"

#include <QPoint>
#include <QPointF>
#include <QSize>

//! Where both views put a picture: its display size from the aspect ratio,
//! fitted into the widget, centred.
namespace PictureLayout {

//! The width at which a picture of w x h is shown: the forced ratio when it
//! is valid and not 1:1, else the picture's own ratio when valid, else w.
//! A display ratio sets the shape of the whole picture, a pixel ratio that
//! of each pixel.
int displayWidth(int width, int height, const Media::AspectRatio &forced, const Media::AspectRatio &own);
//! The display size fitted into the widget: kept when it fits and scale to
//! fit is off, else scaled to the widget keeping its proportions.
QSize fitted(const QSize &display, const QSize &widget, bool scaleToFit);
//! The point in 0..1 picture coordinates; (0, 0) outside the picture.
QPointF mapToPicture(const QPoint &point, const QSize &picture, const QSize &widget);

} // namespace PictureLayout
