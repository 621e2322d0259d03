#pragma once

#include <QRect>
#include <QSizeF>

class QPainter;
class QStyleOptionViewItem;
class QTextLayout;

//! The one painter of an item's text, shared by the item delegates of every
//! view (asset view, capture view, icon panels).
namespace ItemPainting {

//! Paints the option's text into the rectangle with the painter's pen, laid out
//! as the option says (wrap, direction, alignment); when the laid-out text does
//! not fit, each line (U+2028 between them) is elided on its own.
void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect);
//! Lays the text out in lines of the width; the largest line width and the
//! total height.
QSizeF layoutText(QTextLayout &layout, int width);

} // namespace ItemPainting
