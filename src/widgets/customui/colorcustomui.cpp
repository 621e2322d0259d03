#include "widgets/customui/colorcustomui.h"

#include "widgets/colorbutton.h"

ColorCustomUI::ColorCustomUI()
    : m_button(new ColorButton)
{
    m_button->setColor(Qt::green);
    connect(m_button, &ColorButton::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_button);
}

QColor ColorCustomUI::toColor(const QVariant &value)
{
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.canConvert<QColor>())
        return value.value<QColor>();
    return QColor();
}

QVariant ColorCustomUI::value() const
{
    // The button's colour: the grid holds only its few colours, and its current
    // cell is not the value when the value is none of them, or none at all.
    return m_button->color();
}

void ColorCustomUI::setValue(const QVariant &value)
{
    m_button->setColor(toColor(value));
}

void ColorCustomUI::setDefaultValues(const QVariantList &values)
{
    QList<QColor> colors;
    for (const QVariant &v : values) {
        const QColor c = toColor(v);
        if (c.isValid())
            colors.append(c);
    }
    m_button->setColors(colors);
}
