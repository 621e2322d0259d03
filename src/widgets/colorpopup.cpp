#include "widgets/colorpopup.h"

#include "widgets/colorgrid.h"

#include <QCloseEvent>
#include <QVBoxLayout>

ColorPopup::ColorPopup(QWidget *parent)
    : QWidget(parent, Qt::Popup)
    , m_grid(new ColorGrid(this, 1, 10))
{
    m_grid->setFocusPolicy(Qt::StrongFocus);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_grid);
    connect(m_grid, &QWellArray::selected, this, [this] {
        m_picked = true;
        close();
    });
}

void ColorPopup::showEvent(QShowEvent *event)
{
    m_picked = false;
    QWidget::showEvent(event);
}

void ColorPopup::closeEvent(QCloseEvent *event)
{
    // A click outside is no pick: the owner keeps its colour rather than taking the
    // grid's current cell, which may not be the colour it had.
    emit aboutToClose(m_picked ? m_grid->currentColor() : QColor());
    m_picked = false;
    event->accept();
}
