/*
 * Adapts a check box to the custom value interface; toggled is passed on as valueChanged, so
 * setting an equal value emits nothing.
 */
#include "widgets/customui/checkboxcustomui.h"

#include <QCheckBox>

CheckBoxCustomUI::CheckBoxCustomUI()
    : m_box(new QCheckBox)
{
    connect(m_box, &QCheckBox::toggled, this, &CustomUIWidget::valueChanged);
    setWidget(m_box);
}

QVariant CheckBoxCustomUI::value() const
{
    return m_box->isChecked();
}

void CheckBoxCustomUI::setValue(const QVariant &value)
{
    m_box->setChecked(value.toBool());
}
