#pragma once

#include "widgets/qcolorwell.h"

#include <QList>

//! A one-row grid of colour cells, by default ten of Qt's named colours.
class ColorGrid : public QColorWell
{
    Q_OBJECT

public:
    explicit ColorGrid(QWidget *parent = nullptr, int rows = 1, int columns = 10);

    void setColors(const QList<QColor> &colors);
    //! The current cell's colour; invalid when there is no current cell.
    QColor currentColor() const;
    void setCurrentColor(const QColor &color);
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void editingFinished();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
