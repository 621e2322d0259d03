/*
 * Maps a flat list of colours onto grid cells, column by column. currentColor turns a cell into a
 * list index and setCurrentColor does the reverse.
 */
#include "widgets/colorgrid.h"

namespace {

QVector<QRgb> defaultPalette()
{
    const QList<Qt::GlobalColor> colors = {Qt::red,   Qt::darkRed,  Qt::yellow, Qt::darkYellow, Qt::green,
                                           Qt::darkGreen, Qt::blue, Qt::darkBlue, Qt::magenta, Qt::darkMagenta};
    QVector<QRgb> values;
    for (Qt::GlobalColor c : colors)
        values.append(QColor(c).rgb());
    return values;
}

} // namespace

ColorGrid::ColorGrid(QWidget *parent, int rows, int columns)
    : QColorWell(parent, rows, columns, defaultPalette())
{
    setObjectName(QStringLiteral("ColorGrid"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Replaces the columns argument: there is one column for each colour held.
    setNumCols(m_values.size());
}

void ColorGrid::setColors(const QList<QColor> &colors)
{
    m_values.clear();
    for (const QColor &c : colors)
        m_values.append(c.rgb());
    setNumCols(m_values.size());
    updateGeometry();
    update();
}

QColor ColorGrid::currentColor() const
{
    if (selectedRow() < 0 || selectedColumn() < 0)
        return QColor();
    // With 2 rows, row 1 of column 3 is entry 3 * 2 + 1 = 7; back again, 7 % 2 = 1 and 7 / 2 = 3.
    const int entry = selectedColumn() * numRows() + selectedRow();
    return entry < m_values.size() ? QColor(m_values.at(entry)) : QColor();
}

void ColorGrid::setCurrentColor(const QColor &color)
{
    const int count = qMin(m_values.size(), numRows() * numCols());
    for (int entry = 0; entry < count; ++entry) {
        // Entries are opaque RGB values, so a translucent colour matches none. Of equal entries
        // the first is taken.
        if (QColor(m_values.at(entry)) == color) {
            setCurrent(entry % numRows(), entry / numRows());
            return;
        }
    }
    setCurrent(-1, -1);
}

void ColorGrid::mouseDoubleClickEvent(QMouseEvent *)
{
    emit editingFinished();
}
