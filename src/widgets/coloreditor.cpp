/*
 * Paints a colour cell and changes its colour through a popup that opens when showPopup is called.
 * The painter holds the accepted colour, which color() returns, while colors() reads the grid's
 * current cell.
 */
#include "widgets/coloreditor.h"

#include "widgets/colorgrid.h"
#include "widgets/colorpopup.h"

#include <QPainter>

ColorEditor::ColorEditor(QWidget *parent)
    : QWidget(parent)
    , m_popup(new ColorPopup(this))
{
    setFocusPolicy(Qt::StrongFocus);
    connect(m_popup.data(), &ColorPopup::aboutToClose, this, &ColorEditor::onPopupAboutToClose);
}

ColorEditor::~ColorEditor() = default;

void ColorEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(&painter, rect(), m_painter.color());
}

void ColorEditor::showPopup()
{
    m_popup->adjustSize();
    const QPoint global = mapToGlobal(QPoint(m_painter.pixmap().width() + width() / 2, height() / 2));
    // Centres the popup vertically on the middle of the editor, which needs the height settled by
    // adjustSize above.
    m_popup->move(global.x(), global.y() - m_popup->height() / 2);
    m_popup->show();
}

QColor ColorEditor::colors() const
{
    return m_popup->grid()->currentColor();
}

void ColorEditor::onPopupAboutToClose(const QColor &color)
{
    // Closing without a pick keeps the painter's colour and points the grid back at it, undoing a
    // move made in the popup.
    if (color.isValid())
        m_painter.setColor(color);
    else
        m_popup->grid()->setCurrentColor(m_painter.color());
    emit editingFinished();
}

void ColorEditor::setColor(const QColor &c)
{
    m_painter.setColor(c);
    m_popup->grid()->setCurrentColor(c);
}

void ColorEditor::setColors(const QList<QColor> &colors)
{
    m_popup->grid()->setColors(colors);
    // A new palette changes the number of columns, and so the popup's size.
    m_popup->adjustSize();
}

void ColorEditor::setPixmap(const QPixmap &p)
{
    m_painter.setPixmap(p);
}
