#pragma once

#include <QRect>
#include <QSizeF>
#include <Qt>

class QFontMetrics;
class QPainter;
class QString;
class QStyleOptionViewItem;
class QTextLayout;

//! The one painter of an item's text, shared by the item delegates of every
//! view (asset view, capture view, icon panels).
namespace ItemPainting {

//! Paints the option's text into the rectangle with the painter's pen, laid out
//! as the option says (wrap, direction, alignment); when the laid-out text does
//! not fit, each line (U+2028 between them) is elided on its own; a text
//! still taller than the rectangle keeps its first lines, from the top.
void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect);
//! Lays the text out in lines of the width; the largest line width and the
//! total height.
QSizeF layoutText(QTextLayout &layout, int width);
//! The elide mode that shows \a text at \a width: \a mode, except that a
//! middle elision keeping fewer than three of the text's first characters
//! (only an ellipsis, in a narrow cell), or cutting the first of its words,
//! gives way to eliding at the right.
Qt::TextElideMode readableElideMode(const QFontMetrics &metrics, const QString &text, Qt::TextElideMode mode,
                                    int width);

} // namespace ItemPainting
