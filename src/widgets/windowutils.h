#pragma once

#include <QRect>

class QLayout;
class QWidget;

namespace WindowUtils {

//! Switches a top-level window in or out of full screen; a window leaving full
//! screen is put back inside its screen.
void toggleFullScreen(QWidget *window);
//! The geometry a window of \a window geometry gets on a screen of \a screen geometry.
QRect fitToScreen(QRect window, const QRect &screen);
//! Takes every item out of \a layout; nested layouts are emptied and deleted,
//! widgets are left to their owners.
void emptyLayout(QLayout *layout);

} // namespace WindowUtils

class QPainterPath;
//! The outline of a rectangle with rounded corners (square top on request), in
//! the rectangle's own coordinates.
QPainterPath roundedRectPath(const QRect &rect, int radius, bool squareTop);
