/*
 * Reorders table rows by dragging and paints its own line at the drop position. The drag events
 * keep m_dragging and m_indicator up to date and ask for a repaint, and paintEvent() draws from
 * these two alone.
 */
#include "widgets/dropindicatortableview.h"

#include <QDragMoveEvent>
#include <QPainter>

namespace {

// Gives access to the protected state of any item view.
class ViewState : public QAbstractItemView
{
public:
    static bool editing(const QAbstractItemView *view)
    {
        return static_cast<const ViewState *>(view)->state() == QAbstractItemView::EditingState;
    }
};

} // namespace

bool isViewEditing(const QAbstractItemView *view)
{
    return view && ViewState::editing(view);
}

DropIndicatorTableView::DropIndicatorTableView(QWidget *parent)
    : QTableView(parent)
{
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    // Qt's own indicator is off, or it would show beside the line drawn in paintEvent().
    setDropIndicatorShown(false);
}

void DropIndicatorTableView::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragging = true;
    QTableView::dragEnterEvent(event);
}

void DropIndicatorTableView::dragMoveEvent(QDragMoveEvent *event)
{
    m_dragging = true;
    QTableView::dragMoveEvent(event);
    QModelIndex index = indexAt(event->pos());
    // Over the empty space below the rows the last row stands in: with 5 rows the line appears
    // under row 4. An empty model leaves no indicator.
    if (!index.isValid() && viewport()->rect().contains(event->pos()) && model() && model()->rowCount() > 0)
        index = model()->index(model()->rowCount() - 1, 0);
    m_indicator = index.isValid() ? visualRect(index) : QRect();
    viewport()->update();
}

void DropIndicatorTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragging = false;
    QTableView::dragLeaveEvent(event);
    viewport()->update();
}

void DropIndicatorTableView::dropEvent(QDropEvent *event)
{
    m_dragging = false;
    QTableView::dropEvent(event);
    viewport()->update();
}

void DropIndicatorTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!m_dragging || m_indicator.isNull())
        return;
    // The base class has painted the cells by now, so the line lies on top of them.
    QPainter painter(viewport());
    painter.setPen(QPen(QBrush(Qt::gray), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(0, m_indicator.bottom(), viewport()->width(), m_indicator.bottom());
}
