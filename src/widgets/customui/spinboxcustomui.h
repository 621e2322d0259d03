#pragma once

#include "widgets/customui/customuiwidget.h"

class QSpinBox;

class SpinBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    SpinBoxCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::Int; }
    QSpinBox *spinBox() const { return m_spin; }

private:
    QSpinBox *m_spin;
};
