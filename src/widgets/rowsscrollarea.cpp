#include "widgets/rowsscrollarea.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>

RowsScrollArea::RowsScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize RowsScrollArea::minimumSizeHint() const
{
    QSize size = QScrollArea::minimumSizeHint();
    const QWidget *rows = widget();
    if (!rows)
        return size;
    // The bar's room is kept whether it shows or not: rows that grow taller
    // than the area must not push their right-hand controls under it.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const QMargins frame = contentsMargins();
    const QMargins around = viewportMargins();
    size.setWidth(qMax(size.width(), rows->minimumSizeHint().width() + bar + frame.left() + frame.right()
                                         + around.left() + around.right()));
    return size;
}

bool RowsScrollArea::event(QEvent *event)
{
    // A row that needs more room (a longer field name chosen, an editor
    // swapped) asks its parents again; the panel around follows.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::event(event);
}
