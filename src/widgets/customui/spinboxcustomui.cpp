#include "widgets/customui/spinboxcustomui.h"

#include <QSpinBox>

#include <limits>

SpinBoxCustomUI::SpinBoxCustomUI()
    : m_spin(new QSpinBox)
{
    m_spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    connect(m_spin, &QSpinBox::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_spin);
}

QVariant SpinBoxCustomUI::value() const
{
    return m_spin->value();
}

void SpinBoxCustomUI::setValue(const QVariant &value)
{
    m_spin->setValue(value.toInt());
}
