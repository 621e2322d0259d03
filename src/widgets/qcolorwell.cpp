/*
 * Fills cells from a list of colours and narrows the mouse handling of the base class: a press
 * outside the grid clears the current cell, and a release counts only after a press.
 */
#include "widgets/qcolorwell.h"

#include <QMouseEvent>
#include <QPainter>

QColorWell::QColorWell(QWidget *parent, int rows, int columns, const QVector<QRgb> &values)
    : QWellArray(rows, columns, parent)
    , m_values(values)
{
}

void QColorWell::paintCellContents(QPainter *painter, int row, int column, const QRect &rect)
{
    // With 6 rows, row 1 of column 2 is entry 2 * 6 + 1 = 13. Cells beyond the list stay
    // unpainted.
    const int entry = column * numRows() + row;
    if (entry >= 0 && entry < m_values.size())
        painter->fillRect(rect, QColor(m_values.at(entry)));
}

void QColorWell::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->pos().y());
    const int column = columnAt(event->pos().x());
    // Division rounds towards zero, so y = -5 would still give row 0; the rect() test rejects such
    // points.
    if (row >= 0 && row < numRows() && column >= 0 && column < numCols() && rect().contains(event->pos()))
        setCurrent(row, column);
    else
        setCurrent(-1, -1);
    m_pressed = true;
}

void QColorWell::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_pressed)
        return;
    setSelected(selectedRow(), selectedColumn());
    m_pressed = false;
}
