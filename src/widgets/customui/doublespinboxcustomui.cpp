#include "widgets/customui/doublespinboxcustomui.h"

#include <QDoubleSpinBox>

DoubleSpinBoxCustomUI::DoubleSpinBoxCustomUI()
    : m_spin(new QDoubleSpinBox)
{
    m_spin->setRange(-2147483648.0, 2147483647.0);
    connect(m_spin, &QDoubleSpinBox::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_spin);
}

QVariant DoubleSpinBoxCustomUI::value() const
{
    return m_spin->value();
}

void DoubleSpinBoxCustomUI::setValue(const QVariant &value)
{
    m_spin->setValue(value.toDouble());
}
