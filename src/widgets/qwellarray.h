/*
 * Declares a grid widget in which the current and the selected cell are one pair of fields.
 * setCurrent() moves it silently, setSelected() moves it and emits selected(). Subclasses usually
 * replace paintCellContents() and leave the mark around the cell to paintCell().
 */
#pragma once

#include <QWidget>

//! A grid of cells with a current cell, keyboard navigation and selection,
//! after the colour dialog's internal well array of the toolkit.
class QWellArray : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int selectedColumn READ selectedColumn)
    Q_PROPERTY(int selectedRow READ selectedRow)

public:
    QWellArray(int rows, int columns, QWidget *parent = nullptr);

    // Follows every move of the current cell, whether or not selected() was emitted for it; -1
    // when there is none.
    int selectedColumn() const { return m_currentColumn; }
    int selectedRow() const { return m_currentRow; }
    int numRows() const { return m_rows; }
    int numCols() const { return m_columns; }
    int cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }

    void setCurrent(int row, int column);
    void setSelected(int row, int column);
    QSize sizeHint() const override;

signals:
    // Carries the arguments given to setSelected(), and comes again when the same cell is chosen
    // again.
    void selected(int row, int column);

protected:
    virtual void paintCell(QPainter *painter, int row, int column, const QRect &rect);
    virtual void paintCellContents(QPainter *painter, int row, int column, const QRect &rect);

    // Stores the count only: it neither repaints nor adjusts the current column.
    void setNumCols(int columns) { m_columns = columns; }
    int rowAt(int y) const { return y / m_cellHeight; }
    int columnAt(int x) const;
    QRect cellGeometry(int row, int column) const;
    void updateCell(int row, int column);

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_rows;
    int m_columns;
    int m_cellWidth = 28;
    int m_cellHeight = 24;
    // The top left cell is current from the start.
    int m_currentRow = 0;
    int m_currentColumn = 0;
};
