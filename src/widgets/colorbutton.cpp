/*
 * Paints a button as a colour cell and opens a popup to change the colour. The checked state
 * stands for an open popup: a click that checks shows it, and its closing unchecks the button
 * again.
 */
#include "widgets/colorbutton.h"

#include "widgets/colorgrid.h"
#include "widgets/colorpopup.h"

#include <QPainter>

ColorButton::ColorButton(QWidget *parent)
    : QPushButton(parent)
    , m_popup(new ColorPopup(this))
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &ColorButton::onButtonClicked);
    connect(m_popup.data(), &ColorPopup::aboutToClose, this, &ColorButton::onPopupAboutToClose);
}

ColorButton::~ColorButton() = default;

void ColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(&painter, rect(), m_painter.color());
}

void ColorButton::onButtonClicked(bool checked)
{
    if (!checked) {
        m_popup->close();
        return;
    }
    const QPoint anchor(m_painter.pixmap().width() + width() / 2, height());
    const QPoint global = mapToGlobal(anchor);
    // The size must be settled before the height is used. A popup 30 high starts 15 above the
    // button's bottom edge.
    m_popup->adjustSize();
    m_popup->move(global.x(), global.y() - m_popup->height() / 2);
    m_popup->show();
}

void ColorButton::onPopupAboutToClose(const QColor &color)
{
    setChecked(false);
    // An invalid colour means no pick, so the old one stays; editingFinished is emitted either
    // way.
    if (color.isValid())
        m_painter.setColor(color);
    update();
    emit editingFinished();
}

void ColorButton::setColor(const QColor &c)
{
    m_painter.setColor(c);
    m_popup->grid()->setCurrentColor(c);
    update();
}

void ColorButton::setColors(const QList<QColor> &colors)
{
    m_popup->grid()->setColors(colors);
    m_popup->adjustSize();
}

void ColorButton::setPixmap(const QPixmap &p)
{
    m_painter.setPixmap(p);
}
