#pragma once

#include "widgets/customui/customuiwidget.h"

class QDoubleSpinBox;

class DoubleSpinBoxCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    DoubleSpinBoxCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::Double; }
    QDoubleSpinBox *spinBox() const { return m_spin; }

private:
    QDoubleSpinBox *m_spin;
};
