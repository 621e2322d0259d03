/*
 * Lays out cells of one fixed size, so positions and cells convert into each other by plain
 * division and multiplication, mirrored for right-to-left layouts. Mouse and keys go through
 * setCurrent(), which moves the mark, and setSelected(), which also emits selected(). Both repaint
 * just the old and the new cell; paintEvent() then draws the cells its rectangle touches.
 */
#include "widgets/qwellarray.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

QWellArray::QWellArray(int rows, int columns, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_columns(columns)
{
    setFocusPolicy(Qt::StrongFocus);
}

QSize QWellArray::sizeHint() const
{
    ensurePolished();
    // 8 columns by 6 rows ask for 224 x 144 pixels; large grids are capped at 640 x 480.
    return QSize(m_cellWidth * m_columns, m_cellHeight * m_rows).boundedTo(QSize(640, 480));
}

int QWellArray::columnAt(int x) const
{
    // Mirrored: with 8 columns, x = 30 lies in the second cell from the left, which is column 8 -
    // 1 - 1 = 6. cellGeometry() does the reverse and puts column 6 at x = 28.
    if (isRightToLeft())
        return m_columns - x / m_cellWidth - 1;
    return x / m_cellWidth;
}

QRect QWellArray::cellGeometry(int row, int column) const
{
    // No cell, no area: updateCell() relies on this when the current cell is (-1, -1), as updating
    // an empty rectangle does nothing.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return QRect();
    const int x = isRightToLeft() ? (m_columns - 1 - column) * m_cellWidth : column * m_cellWidth;
    return QRect(x, row * m_cellHeight, m_cellWidth, m_cellHeight);
}

void QWellArray::updateCell(int row, int column)
{
    update(cellGeometry(row, column));
}

void QWellArray::setCurrent(int row, int column)
{
    if (m_currentRow == row && m_currentColumn == column)
        return;
    // One negative index clears both, so "no current cell" has the single form (-1, -1). Upper
    // bounds are left to the caller.
    if (row < 0 || column < 0)
        row = column = -1;
    const int oldRow = m_currentRow;
    const int oldColumn = m_currentColumn;
    m_currentRow = row;
    m_currentColumn = column;
    updateCell(oldRow, oldColumn);
    updateCell(m_currentRow, m_currentColumn);
}

void QWellArray::setSelected(int row, int column)
{
    // The usual case after a press or a key move: the cell is current already, so nothing needs
    // repainting, but the choice must still be announced.
    if (row == m_currentRow && column == m_currentColumn) {
        emit selected(row, column);
        return;
    }
    const int oldRow = m_currentRow;
    const int oldColumn = m_currentColumn;
    if (row < 0 || column < 0) {
        m_currentRow = m_currentColumn = -1;
    } else {
        m_currentRow = row;
        m_currentColumn = column;
    }
    updateCell(oldRow, oldColumn);
    updateCell(m_currentRow, m_currentColumn);
    emit selected(row, column);
}

void QWellArray::paintEvent(QPaintEvent *event)
{
    const QRect r = event->rect();
    const int cx = r.x();
    const int cy = r.y();
    const int ch = r.height();
    const int cw = r.width();
    int colFirst = columnAt(cx);
    int colLast = columnAt(cx + cw);
    const int rowFirst = rowAt(cy);
    int rowLast = rowAt(cy + ch);
    // In a mirrored layout the left edge has the higher column; the loop below needs them
    // ascending.
    if (isRightToLeft())
        std::swap(colFirst, colLast);
    QPainter painter(this);
    // The far edge lies just past the rectangle: at a width of 224, columnAt(224) is 8 in a grid
    // of 8 columns and is brought back to 7.
    if (colLast < 0 || colLast >= m_columns)
        colLast = m_columns - 1;
    if (rowLast < 0 || rowLast >= m_rows)
        rowLast = m_rows - 1;
    for (int row = qMax(0, rowFirst); row <= rowLast; ++row) {
        for (int column = qMax(0, colFirst); column <= colLast; ++column)
            paintCell(&painter, row, column, cellGeometry(row, column));
    }
}

void QWellArray::paintCell(QPainter *painter, int row, int column, const QRect &rect)
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (row == m_currentRow && column == m_currentColumn) {
        painter->save();
        painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's size, hence the smaller
        // rectangle to stay within the cell.
        painter->drawRect(inner.adjusted(0, 0, -1, -1));
        painter->restore();
    }
    // The contents keep a further frame width away from the mark: with a frame of 1, a 28 x 24
    // cell leaves them 24 x 20.
    paintCellContents(painter, row, column, inner.adjusted(frame, frame, -frame, -frame));
}

void QWellArray::paintCellContents(QPainter *painter, int, int, const QRect &rect)
{
    painter->fillRect(rect, Qt::white);
    painter->setPen(Qt::black);
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomLeft());
}

void QWellArray::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Arrows stop at the edges without wrapping round, and the key is accepted even when nothing
    // moves.
    case Qt::Key_Left:
        if (m_currentColumn > 0)
            setCurrent(m_currentRow, m_currentColumn - 1);
        break;
    case Qt::Key_Right:
        if (m_currentColumn < m_columns - 1)
            setCurrent(m_currentRow, m_currentColumn + 1);
        break;
    case Qt::Key_Up:
        if (m_currentRow > 0)
            setCurrent(m_currentRow - 1, m_currentColumn);
        break;
    case Qt::Key_Down:
        if (m_currentRow < m_rows - 1)
            setCurrent(m_currentRow + 1, m_currentColumn);
        break;
    case Qt::Key_Space:
        setSelected(m_currentRow, m_currentColumn);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        setSelected(m_currentRow, m_currentColumn);
        // Passed on to the parent after selecting, so that a dialog can also act on Return.
        event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void QWellArray::focusInEvent(QFocusEvent *)
{
    updateCell(m_currentRow, m_currentColumn);
}

void QWellArray::focusOutEvent(QFocusEvent *)
{
    updateCell(m_currentRow, m_currentColumn);
}

void QWellArray::mousePressEvent(QMouseEvent *event)
{
    setCurrent(rowAt(event->pos().y()), columnAt(event->pos().x()));
}

void QWellArray::mouseReleaseEvent(QMouseEvent *)
{
    // Selects the cell that was pressed, even if the pointer has moved off it since.
    setSelected(m_currentRow, m_currentColumn);
}
