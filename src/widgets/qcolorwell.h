#pragma once

#include "widgets/qwellarray.h"

#include <QColor>
#include <QVector>

//! A well array whose cells are colours: cell (row, column) is entry column × rows + row.
class QColorWell : public QWellArray
{
    Q_OBJECT

public:
    QColorWell(QWidget *parent, int rows, int columns, const QVector<QRgb> &values);

protected:
    void paintCellContents(QPainter *painter, int row, int column, const QRect &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    QVector<QRgb> m_values;
    bool m_pressed = false;
};
